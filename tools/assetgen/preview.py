#!/usr/bin/python3
"""Composites scene files at a frame into a PNG, to judge layouts before the engine draws them.

  preview.py OUT.png FILE[@FRAME|@ANIM[:start]] [FILE...] [options]

Each FILE is a scene file (a name resolved like the game does, e.g. "CakeMakingApple.csb")
whose 960 x 640 root is placed so that file coordinates are screen coordinates. FRAME is a
frame number, ANIM a named animation (its end frame, or its first with ":start").
Options:
  --assets DIR            asset root (default: assets/ beside tools/)
  --sub NODE=FILE@FRAME   also apply FILE's timeline at FRAME to node NODE of the previous file
                          (as the game runs "MainGirl.csb" on "Girl"); may repeat
  --scene KIND            add the frame buttons and top strip of an activity scene, as the game
                          places them: selection, board, shopping, cake, cupcake, decoration, menu
  --boxes PATH,...        outline these nodes' bounding boxes (node paths of the last file)
  --all-boxes             outline every named node's box
  --show-hidden           draw hidden nodes too (faintly)

  preview.py --tour OUTDIR [--assets DIR]
writes one picture per screen and moment worth judging (hit boxes outlined) into OUTDIR.
"""
import os
import sys

if __name__ == "__main__":
    try:
        import PIL  # noqa: F401
    except ImportError:
        if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != "/usr/bin/python3":
            os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
        raise

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from PIL import Image, ImageDraw  # noqa: E402

import sg  # noqa: E402

W, H = sg.DESIGN_W, sg.DESIGN_H

SCENE_KINDS = {
    # kind: [(image, position, anchor)]
    "selection": [("misc/home.png", (40, 450)), ("misc/soundOn.png", (120, 450))],
    "board": [("misc/home.png", (40, 40)), ("misc/soundOn.png", (130, 40))],
    "shopping": [("misc/next.png", (920, 40)), ("misc/home.png", (760, 40)), ("misc/soundOn.png", (840, 40)),
                 "strip"],
    "cake": [("misc/next.png", (50, 45)), ("misc/home.png", (210, 45)), ("misc/soundOn.png", (130, 45)), "strip"],
    "cupcake": [("misc/next.png", (40, 320)), ("misc/home.png", (40, 480)), ("misc/soundOn.png", (40, 400)),
                "strip"],
    "decoration": [("misc/capture.png", (765, 550)), ("misc/home.png", (565, 40)), ("misc/soundOn.png", (665, 40)),
                   "strip"],
    "menu": [("misc/soundOn.png", (680, 40))],
}


class Renderer:
    def __init__(self, asset_root, show_hidden=False):
        self.root = asset_root
        self.canvas = Image.new("RGBA", (W, H), (30, 30, 40, 255))
        self.show_hidden = show_hidden
        self._images = {}

    def image(self, name):
        if name not in self._images:
            p = sg.resolve(self.root, name)
            self._images[name] = Image.open(p).convert("RGBA") if p else None
        return self._images[name]

    def draw_image(self, img, m, opacity):
        """Draw img whose content space (y up, origin bottom-left) maps to design space by m."""
        w, h = img.size
        # canvas pixel (X, Y) with Y down: design (X, H - Y); content = inverse(m) * design;
        # image pixel (u, v) = (cx, h - cy).
        a, b, c, d, tx, ty = m
        det = a * d - b * c
        if abs(det) < 1e-9:
            return
        ia, ib, ic, id_ = d / det, -b / det, -c / det, a / det
        itx, ity = -(ia * tx + ib * ty), -(ic * tx + id_ * ty)
        # u = ia*X + ib*(H-Y) + itx ; v = h - (ic*X + id*(H-Y) + ity)
        coeffs = (ia, -ib, ib * H + itx, -ic, id_, h - (id_ * H + ity))
        layer = img.transform((W, H), Image.AFFINE, coeffs, resample=Image.BILINEAR)
        if opacity < 1:
            alpha = layer.getchannel("A").point(lambda v: int(v * opacity))
            layer.putalpha(alpha)
        self.canvas.alpha_composite(layer)

    def draw_node(self, n, parent_m, parent_opacity, hidden=False):
        if not n.visible:
            if not self.show_hidden:
                return
            hidden = True
        m = sg.mul(parent_m, n.local_matrix())
        op = parent_opacity * (n.opacity / 255)
        kids = sorted(enumerate(n.children), key=lambda p: (p[1].z, p[0]))
        for _, k in [p for p in kids if p[1].z < 0]:
            self.draw_node(k, m, op, hidden)
        if n.type == "sprite" and n.image:
            img = self.image(n.image)
            if img is not None:
                if n.explicit_size and tuple(n.size) != img.size and n.size[0] and n.size[1]:
                    img = img.resize((max(1, int(n.size[0])), max(1, int(n.size[1]))))
                self.draw_image(img, m, op * (0.35 if hidden else 1))
        elif n.type == "particle":
            self.draw_particle(n, m, op)
        for _, k in [p for p in kids if p[1].z >= 0]:
            self.draw_node(k, m, op, hidden)

    def draw_particle(self, n, m, op):
        x, y = sg.apply(m, 0, 0)
        d = ImageDraw.Draw(self.canvas)
        for dx, dy in ((0, 0), (-14, 8), (12, 10), (6, -12)):
            X, Y = x + dx, H - (y + dy)
            d.ellipse((X - 5, Y - 5, X + 5, Y + 5), fill=(255, 240, 150, int(200 * op)))

    def draw_scene(self, scene):
        self.draw_node(scene.root, (1, 0, 0, 1, 0, 0), 1.0)

    def outline(self, box, color=(255, 40, 40, 255), label=None):
        d = ImageDraw.Draw(self.canvas)
        x0, y0, x1, y1 = box
        d.rectangle((x0, H - y1, x1, H - y0), outline=color, width=2)
        if label:
            d.text((x0 + 3, H - y1 + 2), label, fill=color)


