"""The pictures of the pack: buttons, backgrounds, the girl, food, machines."""
import math

from PIL import Image

from art import (Canvas, INK, WHITE, CREAM, PINK, ROSE, PEACH, BUTTER, MINT, SKY,
                 LAVENDER, BROWN, CHOCO, GREEN, RED, ORANGE, YELLOW, GREY, SKIN, HAIR,
                 shade, alpha, label_ribbon, sparkle, star_points, heart_points)


# ---------------------------------------------------------------- buttons

def round_button(color, draw_icon, size=64):
    c = Canvas(size, size)
    c.circle(size / 2, size / 2 + 2, size / 2 - 3, shade(color, -0.25), None)
    c.circle(size / 2, size / 2, size / 2 - 3, color, INK, 2.5)
    c.ellipse((size * 0.22, size * 0.12, size * 0.6, size * 0.32), alpha(WHITE, 110), None)
    draw_icon(c, size)
    return c.done()


def icon_speaker(on):
    def draw(c, s):
        c.poly([(s * .25, s * .42), (s * .36, s * .42), (s * .5, s * .3), (s * .5, s * .7),
                (s * .36, s * .58), (s * .25, s * .58)], WHITE, INK, 2)
        if on:
            c.arc((s * .42, s * .36, s * .62, s * .64), -50, 50, WHITE, 3)
            c.arc((s * .42, s * .28, s * .74, s * .72), -50, 50, WHITE, 3)
        else:
            c.line([(s * .58, s * .4), (s * .74, s * .6)], RED, 4)
            c.line([(s * .74, s * .4), (s * .58, s * .6)], RED, 4)
    return draw


def icon_home(c, s):
    c.poly([(s * .2, s * .5), (s * .5, s * .22), (s * .8, s * .5)], WHITE, INK, 2)
    c.rrect((s * .29, s * .47, s * .71, s * .76), 3, WHITE, INK, 2)
    c.rrect((s * .44, s * .58, s * .56, s * .76), 2, PEACH, INK, 1.5)


def icon_next(c, s):
    c.poly([(s * .28, s * .38), (s * .5, s * .38), (s * .5, s * .24), (s * .78, s * .5),
            (s * .5, s * .76), (s * .5, s * .62), (s * .28, s * .62)], WHITE, INK, 2)


def icon_camera(c, s):
    c.rrect((s * .18, s * .32, s * .82, s * .74), 6, WHITE, INK, 2)
    c.rrect((s * .36, s * .24, s * .56, s * .34), 3, WHITE, INK, 2)
    c.circle(s * .5, s * .53, s * .14, SKY, INK, 2)
    c.circle(s * .5, s * .53, s * .06, INK, None)


def icon_tick(c, s):
    c.line([(s * .28, s * .52), (s * .44, s * .68), (s * .74, s * .34)], WHITE, 7)


def icon_cross(c, s):
    c.line([(s * .32, s * .32), (s * .68, s * .68)], WHITE, 6)
    c.line([(s * .68, s * .32), (s * .32, s * .68)], WHITE, 6)


def icon_replay(c, s):
    c.arc((s * .26, s * .26, s * .74, s * .74), 40, 330, WHITE, 6)
    c.poly([(s * .66, s * .2), (s * .8, s * .4), (s * .58, s * .42)], WHITE, None)


def pill_button(text, color, w=170, h=70, size=28):
    c = Canvas(w, h)
    c.rrect((3, 6, w - 3, h - 1), h / 2 - 4, shade(color, -0.25), None)
    c.rrect((3, 2, w - 3, h - 5), h / 2 - 4, color, INK, 3)
    c.rrect((h / 3, 8, w - h / 3, h / 2 - 4), 8, alpha(WHITE, 90), None)
    c.text(w / 2, h / 2 - 1, text, size, WHITE, INK, 3, maxw=w - 24)
    return c.done()


def top_strip(w=960, h=56):
    c = Canvas(w, h)
    c.rect((0, 0, w, h), (92, 62, 84, 235))
    c.rect((0, h - 6, w, h), (70, 46, 64, 255))
    for i in range(0, w, 48):
        c.poly(star_points(i + 24, h / 2 - 2, 7), alpha(BUTTER, 150), None)
    return c.done()


# ---------------------------------------------------------------- shapes used everywhere

def glow(size=120, color=BUTTER):
    img = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    px = img.load()
    r0 = size / 2
    for y in range(size):
        for x in range(size):
            d = math.hypot(x + 0.5 - r0, y + 0.5 - r0) / r0
            if d < 1:
                a = (1 - d) ** 1.6
                # a ring brighter than the middle, so the thing it hints at stays visible
                a = a * (0.45 + 0.55 * min(1, d * 1.6))
                px[x, y] = (color[0], color[1], color[2], int(255 * a))
    return img


def soft_dot(size, color=WHITE, hard=0.0):
    img = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    px = img.load()
    r0 = size / 2
    for y in range(size):
        for x in range(size):
            d = math.hypot(x + 0.5 - r0, y + 0.5 - r0) / r0
            if d < 1:
                a = 1.0 if d < hard else (1 - (d - hard) / (1 - hard)) ** 1.5
                px[x, y] = (color[0], color[1], color[2], int(255 * a))
    return img


