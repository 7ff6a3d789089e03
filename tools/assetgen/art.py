"""Drawing helpers: soft, rounded, labelled pictures made with PIL.

Everything is drawn at SS times the final size and scaled down, which gives
smooth edges without an anti-aliasing renderer.  Coordinates are in final
pixels, y pointing down (image convention).
"""
import os

from PIL import Image, ImageDraw, ImageFont

SS = 3

FONT_CANDIDATES = [
    "/usr/share/fonts/opentype/urw-base35/URWGothic-Demi.otf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
]

# A soft palette: pastel fills, one warm plum for outlines and text.
INK = (107, 74, 90, 255)
WHITE = (255, 255, 255, 255)
CREAM = (255, 246, 224, 255)
PINK = (248, 181, 200, 255)
ROSE = (240, 128, 160, 255)
PEACH = (255, 211, 176, 255)
BUTTER = (255, 233, 160, 255)
MINT = (189, 235, 213, 255)
SKY = (191, 227, 245, 255)
LAVENDER = (217, 200, 240, 255)
BROWN = (176, 120, 92, 255)
CHOCO = (123, 75, 58, 255)
GREEN = (140, 205, 120, 255)
RED = (232, 90, 100, 255)
ORANGE = (255, 170, 90, 255)
YELLOW = (255, 214, 90, 255)
GREY = (200, 200, 210, 255)
SKIN = (255, 220, 196, 255)
HAIR = (150, 90, 70, 255)

_fonts = {}


def font(size):
    key = size
    if key not in _fonts:
        f = None
        for path in FONT_CANDIDATES:
            if os.path.exists(path):
                f = ImageFont.truetype(path, size * SS)
                break
        _fonts[key] = f or ImageFont.load_default()
    return _fonts[key]


def shade(c, k):
    """Lighter (k > 0) or darker (k < 0) version of a colour."""
    r, g, b = c[:3]
    a = c[3] if len(c) > 3 else 255
    if k >= 0:
        return (int(r + (255 - r) * k), int(g + (255 - g) * k), int(b + (255 - b) * k), a)
    k = -k
    return (int(r * (1 - k)), int(g * (1 - k)), int(b * (1 - k)), a)


def alpha(c, a):
    return (c[0], c[1], c[2], a)