def default_assets():
    return os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")


def parse_entry(entry):
    name, _, at = entry.partition("@")
    return name, at


def frame_of(scene, at):
    if not at:
        return 0
    if at.lstrip("-").isdigit():
        return int(at)
    anim, _, which = at.partition(":")
    r = scene.anim_range(anim)
    if r is None:
        raise SystemExit(f"preview: {scene.name} has no animation {anim}")
    return r[0] if which == "start" else r[1]


# name: the arguments of one preview, as on the command line
TOUR = {
    "01_loading_2s": ["loadingSc.csb@60"],
    "02_menu": ["MainMenu.csb@40", "--sub", "Girl=MainGirl.csb@MainAni:start", "--scene", "menu",
                "--boxes", "Playbtn,RateUs,MoreFun"],
    "03_exit_open": ["MainMenu.csb", "Armatures/black.csb", "exitMenu.csb@exitIn", "--boxes", "text/yes,text/no"],
    "04_flavours": ["selectioncake.csb@CakeButtonAni:start", "--scene", "selection",
                    "--boxes", "cake0,cake1,cake2,cake3,cake4"],
    "05_board": ["selection.csb@ButtonCome", "--scene", "board", "--boxes", "Board1,Board2,Board3,Board4"],
    "06_shop": ["Shopping.csb@0", "--sub", "Troylee=ShoppingTrolee.csb@0", "--scene", "shopping",
                "--boxes", "Troylee,dummyCoin," + ",".join(f"item{i}" for i in range(18))],
    "07_shop_paid": ["Shopping.csb@CoinMoveOnTable", "--sub", "Troylee=ShoppingTrolee.csb@itemDrop17",
                     "--scene", "shopping"],
    "08_cake_start": ["CakeMaking.csb", "CakeMakingStrawbary.csb@itemAni0:start", "--scene", "cake",
                      "--boxes", "dummybowal,item9," + ",".join(f"item{i}" for i in range(9))],
    "09_cake_mixed": ["CakeMaking.csb", "CakeMakingCholcate.csb@MixtureComing", "--scene", "cake"],
    "10_cake_baked": ["CakeMaking.csb", "CakeMakingPaneApply.csb@OvenRun", "--scene", "cake"],
    "11_cupcake_start": ["CupcakejuiceMaking.csb", "--sub", "CupCakeBg=CupcakeMaking.csb@0",
                         "--sub", "juiceBg=CupJuiceMaking.csb@0", "--scene", "cupcake",
                         "--boxes", "CupCakeBg/dummybowal,CupCakeBg/item7,"
                         + ",".join(f"CupCakeBg/item{i}" for i in range(7))],
    "12_juice_start": ["CupcakejuiceMaking.csb", "--sub", "CupCakeBg=CupcakeMaking.csb@RemoveOven",
                       "--sub", "juiceBg=CupJuiceMaking.csb@itemComing", "--scene", "cupcake",
                       "--boxes", "juiceBg/jugdummy,juiceBg/item0,juiceBg/item1,juiceBg/item2,juiceBg/item3"],
    "13_juice_done": ["CupcakejuiceMaking.csb", "--sub", "CupCakeBg=CupcakeMaking.csb@RemoveOven",
                      "--sub", "juiceBg=CupJuiceMaking.csb@JuiceDropinGlass", "--scene", "cupcake"],
    "14_deco_start": ["CakeDecoration.csb", "CakeDecorationSele1.csb@itemAni0:start", "--scene", "decoration",
                      "--boxes", "dummy0,btn0,btn1,btn2,btn3,btn4"],
    "15_deco_grid": ["CakeDecoration.csb", "CakeDecorationSele3.csb@GridCome", "--scene", "decoration",
                     "--boxes", "DecoGrid/1,DecoGrid/2,DecoGrid/3,DecoGrid/4,tickbutton", "--show-hidden"],
    "16_deco_done": ["CakeDecoration.csb", "CakeDecorationSele5.csb@GridOut", "gameDone.csb",
                     "--scene", "decoration", "--boxes", "reply,home1"],
    "17_level_up": ["levelUpMenu_0.csb@TextAni"],
}


