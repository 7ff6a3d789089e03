"""Scene files: building them, and evaluating their geometry at a frame.

Building: small helpers that return the plain dicts of the scene-file JSON
(docs/scene-format.md), and a Timeline that collects named animations and
keyed tracks.  Evaluation: the node tree with a timeline applied at a frame,
world transforms and bounding boxes, used by the layout checks and the preview.
"""
import json
import math
import os

DESIGN_W, DESIGN_H = 960, 640


# ---------------------------------------------------------------- building

def _common(d, pos=None, anchor=None, size=None, scale=None, rotation=None,
            opacity=None, visible=None, z=None, children=None):
    if pos is not None:
        d["position"] = [round(pos[0], 2), round(pos[1], 2)]
    if anchor is not None:
        d["anchor"] = list(anchor)
    if size is not None:
        d["size"] = list(size)
    if scale is not None:
        d["scale"] = scale if isinstance(scale, (int, float)) else list(scale)
    if rotation is not None:
        d["rotation"] = rotation
    if opacity is not None:
        d["opacity"] = opacity
    if visible is not None:
        d["visible"] = visible
    if z is not None:
        d["z"] = z
    if children:
        d["children"] = list(children)
    return d


def node(name, **kw):
    return _common({"name": name}, **kw)


def sprite(name, image, pos=(0, 0), **kw):
    return _common({"name": name, "type": "sprite", "image": image}, pos=pos, **kw)


def particle(name, file, pos=(0, 0), **kw):
    return _common({"name": name, "type": "particle", "file": file}, pos=pos, **kw)


class Timeline:
    """Named frame ranges plus keyed tracks, addressed by node path."""

    def __init__(self, fps=30):
        self.fps = fps
        self.animations = []
        self.tracks = {}   # (path, property) -> {frame: (value, ease)}
        self.cursor = 0    # next free frame, for laying out animations in story order

    def anim(self, name, length, gap=5):
        """Append an animation of `length` frames after the last one; returns (start, end)."""
        start = self.cursor
        end = start + length
        self.animations.append({"name": name, "start": start, "end": end})
        self.cursor = end + gap
        return start, end

    def anim_at(self, name, start, end):
        self.animations.append({"name": name, "start": start, "end": end})
        self.cursor = max(self.cursor, end + 5)
        return start, end

    def key(self, path, prop, frame, value, ease=None):
        if isinstance(value, tuple):
            value = list(value)
        if isinstance(value, list):
            value = [round(v, 2) for v in value]
        elif isinstance(value, float):
            value = round(value, 3)
        self.tracks.setdefault((path, prop), {})[int(frame)] = (value, ease)

    def keys(self, path, prop, pairs, ease=None):
        for frame, value in pairs:
            self.key(path, prop, frame, value, ease)

    def pulse(self, path, start, end, low=1.0, high=1.12, period=15, prop="scale"):
        """A soft repeating pulse between low and high within [start, end]."""
        f = start
        up = True
        self.key(path, prop, start, low, "sineInOut")
        while f + period // 2 <= end:
            f += period // 2
            self.key(path, prop, f, high if up else low, "sineInOut")
            up = not up
        if not up:
            self.key(path, prop, end, low)

    def to_json(self):
        tracks = []
        for (path, prop), frames in self.tracks.items():
            keys = []
            for frame in sorted(frames):
                value, ease = frames[frame]
                k = {"frame": frame, "value": value}
                if ease:
                    k["ease"] = ease
                keys.append(k)
            tracks.append({"node": path, "property": prop, "keys": keys})
        duration = max([a["end"] for a in self.animations] + [0])
        return {"fps": self.fps, "duration": duration, "animations": self.animations,
                "tracks": tracks}


def scene(name, children, timeline=None, size=(DESIGN_W, DESIGN_H)):
    doc = {"root": {"name": name, "size": list(size), "children": list(children)}}
    doc["timeline"] = (timeline or Timeline()).to_json()
    return doc


def write_scene(path, doc):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(doc, f, indent=1, ensure_ascii=False)
        f.write("\n")


