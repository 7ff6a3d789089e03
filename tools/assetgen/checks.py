"""Layout rules of the pack, checked on the generated files.

A child must be able to play every activity to its end with a finger: targets on
screen, below the top strip and clear of the frame buttons; drags that never touch
the strip; the exit panel's buttons and the topping grid out of reach when the
game expects them to be; nodes hidden in the file where the game shows them itself.
"""
import sg

STRIP = (0, 584, 960, 640)          # "black11.png" hanging from the top-left corner
SCREEN = (0, 0, 960, 640)
BUTTON = 32                         # frame buttons are 64 x 64, centred on their positions

# Frame buttons placed by code: (home, next, sound, camera), per background file.
BUTTONS = {
    "selectioncake.csb": [(40, 450), (120, 450)],
    "selection.csb": [(40, 40), (130, 40)],
    "Shopping.csb": [(920, 40), (760, 40), (840, 40)],
    "CakeMaking.csb": [(50, 45), (210, 45), (130, 45)],
    "CupcakejuiceMaking.csb": [(40, 320), (40, 480), (40, 400)],
    "CakeDecoration.csb": [(565, 40), (665, 40), (765, 550)],
    "MainMenu.csb": [(680, 40)],
}


class Checker:
    def __init__(self, root):
        self.root = root
        self.problems = []

    def fail(self, msg):
        self.problems.append(msg)

    def load(self, name, frame=None, anim_end=None, anim_start=None):
        s = sg.LoadedScene(self.root, name)
        if anim_end:
            frame = s.anim_range(anim_end)[1]
        if anim_start:
            frame = s.anim_range(anim_start)[0]
        if frame is not None:
            s.apply_frame(frame)
        return s

    def box(self, scene, path):
        b = sg.world_box(scene.root, path)
        if b is None:
            self.fail(f"{scene.name}: no node {path}")
            return (0, 0, 0, 0)
        return b

    def on_screen(self, scene, path, below_strip=True):
        b = self.box(scene, path)
        limit = STRIP[1] if below_strip else SCREEN[3]
        if b[0] < 0 or b[1] < 0 or b[2] > 960 or b[3] > limit:
            self.fail(f"{scene.name}: {path} at {fmt(b)} is not fully on screen below the strip")
        self.clear_of_buttons(scene, path, b)
        return b

    def clear_of_buttons(self, scene, path, b):
        for bx, by in BUTTONS.get(self.host(scene.name), []):
            bb = (bx - BUTTON, by - BUTTON, bx + BUTTON, by + BUTTON)
            if sg.overlaps(b, bb):
                self.fail(f"{scene.name}: {path} at {fmt(b)} overlaps the frame button at ({bx}, {by})")

    def host(self, name):
        if name.startswith("CakeMaking") and name != "CakeMakingGirl.csb":
            return "CakeMaking.csb"
        if name.startswith("CakeDecorationSele"):
            return "CakeDecoration.csb"
        if name in ("CupcakeMaking.csb", "CupJuiceMaking.csb"):
            return "CupcakejuiceMaking.csb"
        return name

    def out_of_reach(self, scene, path, what):
        b = self.box(scene, path)
        if sg.overlaps(b, SCREEN):
            self.fail(f"{scene.name}: {path} at {fmt(b)} is within reach {what}")

    def hidden(self, scene, path):
        n = scene.root.find(path)
        if n is None:
            self.fail(f"{scene.name}: no node {path}")
        elif n.visible:
            self.fail(f"{scene.name}: {path} must be hidden in the file")

    def draggable(self, scene, item, target, use_point=False):
        """An item can be picked up anywhere and carried onto its target without touching the strip."""
        b = self.on_screen(scene, item)
        half = (b[3] - b[1]) / 2
        # grabbed at its top edge, the item's centre jumps there: its top must stay below the strip
        if b[3] + half >= STRIP[1]:
            self.fail(f"{scene.name}: {item} grabbed at its top edge would touch the top strip")
        t = self.on_screen(scene, target)
        if use_point:
            return
        if sg.overlaps(b, t):
            self.fail(f"{scene.name}: {item} already overlaps its target {target} at home")


def keyed(scene, path, props):
    """The properties of `path` that the file's timeline keys."""
    return sorted({t["property"] for t in scene.timeline.get("tracks", [])
                   if t["node"] == path and t["property"] in props})


def untouched(c, scene, paths, props=("position", "visible")):
    """Nodes the game moves, shows or hides itself: a track on them would undo the game's change."""
    for p in paths:
        k = keyed(scene, p, props)
        if k:
            c.fail(f"{scene.name}: the game sets {', '.join(k)} of {p} itself; the timeline must not key it")


def fmt(b):
    return "(" + ", ".join(f"{v:.0f}" for v in b) + ")"