def soft_shape(size, pts_fn, color=WHITE):
    c = Canvas(size, size)
    c.poly(pts_fn(size / 2, size / 2, size * 0.46), color, None)
    img = c.done()
    # soften the edge a little so the particle reads as a glow
    from PIL import ImageFilter
    return img.filter(ImageFilter.GaussianBlur(size / 24))


def solid(color, size=16):
    return Image.new("RGBA", (size, size), color)


def arrow_down(color=ROSE, w=60, h=70):
    c = Canvas(w, h)
    c.poly([(w * .3, 4), (w * .7, 4), (w * .7, h * .5), (w - 4, h * .5), (w / 2, h - 4),
            (4, h * .5), (w * .3, h * .5)], color, INK, 3)
    return c.done()


def hand(w=70, h=80, point="down"):
    c = Canvas(w, h)
    # a cartoon hand pointing with its index finger: the finger stretched out on the thumb's
    # side, the other three curled into the fist, the thumb folded over them, a sleeve cuff
    c.rrect((w * .2, h * .42, w * .86, h * .8), 14, SKIN, INK, 2.5)             # the fist
    for i, x in enumerate((.5, .63, .76)):                                      # curled fingers
        c.rrect((w * (x - .02), h * .4, w * (x + .11), h * .6), 6, SKIN, INK, 2)
    c.rrect((w * .1, h * .56, w * .62, h * .7), 7, SKIN, INK, 2.2)              # the thumb
    c.rrect((w * .24, 3, w * .44, h * .58), 8, SKIN, INK, 2.5)                  # the index finger
    c.rrect((w * .28, 7, w * .4, h * .14), 4, shade(SKIN, 0.5), INK, 1.2)       # its nail
    c.rrect((w * .24, h * .78, w * .84, h - 3), 6, SKY, INK, 2.5)               # the cuff
    # a slight tilt reads as a hand that points rather than one held up
    img = c.done().rotate(-10, resample=Image.BICUBIC, center=(w * .34, h * .1))
    if point == "down":
        img = img.transpose(Image.FLIP_TOP_BOTTOM)
    return img


def marker_ring(w=118, h=134, col=BUTTER):
    """The mark of the next good: a glowing frame around it with a star on its corner, open in
    the middle so that the good itself stays in sight."""
    c = Canvas(w, h)
    c.rrect((5, 5, w - 5, h - 5), 22, None, alpha(WHITE, 200), 9)
    c.rrect((5, 5, w - 5, h - 5), 22, None, col, 5)
    c.poly(star_points(w - 20, 20, 18), col, INK, 2)
    for x, y in ((14, h - 14), (w - 14, h - 14), (14, 14)):
        sparkle(c, x, y, 9, WHITE)
    return c.done()


# ---------------------------------------------------------------- the girl

def girl_head(hair=HAIR, bow=ROSE):
    c = Canvas(120, 124)
    c.circle(60, 62, 50, hair, INK, 2.5)                       # hair behind
    c.circle(60, 20, 20, hair, INK, 2.5)                       # bun
    c.ellipse((18, 28, 102, 112), SKIN, INK, 2.5)              # face
    c.pieslice((14, 18, 106, 92), 180, 360, hair, None)        # fringe
    c.arc((14, 18, 106, 92), 180, 360, INK, 2.5)
    c.poly([(40, 16), (52, 24), (40, 32)], bow, INK, 2)
    c.poly([(80, 16), (68, 24), (80, 32)], bow, INK, 2)
    c.circle(60, 24, 6, bow, INK, 2)
    c.ellipse((38, 62, 50, 78), INK, None)                     # eyes
    c.ellipse((70, 62, 82, 78), INK, None)
    c.circle(42, 66, 2.5, WHITE, None)
    c.circle(74, 66, 2.5, WHITE, None)
    c.ellipse((26, 80, 42, 90), alpha(ROSE, 120), None)        # blush
    c.ellipse((78, 80, 94, 90), alpha(ROSE, 120), None)
    c.arc((46, 78, 74, 98), 20, 160, INK, 3)                   # smile
    return c.done()


def girl_body(dress=PINK, apron=WHITE):
    c = Canvas(120, 150)
    c.rrect((36, 110, 52, 148), 6, SKIN, INK, 2)               # legs
    c.rrect((68, 110, 84, 148), 6, SKIN, INK, 2)
    c.rrect((30, 138, 56, 149), 5, ROSE, INK, 2)
    c.rrect((64, 138, 90, 149), 5, ROSE, INK, 2)
    c.poly([(40, 6), (80, 6), (112, 118), (8, 118)], dress, INK, 2.5)
    c.poly([(46, 40), (74, 40), (90, 112), (30, 112)], apron, INK, 2)
    c.circle(60, 74, 8, alpha(dress, 255), INK, 1.5)
    c.rrect((50, 0, 70, 10), 4, SKIN, INK, 2)                  # neck
    return c.done()


