"""The parental gate's pictures: a panel, the sums written in words, the answer buttons, a hold bar and a
cancel button. Only used when the build turns the gate on.

Also runs on its own, adding just these files to an existing pack: python3 tools/assetgen/gate.py assets/
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import art  # noqa: E402
import pics  # noqa: E402
from art import Canvas, INK, WHITE, LAVENDER, ROSE, MINT  # noqa: E402

WORDS = ["zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"]
# The sums the gate asks, as the game numbers them (parentalGate/sum0.png ...); answers 11 to 17.
SUMS = [(7, 5), (6, 8), (9, 4), (3, 8), (8, 8), (5, 9), (9, 8), (6, 9)]
ANSWERS = range(10, 19)


def make(pack):
    c = Canvas(16, 16, (40, 20, 40, 150))
    pack.image("parentalGate/dim.png", c.done())
    c = Canvas(640, 420)
    c.rrect((4, 4, 636, 416), 36, LAVENDER, INK, 3)
    c.text(320, 44, "For grown-ups", 34, WHITE, INK, 3)
    c.text(320, 96, "Hold the right answer for three seconds", 22, INK, WHITE, 2)
    pack.image("parentalGate/panel.png", c.done())
    for i, (a, b) in enumerate(SUMS):
        c = Canvas(520, 70)
        c.text(260, 35, f"What is {WORDS[a]} plus {WORDS[b]}?", 32, INK, WHITE, 3)
        pack.image(f"parentalGate/sum{i}.png", c.done())
    for n in ANSWERS:
        c = Canvas(110, 110)
        c.circle(55, 57, 50, art.shade(MINT, -0.25), None)
        c.circle(55, 55, 50, MINT, INK, 3)
        c.text(55, 55, str(n), 44, INK, WHITE, 3)
        pack.image(f"parentalGate/answer{n}.png", c.done())
    c = Canvas(400, 24)
    c.rrect((0, 0, 400, 24), 12, WHITE, INK, 2)
    pack.image("parentalGate/holdBack.png", c.done())
    c = Canvas(400, 24)
    c.rrect((0, 0, 400, 24), 12, ROSE, None)
    pack.image("parentalGate/holdFill.png", c.done())
    pack.image("parentalGate/cancel.png", pics.round_button(ROSE, pics.icon_cross, 64))


if __name__ == "__main__":
    from pack import Pack

    if len(sys.argv) != 2:
        print("usage: gate.py PACKDIR", file=sys.stderr)
        sys.exit(2)
    make(Pack(sys.argv[1]))
