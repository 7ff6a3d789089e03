"""Backgrounds, drawn at half size (480 x 320) and shown at scale 2 to keep the pack small."""
import random

from art import (Canvas, INK, WHITE, CREAM, PINK, ROSE, PEACH, BUTTER, MINT, SKY,
                 LAVENDER, BROWN, GREEN, GREY, shade, alpha, sparkle, star_points, heart_points)

W, H = 480, 320


def _bands(c, top, bottom, steps=6):
    """A soft vertical blend drawn as a few flat bands (compresses well, looks like a cartoon)."""
    for i in range(steps):
        t = i / (steps - 1)
        col = tuple(int(top[k] + (bottom[k] - top[k]) * t) for k in range(3)) + (255,)
        c.rect((0, H * i / steps, W, H * (i + 1) / steps + 1), col)


def _clouds(c, rnd, n=4, ymax=120):
    for _ in range(n):
        x, y = rnd.uniform(20, W - 60), rnd.uniform(20, ymax)
        for dx, dy, r in ((0, 0, 16), (16, -6, 20), (34, 0, 15)):
            c.circle(x + dx, y + dy, r, alpha(WHITE, 235), None)


def menu():
    c = Canvas(W, H)
    rnd = random.Random(1)
    _bands(c, (190, 226, 250), (255, 226, 236))
    _clouds(c, rnd, 5)
    c.ellipse((-80, 220, 260, 420), (176, 226, 170, 255), None)
    c.ellipse((180, 230, 560, 430), (160, 214, 160, 255), None)
    for i in range(9):
        x = 20 + i * 54
        c.circle(x, 262 + (i % 3) * 10, 4, alpha(ROSE, 255), None)
        c.circle(x + 20, 280 + (i % 2) * 8, 3, alpha(BUTTER, 255), None)
    return c.done()


def loading():
    c = Canvas(W, H)
    _bands(c, (255, 214, 228), (255, 240, 214))
    rnd = random.Random(2)
    for _ in range(40):
        x, y = rnd.uniform(0, W), rnd.uniform(0, H)
        c.circle(x, y, rnd.uniform(2, 6), alpha(WHITE, 150), None)
    for i in range(12):
        c.poly(heart_points(20 + i * 42, 300 - (i % 2) * 10, 7), alpha(ROSE, 120), None)
    return c.done()


def pastel_room(wall, floor, seed, hearts=True):
    c = Canvas(W, H)
    rnd = random.Random(seed)
    c.rect((0, 0, W, H), wall)
    for y in range(12, 230, 36):
        for x in range(12 + (y // 36 % 2) * 18, W, 36):
            if hearts:
                c.poly(heart_points(x, y, 5), alpha(WHITE, 90), None)
            else:
                c.circle(x, y, 3, alpha(WHITE, 110), None)
    c.rect((0, 230, W, H), floor)
    for x in range(0, W, 40):
        c.rect((x, 230, x + 20, H), shade(floor, 0.12))
    c.rect((0, 226, W, 234), shade(wall, -0.2))
    return c.done()


def kitchen(wall=(255, 231, 214, 255), seed=3):
    c = Canvas(W, H)
    c.rect((0, 0, W, H), wall)
    for y in range(0, 200, 20):                      # tiles
        for x in range(0, W, 20):
            if (x // 20 + y // 20) % 2 == 0:
                c.rect((x, y, x + 20, y + 20), shade(wall, 0.35))
    c.rect((0, 196, W, 206), shade(BROWN, 0.2))        # counter top
    c.rect((0, 206, W, H), shade(BROWN, 0.55))
    for x in range(10, W, 96):
        c.rrect((x, 214, x + 84, 310), 8, shade(BROWN, 0.65), shade(BROWN, 0.1), 1.5)
        c.circle(x + 42, 228, 3, shade(BROWN, 0.1), None)
    c.rrect((20, 20, 120, 90), 10, alpha(SKY, 255), shade(BROWN, 0.1), 3)   # window
    c.line([(70, 20), (70, 90)], shade(BROWN, 0.1), 3)
    c.line([(20, 55), (120, 55)], shade(BROWN, 0.1), 3)
    return c.done()


def shop():
    c = Canvas(W, H)
    c.rect((0, 0, W, H), (214, 238, 232, 255))
    for x in range(0, W, 24):
        c.rect((x, 0, x + 12, 20), alpha(ROSE, 255))
        c.rect((x + 12, 0, x + 24, 20), alpha(WHITE, 255))
    for x in range(0, W, 24):
        c.pieslice((x, 12, x + 24, 30), 0, 180, alpha(ROSE if (x // 24) % 2 == 0 else WHITE, 255), None)
    # three shelves on the left part, where the goods stand
    for y in (115, 185, 255):
        c.rrect((6, y, 300, y + 8), 3, shade(BROWN, 0.3), INK, 1)
    c.rect((6, 30, 12, 268), shade(BROWN, 0.3))
    c.rect((294, 30, 300, 268), shade(BROWN, 0.3))
    c.rect((0, 268, W, H), (250, 226, 196, 255))
    for x in range(0, W, 32):
        c.line([(x, 268), (x - 20, H)], shade((250, 226, 196, 255), -0.08), 1)
    c.rrect((300, 150, 470, 268), 8, shade(PEACH, -0.05), INK, 1.5)     # counter
    c.rrect((296, 144, 474, 156), 5, shade(PEACH, -0.25), INK, 1.5)
    c.text(385, 205, "SHOP", 18, WHITE, shade(PEACH, -0.4), 2)
    return c.done()


def deco():
    c = Canvas(W, H)
    rnd = random.Random(5)
    _bands(c, (235, 220, 250), (255, 228, 240))
    for _ in range(30):
        x, y = rnd.uniform(0, W), rnd.uniform(0, 220)
        c.poly(star_points(x, y, rnd.uniform(3, 6)), alpha(WHITE, 170), None)
    c.rect((0, 212, W, H), (250, 214, 226, 255))
    c.rrect((150, 200, 330, 224), 8, WHITE, INK, 1.5)                   # cake stand
    c.rrect((228, 222, 252, 262), 4, WHITE, INK, 1.5)
    c.ellipse((190, 256, 290, 272), WHITE, INK, 1.5)
    return c.done()