def girl_arm(dress=PINK):
    c = Canvas(32, 92)
    c.rrect((5, 2, 27, 40), 10, dress, INK, 2)
    c.rrect((9, 34, 23, 78), 7, SKIN, INK, 2)
    c.circle(16, 80, 9, SKIN, INK, 2)
    return c.done()


# ---------------------------------------------------------------- food and goods

def _label(c, w, h, text, color=WHITE):
    label_ribbon(c, w / 2, h - 13, text, w - 8, color)


def food(kind, text, col=WHITE, w=96, h=112):
    """An ingredient or good: a picture in the top part and its name on a ribbon."""
    c = Canvas(w, h)
    cx, top, bot = w / 2, 6, h - 28
    mid = (top + bot) / 2
    if kind == "sack":
        c.poly([(cx - 26, top + 16), (cx + 26, top + 16), (cx + 34, bot), (cx - 34, bot)],
               col, INK, 2.5)
        c.poly([(cx - 20, top + 4), (cx + 20, top + 4), (cx + 26, top + 16), (cx - 26, top + 16)],
               shade(col, -0.15), INK, 2)
        c.rrect((cx - 28, top + 13, cx + 28, top + 19), 3, BROWN, INK, 1.5)
        c.circle(cx, mid + 12, 12, WHITE, INK, 2)
        c.circle(cx, mid + 12, 5, shade(col, -0.3), None)
    elif kind == "eggs":
        c.ellipse((cx - 34, mid - 6, cx - 2, bot - 2), CREAM, INK, 2.5)
        c.ellipse((cx + 2, mid - 6, cx + 34, bot - 2), CREAM, INK, 2.5)
        c.ellipse((cx - 16, top + 4, cx + 16, mid + 14), WHITE, INK, 2.5)
    elif kind == "carton":
        c.poly([(cx - 24, top + 20), (cx, top + 4), (cx + 24, top + 20)], WHITE, INK, 2.5)
        c.rrect((cx - 24, top + 20, cx + 24, bot), 4, WHITE, INK, 2.5)
        c.rrect((cx - 24, mid, cx + 24, bot), 4, col, INK, 2)
        c.text(cx, mid + 14, "MILK" if col == SKY else "", 12, INK, WHITE, 2)
    elif kind == "bottle":
        c.rrect((cx - 8, top, cx + 8, top + 12), 3, RED, INK, 2)
        c.rrect((cx - 7, top + 10, cx + 7, top + 26), 3, alpha(WHITE, 230), INK, 2)
        c.rrect((cx - 22, top + 24, cx + 22, bot), 12, alpha(WHITE, 230), INK, 2.5)
        c.rrect((cx - 20, mid - 2, cx + 20, bot - 2), 10, col, None)
        c.rrect((cx - 22, top + 24, cx + 22, bot), 12, None, INK, 2.5)
        c.rrect((cx - 14, mid + 6, cx + 14, mid + 22), 4, WHITE, INK, 1.5)
    elif kind == "block":
        c.ellipse((cx - 40, bot - 18, cx + 40, bot), WHITE, INK, 2)
        c.poly([(cx - 30, mid), (cx + 14, mid - 10), (cx + 32, mid + 2), (cx + 32, bot - 12),
                (cx - 12, bot - 4), (cx - 30, bot - 14)], col, INK, 2.5)
        c.line([(cx - 30, mid), (cx - 12, mid + 10), (cx + 32, mid + 2)], INK, 2)
        c.line([(cx - 12, mid + 10), (cx - 12, bot - 4)], INK, 2)
    elif kind == "fruitbowl":
        c.pieslice((cx - 40, mid - 22, cx + 40, bot + 18), 0, 180, WHITE, INK, 2.5)
        for i, (dx, dy) in enumerate([(-20, -4), (0, -12), (20, -4), (-10, 2), (10, 2)]):
            c.circle(cx + dx, mid + dy, 11, col, INK, 2)
            c.circle(cx + dx - 3, mid + dy - 3, 3, alpha(WHITE, 160), None)
        c.line([(cx - 40, mid - 2 + 20), (cx + 40, mid - 2 + 20)], INK, 2.5)
    elif kind == "jar":
        c.rrect((cx - 22, top + 2, cx + 22, top + 16), 4, col if col != WHITE else RED, INK, 2)
        c.rrect((cx - 28, top + 14, cx + 28, bot), 14, alpha(WHITE, 230), INK, 2.5)
        c.rrect((cx - 25, top + 30, cx + 25, bot - 3), 12, col, None)
        c.rrect((cx - 28, top + 14, cx + 28, bot), 14, None, INK, 2.5)
        c.circle(cx, mid + 10, 10, WHITE, INK, 1.5)
    elif kind == "mixer":
        c.rrect((cx - 30, top + 6, cx + 26, top + 36), 14, col, INK, 2.5)
        c.rrect((cx + 8, top + 12, cx + 34, top + 58), 10, shade(col, -0.1), INK, 2.5)
        c.rrect((cx - 22, top + 34, cx - 14, bot - 8), 3, GREY, INK, 2)
        c.rrect((cx - 6, top + 34, cx + 2, bot - 8), 3, GREY, INK, 2)
        c.ellipse((cx - 28, bot - 20, cx - 8, bot), None, INK, 2.5)
        c.ellipse((cx - 12, bot - 20, cx + 8, bot), None, INK, 2.5)
        c.circle(cx - 14, top + 20, 5, WHITE, INK, 1.5)
    elif kind == "strawberry":
        c.poly([(cx - 28, mid - 10), (cx + 28, mid - 10), (cx + 20, mid + 18), (cx, bot),
                (cx - 20, mid + 18)], RED, INK, 2.5)
        c.poly(star_points(cx, mid - 12, 16, 0.4, 5, 90), GREEN, INK, 2)
        for dx, dy in [(-12, 2), (8, 0), (-4, 14), (12, 14), (0, -2)]:
            c.ellipse((cx + dx - 2, mid + dy - 3, cx + dx + 2, mid + dy + 3), BUTTER, None)
    elif kind == "pineapple":
        for dx in (-12, 0, 12):
            c.poly([(cx + dx - 7, top + 26), (cx + dx, top + 2), (cx + dx + 7, top + 26)],
                   GREEN, INK, 2)
        c.ellipse((cx - 24, top + 20, cx + 24, bot), YELLOW, INK, 2.5)
        for i in range(-2, 3):
            c.line([(cx - 20, mid + i * 12 - 6), (cx + 20, mid + i * 12 + 6)], shade(YELLOW, -0.3), 1.5)
            c.line([(cx + 20, mid + i * 12 - 6), (cx - 20, mid + i * 12 + 6)], shade(YELLOW, -0.3), 1.5)
        c.ellipse((cx - 24, top + 20, cx + 24, bot), None, INK, 2.5)
    elif kind in ("apple", "cherry", "orange", "lemon"):
        fill = {"apple": GREEN, "cherry": RED, "orange": ORANGE, "lemon": YELLOW}[kind]
        if kind == "cherry":
            c.line([(cx - 12, mid + 4), (cx + 2, top + 8), (cx + 14, mid + 4)], GREEN, 3)
            c.circle(cx - 14, mid + 14, 15, fill, INK, 2.5)
            c.circle(cx + 16, mid + 14, 15, fill, INK, 2.5)
            c.circle(cx - 19, mid + 9, 4, alpha(WHITE, 170), None)
            c.circle(cx + 11, mid + 9, 4, alpha(WHITE, 170), None)
        else:
            if kind == "lemon":
                c.ellipse((cx - 34, mid - 18, cx + 34, bot - 2), fill, INK, 2.5)
            else:
                c.circle(cx, mid + 6, 30, fill, INK, 2.5)
            c.line([(cx, mid - 20), (cx + 3, top + 6)], BROWN, 4)
            c.ellipse((cx + 4, top + 4, cx + 24, top + 16), GREEN, INK, 1.5)
            c.circle(cx - 12, mid - 4, 6, alpha(WHITE, 150), None)
    elif kind == "chocolate":
        c.rrect((cx - 30, top + 10, cx + 30, bot - 2), 6, CHOCO, INK, 2.5)
        for i in range(3):
            for j in range(2):
                c.rrect((cx - 26 + j * 27, top + 14 + i * 20, cx - 3 + j * 27, top + 30 + i * 20),
                        3, shade(CHOCO, 0.15), None)
        c.poly([(cx - 30, mid + 4), (cx + 30, mid - 10), (cx + 30, bot - 2), (cx - 30, bot - 2)],
               alpha(ROSE, 255), INK, 2)
    elif kind == "vanilla":
        c.circle(cx + 10, mid + 12, 20, CREAM, INK, 2.5)
        c.poly([(cx + 10 - 5, mid - 6), (cx + 10, mid + 10), (cx + 10 + 5, mid - 6), (cx + 10, mid - 14)],
               WHITE, INK, 1.5)
        c.line([(cx - 30, bot - 4), (cx - 6, top + 6)], CHOCO, 6)
        c.line([(cx - 22, bot - 4), (cx + 2, top + 8)], CHOCO, 6)
    elif kind == "shaker":
        c.rrect((cx - 18, top + 2, cx + 18, top + 22), 9, GREY, INK, 2)
        for dx in (-8, 0, 8):
            c.circle(cx + dx, top + 12, 1.8, INK, None)
        c.rrect((cx - 22, top + 18, cx + 22, bot), 10, col, INK, 2.5)
        c.rrect((cx - 14, mid + 2, cx + 14, mid + 18), 4, WHITE, INK, 1.5)
    elif kind == "tub":
        c.ellipse((cx - 32, top + 14, cx + 32, top + 34), WHITE, INK, 2.5)
        c.poly([(cx - 32, top + 24), (cx + 32, top + 24), (cx + 26, bot), (cx - 26, bot)],
               col, INK, 2.5)
        c.ellipse((cx - 32, top + 14, cx + 32, top + 34), shade(col, 0.5), INK, 2.5)
        c.circle(cx, top + 14, 10, WHITE, INK, 2)
    elif kind == "glass":
        c.poly([(cx - 24, top + 8), (cx + 24, top + 8), (cx + 18, bot), (cx - 18, bot)],
               alpha(WHITE, 200), INK, 2.5)
        c.poly([(cx - 21, mid - 4), (cx + 21, mid - 4), (cx + 18, bot - 2), (cx - 18, bot - 2)],
               col, None)
        c.poly([(cx - 24, top + 8), (cx + 24, top + 8), (cx + 18, bot), (cx - 18, bot)],
               None, INK, 2.5)
        c.line([(cx + 8, top), (cx + 14, bot - 20)], RED, 4)
    elif kind == "powder":
        c.rrect((cx - 26, top + 6, cx + 26, bot), 6, col, INK, 2.5)
        c.rrect((cx - 26, top + 6, cx + 26, top + 20), 6, shade(col, -0.2), INK, 2)
        c.poly(star_points(cx, mid + 8, 14), WHITE, INK, 1.5)
    elif kind == "honey":
        c.rrect((cx - 28, top + 18, cx + 28, bot), 16, ORANGE, INK, 2.5)
        c.rrect((cx - 24, top + 6, cx + 24, top + 20), 5, BROWN, INK, 2)
        c.circle(cx, mid + 10, 10, BUTTER, INK, 1.5)
    elif kind == "cake":
        c.ellipse((cx - 40, bot - 16, cx + 40, bot), WHITE, INK, 2)
        c.rrect((cx - 32, mid - 6, cx + 32, bot - 8), 8, col, INK, 2.5)
        c.rrect((cx - 32, mid - 10, cx + 32, mid + 6), 8, WHITE, INK, 2)
        c.circle(cx, mid - 12, 7, RED, INK, 2)
    _label(c, w, h, text)
    return c.done()