# ---------------------------------------------------------------- evaluation

SEARCH_PATHS = ["Armatures", "misc", "scenes", "sounds", "starsPop", "promotion"]


def resolve(root, name):
    """The game's resolution order: each search path, then the asset root."""
    if os.path.isabs(name):
        return name if os.path.isfile(name) else None
    for sp in SEARCH_PATHS:
        p = os.path.join(root, sp, name)
        if os.path.isfile(p):
            return p
    p = os.path.join(root, name)
    return p if os.path.isfile(p) else None


def _ease(name, t):
    if name in (None, "linear"):
        return t
    if name == "quadIn":
        return t * t
    if name == "quadOut":
        return t * (2 - t)
    if name == "quadInOut":
        return 2 * t * t if t < 0.5 else -1 + (4 - 2 * t) * t
    if name == "cubicIn":
        return t ** 3
    if name == "cubicOut":
        return (t - 1) ** 3 + 1
    if name == "cubicInOut":
        return 4 * t ** 3 if t < 0.5 else (t - 1) * (2 * t - 2) ** 2 + 1
    if name == "sineInOut":
        return -(math.cos(math.pi * t) - 1) / 2
    if name == "backOut":
        c1 = 1.70158
        return 1 + (c1 + 1) * (t - 1) ** 3 + c1 * (t - 1) ** 2
    if name == "bounceOut":
        n, d = 7.5625, 2.75
        if t < 1 / d:
            return n * t * t
        if t < 2 / d:
            t -= 1.5 / d
            return n * t * t + 0.75
        if t < 2.5 / d:
            t -= 2.25 / d
            return n * t * t + 0.9375
        t -= 2.625 / d
        return n * t * t + 0.984375
    return t


def track_value(track, frame):
    keys = track["keys"]
    if not keys:
        return None
    if frame <= keys[0]["frame"]:
        return keys[0]["value"]
    for a, b in zip(keys, keys[1:]):
        if a["frame"] <= frame < b["frame"]:
            if track["property"] in ("visible", "image"):
                return a["value"]
            t = (frame - a["frame"]) / (b["frame"] - a["frame"])
            t = _ease(a.get("ease"), t)
            va, vb = a["value"], b["value"]
            if isinstance(va, list) or isinstance(vb, list):
                va = va if isinstance(va, list) else [va, va]
                vb = vb if isinstance(vb, list) else [vb, vb]
                return [x + (y - x) * t for x, y in zip(va, vb)]
            return va + (vb - va) * t
    return keys[-1]["value"]


class Node:
    def __init__(self, d, asset_root, is_root=False):
        self.name = d.get("name", "")
        self.type = d.get("type", "node")
        self.image = d.get("image")
        self.file = d.get("file")
        self.position = list(d.get("position", [0, 0]))
        sprite_like = self.type in ("sprite", "particle")
        self.anchor = list(d.get("anchor", [0.5, 0.5] if sprite_like else [0, 0]))
        default_size = [DESIGN_W, DESIGN_H] if is_root else [0, 0]
        self.asset_root = asset_root
        self.explicit_size = "size" in d
        self.size = list(d.get("size", default_size))
        if self.type == "sprite" and not self.explicit_size:
            self.size = list(image_size(asset_root, self.image))
        s = d.get("scale", 1)
        self.scale = list(s) if isinstance(s, list) else [s, s]
        self.rotation = d.get("rotation", 0)
        self.opacity = d.get("opacity", 255)
        self.visible = d.get("visible", True)
        self.z = d.get("z", 0)
        self.children = [Node(c, asset_root) for c in d.get("children", [])]

    def child(self, name):
        for c in self.children:
            if c.name == name:
                return c
        return None

    def find(self, path):
        n = self
        if path == "":
            return n
        for part in path.split("/"):
            n = n.child(part)
            if n is None:
                return None
        return n

    def set_prop(self, prop, value):
        if prop == "position":
            self.position = list(value)
        elif prop == "scale":
            self.scale = list(value) if isinstance(value, list) else [value, value]
        elif prop == "rotation":
            self.rotation = value
        elif prop == "opacity":
            self.opacity = value
        elif prop == "visible":
            self.visible = value
        elif prop == "image":
            self.image = value
            if not self.explicit_size:
                self.size = list(image_size(self.asset_root, value))

    def local_matrix(self):
        """Affine (a, b, c, d, tx, ty): parent = M * local, y up."""
        r = math.radians(-self.rotation)  # clockwise degrees
        cs, sn = math.cos(r), math.sin(r)
        sx, sy = self.scale
        ax, ay = self.anchor[0] * self.size[0], self.anchor[1] * self.size[1]
        a, b = cs * sx, -sn * sy
        c, d = sn * sx, cs * sy
        tx = self.position[0] - (a * ax + b * ay)
        ty = self.position[1] - (c * ax + d * ay)
        return (a, b, c, d, tx, ty)