class Canvas:
    def __init__(self, w, h, bg=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.img = Image.new("RGBA", (w * SS, h * SS), bg)
        self.d = ImageDraw.Draw(self.img)

    def _draw(self, bbox, colors, fn):
        """Run fn(draw, scale_box, scale_pts) directly, or on a layer composited over the picture
        when a colour is translucent (PIL's drawing replaces pixels instead of blending them)."""
        if all(c is None or len(c) < 4 or c[3] == 255 for c in colors):
            fn(self.d, lambda b: [v * SS for v in b], lambda p: [(x * SS, y * SS) for x, y in p])
            return
        m = 8
        x0 = max(0, int(bbox[0] * SS) - m)
        y0 = max(0, int(bbox[1] * SS) - m)
        x1 = min(self.img.width, int(bbox[2] * SS) + m)
        y1 = min(self.img.height, int(bbox[3] * SS) + m)
        if x1 <= x0 or y1 <= y0:
            return
        layer = Image.new("RGBA", (x1 - x0, y1 - y0), (0, 0, 0, 0))
        fn(ImageDraw.Draw(layer), lambda b: [b[0] * SS - x0, b[1] * SS - y0, b[2] * SS - x0, b[3] * SS - y0],
           lambda p: [(x * SS - x0, y * SS - y0) for x, y in p])
        self.img.alpha_composite(layer, (x0, y0))

    @staticmethod
    def _bb(pts):
        xs = [p[0] for p in pts]
        ys = [p[1] for p in pts]
        return (min(xs), min(ys), max(xs), max(ys))

    def rrect(self, box, r, fill, outline=INK, width=2):
        self._draw(box, (fill, outline), lambda d, B, P: d.rounded_rectangle(
            B(box), radius=r * SS, fill=fill, outline=outline, width=int(width * SS) if outline else 0))

    def rect(self, box, fill, outline=None, width=0):
        self._draw(box, (fill, outline), lambda d, B, P: d.rectangle(
            B(box), fill=fill, outline=outline, width=int(width * SS) if outline else 0))

    def ellipse(self, box, fill, outline=INK, width=2):
        self._draw(box, (fill, outline), lambda d, B, P: d.ellipse(
            B(box), fill=fill, outline=outline, width=int(width * SS) if outline else 0))

    def circle(self, cx, cy, r, fill, outline=INK, width=2):
        self.ellipse((cx - r, cy - r, cx + r, cy + r), fill, outline, width)

    def poly(self, pts, fill, outline=INK, width=2):
        def fn(d, B, P):
            flat = P(pts)
            if fill:
                d.polygon(flat, fill=fill)
            if outline:
                d.line(flat + [flat[0]], fill=outline, width=int(width * SS), joint="curve")
        self._draw(self._bb(pts), (fill, outline), fn)

    def line(self, pts, fill=INK, width=2):
        self._draw(self._bb(pts), (fill,), lambda d, B, P: d.line(
            P(pts), fill=fill, width=int(width * SS), joint="curve"))

    def arc(self, box, start, end, fill=INK, width=2):
        self._draw(box, (fill,), lambda d, B, P: d.arc(B(box), start, end, fill=fill, width=int(width * SS)))

    def pieslice(self, box, start, end, fill, outline=None, width=0):
        self._draw(box, (fill, outline), lambda d, B, P: d.pieslice(
            B(box), start, end, fill=fill, outline=outline, width=int(width * SS) if outline else 0))

    def text(self, cx, cy, s, size, fill=INK, stroke=WHITE, stroke_w=3, maxw=None):
        while True:
            f = font(size)
            l, t, r, b = self.d.textbbox((0, 0), s, font=f, stroke_width=int(stroke_w * SS))
            if maxw is None or (r - l) <= maxw * SS or size <= 8:
                break
            size -= 1
        x = cx * SS - (r - l) / 2 - l
        y = cy * SS - (b - t) / 2 - t
        self.d.text((x, y), s, font=f, fill=fill, stroke_width=int(stroke_w * SS),
                    stroke_fill=stroke)

    def paste(self, other, x, y):
        """Paste another finished picture (final pixels) with its alpha."""
        big = other.resize((other.width * SS, other.height * SS), Image.LANCZOS)
        self.img.alpha_composite(big, (int(x * SS), int(y * SS)))

    def done(self):
        return self.img.resize((self.w, self.h), Image.LANCZOS)


def label_ribbon(c, cx, cy, text, w, color=WHITE, size=14):
    """A small rounded label under a picture."""
    c.rrect((cx - w / 2, cy - 11, cx + w / 2, cy + 11), 10, color, INK, 2)
    c.text(cx, cy, text, size, INK, None, 0, maxw=w - 8)


def sparkle(c, cx, cy, r, fill=WHITE):
    pts = []
    import math
    for i in range(8):
        a = math.pi / 4 * i
        rr = r if i % 2 == 0 else r * 0.35
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    c.poly(pts, fill, None)


def star_points(cx, cy, r, inner=0.45, n=5, rot=-90):
    import math
    pts = []
    for i in range(n * 2):
        a = math.radians(rot + 180 / n * i)
        rr = r if i % 2 == 0 else r * inner
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    return pts


def heart_points(cx, cy, r):
    import math
    pts = []
    for i in range(48):
        t = 2 * math.pi * i / 48
        x = 16 * math.sin(t) ** 3
        y = 13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t)
        pts.append((cx + x * r / 17, cy - y * r / 17))
    return pts