def tray(w=100, h=26):
    c = Canvas(w, h)
    c.ellipse((2, 2, w - 2, h - 2), shade(BROWN, 0.45), INK, 2)
    c.ellipse((12, 5, w - 12, h - 9), shade(BROWN, 0.65), None)
    return c.done()


# ---------------------------------------------------------------- kitchen things

def bowl(w=230, h=130, col=SKY):
    c = Canvas(w, h)
    c.ellipse((8, 10, w - 8, 46), shade(col, -0.2), INK, 2.5)
    c.pieslice((8, -60, w - 8, h - 6), 0, 180, col, None)
    c.arc((8, -60, w - 8, h - 6), 0, 180, INK, 3)
    c.line([(8, 28), (w - 8, 28)], alpha(INK, 0), 1)
    c.rrect((w / 2 - 40, h - 16, w / 2 + 40, h - 4), 6, shade(col, -0.1), INK, 2)
    for i in range(3):
        c.circle(w / 2 - 50 + i * 50, 72, 7, WHITE, None)
    return c.done()


def batter(w=190, h=40, col=CREAM):
    c = Canvas(w, h)
    c.ellipse((4, 4, w - 4, h - 4), col, INK, 2)
    c.arc((w * .3, 10, w * .7, h - 12), 200, 340, shade(col, -0.2), 3)
    return c.done()