_SIZE_CACHE = {}


def image_size(asset_root, name):
    if not name:
        return (0, 0)
    path = resolve(asset_root, name)
    if path is None:
        return (0, 0)
    if path not in _SIZE_CACHE:
        from PIL import Image
        with Image.open(path) as im:
            _SIZE_CACHE[path] = im.size
    return _SIZE_CACHE[path]


def mul(m, n):
    a, b, c, d, tx, ty = m
    e, f, g, h, ux, uy = n
    return (a * e + b * g, a * f + b * h, c * e + d * g, c * f + d * h,
            a * ux + b * uy + tx, c * ux + d * uy + ty)


def apply(m, x, y):
    a, b, c, d, tx, ty = m
    return (a * x + b * y + tx, c * x + d * y + ty)


def box_of(m, w, h):
    pts = [apply(m, x, y) for x, y in ((0, 0), (w, 0), (0, h), (w, h))]
    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    return (min(xs), min(ys), max(xs), max(ys))


class LoadedScene:
    def __init__(self, asset_root, name):
        path = resolve(asset_root, name)
        if path is None:
            raise FileNotFoundError(name)
        with open(path, encoding="utf-8") as f:
            self.doc = json.load(f)
        self.name = name
        self.asset_root = asset_root
        self.root = Node(self.doc["root"], asset_root, is_root=True)
        self.timeline = self.doc.get("timeline", {})

    def anim_range(self, name):
        for a in self.timeline.get("animations", []):
            if a["name"] == name:
                return a["start"], a["end"]
        return None

    def apply_frame(self, frame, target=None, timeline=None):
        """Apply every track of a timeline (this file's by default) at a frame."""
        target = target or self.root
        for tr in (timeline or self.timeline).get("tracks", []):
            n = target.find(tr["node"])
            if n is not None:
                v = track_value(tr, frame)
                if v is not None:
                    n.set_prop(tr["property"], v)


def world_matrix(root, path, base=(1, 0, 0, 1, 0, 0)):
    """Matrix mapping the content space of the node at `path` to the root's parent space."""
    m = mul(base, root.local_matrix())
    n = root
    if path:
        for part in path.split("/"):
            n = n.child(part)
            if n is None:
                return None, None
            m = mul(m, n.local_matrix())
    return m, n


def world_box(root, path, base=(1, 0, 0, 1, 0, 0)):
    m, n = world_matrix(root, path, base)
    if n is None:
        return None
    return box_of(m, n.size[0], n.size[1])


def parent_box(root, path, base=(1, 0, 0, 1, 0, 0)):
    """The game's bounding box: the content rect in the parent's space, mapped to screen.

    For nodes whose parents are unrotated this equals world_box; kept separate so that
    checks say what the game tests."""
    return world_box(root, path, base)


def place_centered(node_root):
    """The transform of a 960x640 root added at (480, 320) with anchor (0.5, 0.5)."""
    node_root.position = [480, 320]
    node_root.anchor = [0.5, 0.5]


def overlaps(a, b):
    return a[0] <= b[2] and b[0] <= a[2] and a[1] <= b[3] and b[1] <= a[3]


def contains(box, x, y):
    return box[0] <= x <= box[2] and box[1] <= y <= box[3]