def run(root):
    c = Checker(root)

    # exit dialog: out of reach closed, inside the visible panel open
    for frame_kind in ("start", "exitOut"):
        s = c.load("exitMenu.csb", frame=0) if frame_kind == "start" else c.load("exitMenu.csb", anim_end="exitOut")
        for b in ("text/yes", "text/no"):
            c.out_of_reach(s, b, f"(exit panel closed, {frame_kind})")
    s = c.load("exitMenu.csb", anim_end="exitIn")
    panel = c.box(s, "text/board")
    for b in ("text/yes", "text/no"):
        bb = c.box(s, b)
        if not (sg.overlaps(bb, SCREEN) and panel[0] <= bb[0] and bb[2] <= panel[2]
                and panel[1] <= bb[1] and bb[3] <= panel[3]):
            c.fail(f"exitMenu.csb: {b} is not inside the visible panel after exitIn")

    # main menu
    s = c.load("MainMenu.csb", frame=0)
    for n in ("Playbtn", "RateUs", "MoreFun"):
        c.on_screen(s, n)
    if sg.overlaps(c.box(s, "Playbtn"), c.box(s, "RateUs")) or sg.overlaps(c.box(s, "Playbtn"), c.box(s, "MoreFun")):
        c.fail("MainMenu.csb: the play button overlaps another target")

    # flavour selection
    s = c.load("selectioncake.csb", frame=0)
    for i in range(5):
        c.on_screen(s, f"cake{i}")
        c.hidden(s, f"cake{i}/tick")
        untouched(c, s, [f"cake{i}/tick"], ("visible",))
    # every cake a tap can choose is tested in turn: two overlapping cakes would both be chosen
    s = c.load("selectioncake.csb", anim_start="CakeButtonAni")
    for f in range(*s.anim_range("CakeButtonAni")):
        s.apply_frame(f)
        for i in range(4):
            if sg.overlaps(c.box(s, f"cake{i}"), c.box(s, f"cake{i + 1}")):
                c.fail(f"selectioncake.csb: cake{i} and cake{i + 1} overlap at frame {f}")
                break

    # activity board: the boards come in with "ButtonCome" and stay reachable
    s = c.load("selection.csb", anim_end="ButtonCome")
    for n in range(1, 5):
        c.on_screen(s, f"Board{n}")

    # shopping
    s = c.load("Shopping.csb", frame=0)
    c.hidden(s, "StarShine")
    if sg.world_box(s.root, "StarShine") and s.root.find("StarShine").position != s.root.find("item0").position:
        c.fail("Shopping.csb: StarShine must sit on item0")
    for i in range(18):
        c.draggable(s, f"item{i}", "Troylee", use_point=True)
    c.on_screen(s, "dummyCoin")
    untouched(c, s, [f"item{i}" for i in range(18)] + ["StarShine", "HandPointer"])
    untouched(c, s, [f"item{i}/tray" for i in (3, 4, 6, 7, 8)], ("visible",))
    # the game holds the trolley's player at frame 0 until the first good is bought
    c.load("ShoppingTrolee.csb").apply_frame(0, target=s.root.find("Troylee"))
    for i in range(18):
        n = s.root.find(f"Troylee/goods{i}")
        if n is not None and n.visible:
            c.fail(f"ShoppingTrolee.csb: goods{i} is in the trolley before anything is bought")
    for i in (3, 4, 6, 7, 8):
        if s.root.find(f"item{i}/tray") is None:
            c.fail(f"Shopping.csb: item{i} has no tray")

    # cake making, every flavour
    for word in ("Strawbary", "PaneApply", "Apple", "Cholcate", "Vanila"):
        s = c.load(f"CakeMaking{word}.csb", frame=0)
        for i in range(9):
            c.draggable(s, f"item{i}", "dummybowal")
        untouched(c, s, [f"item{i}" for i in range(10)])
        c.on_screen(s, "item9")
        p8 = s.root.find("item8").position
        if abs(p8[0] - 95.91) > 0.01 or abs(p8[1] - 187.88) > 0.01:
            c.fail(f"CakeMaking{word}.csb: item8 should stand where it returns to (95.91, 187.88)")

    # cupcake and juice
    s = c.load("CupcakejuiceMaking.csb", frame=0)
    for i in range(7):
        c.draggable(s, f"CupCakeBg/item{i}", "CupCakeBg/dummybowal")
    c.on_screen(s, "CupCakeBg/item7")
    untouched(c, c.load("CupcakeMaking.csb"), [f"item{i}" for i in range(8)])
    untouched(c, c.load("CupJuiceMaking.csb"), [f"item{i}" for i in range(4)])
    juice = sg.LoadedScene(root, "CupcakejuiceMaking.csb")
    jt = sg.LoadedScene(root, "CupJuiceMaking.csb")
    area = juice.root.find("juiceBg")
    jt_range = jt.anim_range("itemComing")
    juice.apply_frame(jt_range[1], target=area, timeline=jt.timeline)
    for j in range(3):
        c.draggable(juice, f"juiceBg/item{j}", "juiceBg/jugdummy")
    c.on_screen(juice, "juiceBg/item3")

    # decoration, every flavour
    for v in range(1, 6):
        name = f"CakeDecorationSele{v}.csb"
        s = c.load(name, frame=0)
        for k in range(4):
            c.draggable(s, f"btn{k}", "dummy0")
        c.on_screen(s, "btn4")
        c.hidden(s, "tickbutton")
        c.hidden(s, "Applyitem4")
        untouched(c, s, [f"btn{k}" for k in range(5)] + ["tickbutton", "Applyitem4"])
        untouched(c, s, ["Applyitem4"], ("image",))
        for j in range(1, 5):
            c.out_of_reach(s, f"DecoGrid/{j}", "before GridCome")
        s = c.load(name, anim_end="itemEmpty4")
        for j in range(1, 5):
            c.out_of_reach(s, f"DecoGrid/{j}", "before GridCome")
        s = c.load(name, anim_end="GridCome")
        for j in range(1, 5):
            c.on_screen(s, f"DecoGrid/{j}")
        c.on_screen(s, "tickbutton")
        s = c.load(name, anim_end="GridOut")
        for j in range(1, 5):
            c.out_of_reach(s, f"DecoGrid/{j}", "after GridOut")
    s = c.load("gameDone.csb", frame=0)
    s.name = "CakeDecoration.csb"
    for n in ("reply", "home1"):
        c.on_screen(s, n)
    # the panel frames the child's own cake: none of its pictures may cover it
    cake = c.box(c.load("CakeDecorationSele1.csb", frame=0), "dummy0")
    for n in s.root.children:
        if sg.overlaps(c.box(s, n.name), cake):
            c.fail(f"gameDone.csb: {n.name} covers the decorated cake")
    return c.problems