def stream(w=26, h=110, col=WHITE):
    c = Canvas(w, h)
    c.rrect((w * .25, 0, w * .75, h - 8), w * .25, col, INK, 1.5)
    c.circle(w / 2, h - 9, w * .32, col, INK, 1.5)
    return c.done()


def oven(w=220, h=210, col=PINK, text="Oven"):
    c = Canvas(w, h)
    c.rrect((4, 4, w - 4, h - 4), 24, col, INK, 3)
    c.rrect((14, 14, w - 14, 46), 12, shade(col, 0.4), INK, 2)
    for i in range(3):
        c.circle(40 + i * 34, 30, 9, WHITE, INK, 2)
    c.rrect((22, 58, w - 22, h - 18), 16, shade(col, -0.35), INK, 2.5)  # the dark inside
    c.rrect((30, h - 42, w - 30, h - 34), 3, GREY, INK, 1.5)              # the rack
    c.text(w - 52, 30, text, 16, INK, WHITE, 2.5)
    return c.done()


def oven_door(w=176, h=134, col=PINK):
    c = Canvas(w, h)
    c.rrect((2, 2, w - 2, h - 2), 16, shade(col, 0.15), INK, 2.5)
    c.rrect((18, 18, w - 18, h - 34), 12, alpha(SKY, 200), INK, 2)
    c.line([(30, 30), (54, 24)], alpha(WHITE, 200), 4)
    c.rrect((40, h - 24, w - 40, h - 14), 5, GREY, INK, 2)
    return c.done()


