"""The girl: one node tree used by several background files, and her two animations.

The game runs two players of one girl file on the same node ("Breathing" and
"MainAni").  Each player applies every track of the file, so "MainAni" carries
the breathing motion too: whichever player applies last, the girl keeps moving.
"""
import art
import pics
import sg
from sg import node, sprite


def images(pack, dress=art.PINK, tag="pink"):
    return {
        "head": pack.image("art/girl/head.png", pics.girl_head()),
        "body": pack.image(f"art/girl/body_{tag}.png", pics.girl_body(dress)),
        "arm": pack.image(f"art/girl/arm_{tag}.png", pics.girl_arm(dress)),
    }


def parts(pack, dress=art.PINK, tag="pink"):
    im = images(pack, dress, tag)
    return [
        sprite("body", im["body"], (75, 0), anchor=[0.5, 0]),
        sprite("armL", im["arm"], (52, 142), anchor=[0.5, 0.95], rotation=18, z=1),
        sprite("armR", im["arm"], (98, 142), anchor=[0.5, 0.95], rotation=-18, z=1),
        sprite("head", im["head"], (75, 146), anchor=[0.5, 0.08], z=2),
    ]


def girl_node(pack, pos, scale=1.0, name="Girl", dress=art.PINK, tag="pink", z=None):
    return node(name, pos=pos, anchor=[0.5, 0], size=[150, 290], scale=scale, z=z,
                children=parts(pack, dress, tag))


def _breath(tl, start, end):
    f = start
    while f + 30 <= end:
        tl.key("body", "scale", f, [1.0, 1.0], "sineInOut")
        tl.key("body", "scale", f + 15, [1.02, 1.035], "sineInOut")
        tl.key("head", "position", f, [75, 146], "sineInOut")
        tl.key("head", "position", f + 15, [75, 150], "sineInOut")
        f += 30
    tl.key("body", "scale", end, [1.0, 1.0])
    tl.key("head", "position", end, [75, 146])


def timeline():
    tl = sg.Timeline()
    s, e = tl.anim_at("Breathing", 0, 60)
    _breath(tl, s, e)
    s, e = tl.anim_at("MainAni", 70, 130)
    _breath(tl, s, e)
    tl.keys("armR", "rotation", [(s, -18), (s + 12, -140), (s + 22, -110), (s + 32, -140),
                                 (s + 42, -110), (e, -18)], "sineInOut")
    tl.keys("armL", "rotation", [(s, 18), (s + 30, 32), (e, 18)], "sineInOut")
    tl.keys("head", "rotation", [(s, 0), (s + 15, -8), (s + 45, 8), (e, 0)], "sineInOut")
    return tl


def girl_file(pack, name, dress=art.PINK, tag="pink"):
    """A girl scene file: its tree mirrors the background's "Girl" so the tracks find their nodes."""
    # The game runs this file's timeline on a background's "Girl" node, so the tracks name
    # that node's children; the file's own root holds the same parts to be looked at alone.
    doc = sg.scene(name.replace(".csb", ""), parts(pack, dress, tag), timeline())
    return pack.scene("scenes/" + name, doc)