def tour(out_dir, asset_root):
    os.makedirs(out_dir, exist_ok=True)
    for name, args in TOUR.items():
        main(["preview.py", os.path.join(out_dir, name + ".png")] + args + ["--assets", asset_root])
    print(f"preview: wrote {len(TOUR)} pictures to {out_dir}")
    return 0


def main(argv):
    args = argv[1:]
    if args and args[0] == "--tour":
        root = args[args.index("--assets") + 1] if "--assets" in args else default_assets()
        return tour(args[1], root)
    if len(args) < 2:
        print(__doc__)
        return 2
    out = args.pop(0)
    asset_root = default_assets()
    files, subs, boxes, kind, all_boxes, show_hidden = [], {}, [], None, False, False
    while args:
        a = args.pop(0)
        if a == "--assets":
            asset_root = args.pop(0)
        elif a == "--sub":
            node_path, entry = args.pop(0).split("=", 1)
            subs.setdefault(len(files) - 1, []).append((node_path, entry))
        elif a == "--scene":
            kind = args.pop(0)
        elif a == "--boxes":
            boxes += args.pop(0).split(",")
        elif a == "--all-boxes":
            all_boxes = True
        elif a == "--show-hidden":
            show_hidden = True
        else:
            files.append(a)
    r = Renderer(asset_root, show_hidden)
    scenes = []
    for i, entry in enumerate(files):
        name, at = parse_entry(entry)
        s = sg.LoadedScene(asset_root, name)
        s.apply_frame(frame_of(s, at))
        for node_path, sub in subs.get(i, []):
            sname, sat = parse_entry(sub)
            t = sg.LoadedScene(asset_root, sname)
            target = s.root.find(node_path)
            if target is None:
                raise SystemExit(f"preview: {name} has no node {node_path}")
            s.apply_frame(frame_of(t, sat), target=target, timeline=t.timeline)
        r.draw_scene(s)
        scenes.append(s)
    if kind:
        for entry in SCENE_KINDS[kind]:
            if entry == "strip":
                img = r.image("misc/black11.png")
                r.draw_image(img, (1, 0, 0, 1, 0, H - img.size[1]), 1.0)
            else:
                img_name, (x, y) = entry
                img = r.image(img_name)
                w, h = img.size
                r.draw_image(img, (1, 0, 0, 1, x - w / 2, y - h / 2), 1.0)
                r.outline((x - w / 2, y - h / 2, x + w / 2, y + h / 2), (40, 40, 255, 255))
    last = scenes[-1]

    def walk(n, prefix):
        for ch in n.children:
            p = prefix + ch.name
            yield p
            yield from walk(ch, p + "/")
    if all_boxes:
        boxes += list(walk(last.root, ""))
    for p in boxes:
        b = sg.world_box(last.root, p)
        if b is not None:
            r.outline(b, label=p.split("/")[-1])
    r.canvas.convert("RGB").save(out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