def oven_heat(w=140, h=82):
    """The door's window while the oven bakes: warm light and rising heat waves."""
    c = Canvas(w, h)
    c.rrect((1, 1, w - 1, h - 1), 12, alpha(ORANGE, 215), None)
    c.rrect((12, 10, w - 12, h - 10), 10, alpha(YELLOW, 200), None)
    c.ellipse((w * .25, h * .25, w * .75, h * .8), alpha(BUTTER, 220), None)
    for x in (w * .3, w * .5, w * .7):
        c.arc((x - 8, h * .18, x + 8, h * .5), 90, 270, alpha(WHITE, 200), 3)
        c.arc((x - 8, h * .46, x + 8, h * .78), 270, 450, alpha(WHITE, 200), 3)
    return c.done()


def lamp(size=22, col=RED):
    c = Canvas(size, size)
    c.circle(size / 2, size / 2, size / 2 - 2, col, INK, 2)
    c.circle(size * .38, size * .36, size * .14, alpha(WHITE, 200), None)
    return c.done()


def knob(size=34, col=ROSE):
    c = Canvas(size, size)
    c.circle(size / 2, size / 2, size / 2 - 2, col, INK, 2.5)
    c.line([(size / 2, size / 2), (size / 2, 5)], WHITE, 3)
    return c.done()


def baked_cake(col, w=150, h=110, cupcakes=False):
    c = Canvas(w, h)
    if cupcakes:
        for i, dx in enumerate((-42, 0, 42)):
            cx = w / 2 + dx
            c.poly([(cx - 20, 58), (cx + 20, 58), (cx + 15, h - 8), (cx - 15, h - 8)],
                   shade(PINK, -0.05) if i != 1 else SKY, INK, 2)
            c.circle(cx, 50, 20, col, INK, 2)
            c.circle(cx, 30, 7, RED, INK, 1.5)
    else:
        c.ellipse((6, h - 26, w - 6, h - 4), WHITE, INK, 2)
        c.rrect((18, 34, w - 18, h - 14), 14, col, INK, 2.5)
        c.rrect((18, 30, w - 18, 52), 12, shade(col, 0.55), INK, 2)
        for i in range(4):
            c.circle(34 + i * 27, 56, 6, shade(col, 0.55), None)
        c.circle(w / 2, 26, 9, RED, INK, 2)
    return c.done()


def steam(w=40, h=60):
    c = Canvas(w, h)
    c.arc((6, 4, 30, 30), 90, 270, alpha(WHITE, 220), 5)
    c.arc((10, 28, 34, 56), 270, 450, alpha(WHITE, 220), 5)
    return c.done()


def jug(w=130, h=150, col=SKY):
    c = Canvas(w, h)
    c.poly([(22, 14), (w - 30, 14), (w - 22, h - 10), (14, h - 10)], alpha(WHITE, 190), INK, 3)
    c.arc((w - 46, 36, w - 4, 100), 270, 450, INK, 6)
    c.poly([(14, 14), (30, 4), (34, 14)], alpha(WHITE, 190), INK, 2)
    c.line([(32, 26), (28, 100)], alpha(WHITE, 230), 5)
    return c.done()


def jug_fill(w=96, h=30, col=ORANGE):
    c = Canvas(w, h)
    c.rrect((2, 2, w - 2, h - 2), 8, col, None)
    return c.done()


def jug_contents(col, w=130, h=116):
    """What is in the jug, drawn inside its walls (rows 20..136 of the jug picture)."""
    c = Canvas(w, h)
    c.poly([(26, 0), (96, 0), (103, h - 2), (19, h - 2)], col, None)
    c.line([(30, 4), (92, 4)], alpha(WHITE, 150), 3)
    return c.done()


def machine(w=170, h=120, col=LAVENDER):
    c = Canvas(w, h)
    c.rrect((6, 10, w - 6, h - 6), 22, col, INK, 3)
    c.rrect((26, 30, w - 26, 64), 10, shade(col, 0.5), INK, 2)
    c.text(w / 2, 47, "Juicer", 18, INK, WHITE, 2.5)
    for i in range(3):
        c.circle(50 + i * 35, 88, 10, [ROSE, BUTTER, MINT][i], INK, 2)
    return c.done()


# ---------------------------------------------------------------- panels, boards, misc

def panel(w, h, col=CREAM, border=PINK, title=None, size=32):
    c = Canvas(w, h)
    c.rrect((6, 12, w - 6, h - 2), 34, alpha(INK, 70), None)
    c.rrect((6, 6, w - 6, h - 8), 34, border, INK, 3)
    c.rrect((20, 20, w - 20, h - 22), 24, col, INK, 2)
    for i in range(8):
        sparkle(c, 36 + (w - 72) * (i % 4) / 3, 34 if i < 4 else h - 36, 5, alpha(WHITE, 200))
    if title:
        c.text(w / 2, 64, title, size, ROSE, WHITE, 4, maxw=w - 60)
    return c.done()


def select_cake(text, col, w=172, h=220):
    """A flavour to choose: a big two-layer cake on a plate, its name on a wide ribbon below."""
    c = Canvas(w, h)
    k = h / 220                       # laid out for 172 x 220, stretched upwards for taller cards
    cx = w / 2

    def y(v):
        return v * k

    c.rrect((6, 6, w - 6, h - 6), 26, alpha(WHITE, 120), None)
    c.ellipse((cx - 76, y(150), cx + 76, y(172)), WHITE, INK, 2.5)                   # the plate
    c.rrect((cx - 64, y(96), cx + 64, y(160)), 14, col, INK, 3)                      # bottom layer
    c.rrect((cx - 64, y(112), cx + 64, y(124)), 5, shade(col, 0.55), None)           # filling
    c.rrect((cx - 52, y(48), cx + 52, y(104)), 14, shade(col, 0.12), INK, 3)         # top layer
    c.rrect((cx - 52, y(44), cx + 52, y(64)), 10, shade(col, 0.6), INK, 2.5)         # cream
    for i in range(5):
        c.circle(cx - 40 + i * 20, y(66), 6, shade(col, 0.6), None)
    c.circle(cx, y(44) - 12, 13, RED, INK, 2.5)                                     # the cherry
    c.arc((cx - 2, y(44) - 40, cx + 24, y(44) - 12), 180, 260, INK, 2.5)
    c.rrect((10, h - 46, w - 10, h - 12), 15, WHITE, INK, 2.5)
    c.text(cx, h - 29, text, 21, INK, None, 0, maxw=w - 28)
    return c.done()


def board_card(title, col, picture):
    w, h = 260, 190
    c = Canvas(w, h)
    c.rrect((6, 12, w - 6, h - 2), 30, alpha(INK, 60), None)
    c.rrect((6, 6, w - 6, h - 10), 30, col, INK, 3)
    c.rrect((20, 18, w - 20, h - 60), 20, shade(col, 0.6), INK, 2)
    c.paste(picture, (w - picture.width) / 2, 22)
    c.text(w / 2, h - 34, title, 24, WHITE, INK, 3, maxw=w - 30)
    return c.done()


def bird(w=64, h=44, col=SKY):
    c = Canvas(w, h)
    c.ellipse((8, 12, 48, 40), col, INK, 2.5)
    c.circle(46, 16, 11, col, INK, 2.5)
    c.poly([(56, 14), (64, 18), (56, 21)], ORANGE, INK, 1.5)
    c.circle(48, 13, 2.5, INK, None)
    c.poly([(22, 20), (38, 2), (40, 22)], shade(col, 0.4), INK, 2)
    return c.done()


def rat(w=90, h=56):
    c = Canvas(w, h)
    c.line([(10, 34), (2, 20), (8, 10)], ROSE, 3)
    c.ellipse((10, 18, 66, 50), GREY, INK, 2.5)
    c.circle(68, 28, 14, GREY, INK, 2.5)
    c.circle(60, 14, 8, PINK, INK, 2)
    c.circle(74, 24, 2.5, INK, None)
    c.circle(82, 32, 3.5, ROSE, None)
    c.rrect((22, 46, 32, 54), 3, PINK, INK, 1.5)
    c.rrect((46, 46, 56, 54), 3, PINK, INK, 1.5)
    return c.done()


def coin(size=64):
    c = Canvas(size, size)
    c.circle(size / 2, size / 2, size / 2 - 3, YELLOW, INK, 3)
    c.circle(size / 2, size / 2, size / 2 - 10, shade(YELLOW, 0.3), shade(YELLOW, -0.3), 2)
    c.text(size / 2, size / 2, "$", 28, shade(YELLOW, -0.45), None, 0)
    return c.done()


def trolley(w=210, h=170):
    c = Canvas(w, h)
    c.line([(4, 20), (34, 20), (60, 128), (180, 128)], INK, 5)
    c.poly([(34, 36), (w - 6, 36), (w - 30, 116), (56, 116)], alpha(SKY, 235), INK, 3)
    for i in range(1, 6):
        x = 34 + (w - 40) * i / 6
        c.line([(x, 38), (x - 4 + (i - 3) * 2, 114)], alpha(WHITE, 200), 2)
    c.line([(44, 76), (w - 18, 76)], alpha(WHITE, 200), 2)
    c.circle(76, 148, 14, INK, None)
    c.circle(76, 148, 6, GREY, None)
    c.circle(166, 148, 14, INK, None)
    c.circle(166, 148, 6, GREY, None)
    return c.done()


def topping(kind, col, size=110):
    """A cake topping: what lands on top of the cake (the grid shows it too)."""
    w, h = size, int(size * 0.7)
    c = Canvas(w, h)
    cx, cy = w / 2, h / 2
    if kind == "berries":
        for dx, dy in [(-30, 6), (-10, -8), (10, 8), (30, -6), (0, 14)]:
            c.poly([(cx + dx - 11, cy + dy - 7), (cx + dx + 11, cy + dy - 7), (cx + dx, cy + dy + 13)],
                   col, INK, 2)
            c.poly(star_points(cx + dx, cy + dy - 9, 6, 0.4, 5, 90), GREEN, None)
    elif kind == "cherries":
        for dx in (-30, 0, 30):
            c.line([(cx + dx, cy), (cx + dx + 6, cy - 22)], GREEN, 3)
            c.circle(cx + dx, cy + 6, 13, col, INK, 2)
            c.circle(cx + dx - 4, cy + 2, 3, alpha(WHITE, 170), None)
    elif kind == "candles":
        for dx in (-32, -11, 11, 32):
            c.rrect((cx + dx - 5, cy - 12, cx + dx + 5, cy + 26), 3, col, INK, 2)
            c.ellipse((cx + dx - 5, cy - 30, cx + dx + 5, cy - 12), YELLOW, ORANGE, 1.5)
    elif kind == "hearts":
        for dx, dy, r in [(-28, 4, 14), (0, -6, 18), (28, 4, 14)]:
            c.poly(heart_points(cx + dx, cy + dy, r), col, INK, 2)
    elif kind == "stars":
        for dx, dy, r in [(-30, 6, 15), (0, -6, 20), (30, 6, 15)]:
            c.poly(star_points(cx + dx, cy + dy, r), col, INK, 2)
    elif kind == "swirl":
        for dx in (-30, 0, 30):
            c.ellipse((cx + dx - 16, cy - 2, cx + dx + 16, cy + 22), col, INK, 2)
            c.ellipse((cx + dx - 11, cy - 14, cx + dx + 11, cy + 8), col, INK, 2)
            c.ellipse((cx + dx - 5, cy - 24, cx + dx + 5, cy - 8), col, INK, 2)
    elif kind == "sprinkles":
        import random
        rnd = random.Random(7)
        for i in range(26):
            x = cx + rnd.uniform(-46, 46)
            y = cy + rnd.uniform(-20, 20)
            a = rnd.uniform(0, math.pi)
            cc = [ROSE, SKY, BUTTER, MINT, LAVENDER][i % 5]
            c.line([(x - 5 * math.cos(a), y - 5 * math.sin(a)), (x + 5 * math.cos(a), y + 5 * math.sin(a))],
                   cc, 4)
    elif kind == "choco":
        for dx, dy in [(-30, 4), (-10, -8), (12, 6), (32, -6), (0, 16)]:
            c.poly([(cx + dx - 10, cy + dy + 8), (cx + dx + 10, cy + dy + 8), (cx + dx, cy + dy - 10)],
                   col, INK, 2)
    return c.done()


def cake_big(col, w=330, h=230):
    """The cake to decorate, in its flavour's colour."""
    c = Canvas(w, h)
    c.ellipse((6, h - 50, w - 6, h - 4), WHITE, INK, 2.5)          # plate
    c.rrect((30, 74, w - 30, h - 24), 26, col, INK, 3)               # sponge
    c.rrect((30, 62, w - 30, 116), 26, shade(col, 0.55), INK, 2.5)   # icing
    for i in range(7):
        c.ellipse((36 + i * 38, 100, 70 + i * 38, 132), shade(col, 0.55), None)
    c.line([(34, 170), (w - 34, 170)], shade(col, -0.2), 3)
    return c.done()


def grid_frame(w=260, h=260, col=LAVENDER):
    c = Canvas(w, h)
    c.rrect((4, 4, w - 4, h - 4), 28, alpha(col, 240), INK, 3)
    c.text(w / 2, 22, "Toppings", 18, INK, WHITE, 2.5)
    return c.done()


def cell(size=108, col=WHITE):
    c = Canvas(size, size)
    c.rrect((3, 3, size - 3, size - 3), 18, col, INK, 2.5)
    return c.done()


def tick_mark(size=60, col=MINT):
    c = Canvas(size, size)
    c.circle(size / 2, size / 2, size / 2 - 3, shade(col, -0.2), INK, 3)
    c.line([(size * .28, size * .52), (size * .44, size * .68), (size * .74, size * .34)], WHITE, 7)
    return c.done()


def ribbon_banner(text, w, h, col=ROSE, size=40):
    """A title on a ribbon with folded ends."""
    c = Canvas(w, h)
    fold = shade(col, -0.2)
    c.poly([(4, h * .3), (44, h * .3), (44, h - 6), (4, h - 6), (18, h * .64)], fold, INK, 2.5)
    c.poly([(w - 4, h * .3), (w - 44, h * .3), (w - 44, h - 6), (w - 4, h - 6), (w - 18, h * .64)], fold, INK, 2.5)
    c.rrect((28, 6, w - 28, h - 16), 18, col, INK, 3)
    c.rrect((44, 12, w - 44, h * .36), 8, alpha(WHITE, 80), None)
    c.text(w / 2, h / 2 - 5, text, size, WHITE, shade(col, -0.4), 4, maxw=w - 80)
    return c.done()


def text_banner(text, w, h, col=ROSE, size=36, fg=WHITE):
    c = Canvas(w, h)
    c.text(w / 2, h / 2, text, size, fg, shade(col, -0.35), 4, maxw=w - 10)
    return c.done()


def progress_bar(w, h, col, outline=True):
    c = Canvas(w, h)
    c.rrect((2, 2, w - 2, h - 2), h / 2 - 2, col, INK if outline else None, 2.5)
    if outline:
        c.rrect((h / 2, 5, w - h / 2, h / 2 - 1), 4, alpha(WHITE, 110), None)
    return c.done()
