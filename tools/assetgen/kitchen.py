"""Cake making (five flavour files) and cupcake and juice making.

The game plays the animations of one mixing file in story order (hint, pick up,
drop, the next hint...), and each animation's frames show the whole table at
that point of the story: items already used stay gone, the batter keeps its
level.  Item positions are never keyed, because the game moves the items itself.
"""
import art
import backgrounds
import girl
import pics
import sg
from activities import FLAVOURS
from art import INK, WHITE, PINK, ROSE, BUTTER, MINT, SKY, LAVENDER, CREAM
from front import bg_sprite
from sg import node, sprite

ITEM_W, ITEM_H = 96, 112


def common_images(pack):
    return {
        "glow": pack.image("art/common/glow.png", pics.glow(140)),
        "pour": pack.image("art/kitchen/pour.png", pics.stream(30, 120, WHITE)),
        "steam": pack.image("art/kitchen/steam.png", pics.steam()),
        "knob": pack.image("art/kitchen/knob.png", pics.knob()),
        "door": pack.image("art/kitchen/oven_door.png", pics.oven_door()),
        "light": pack.image("art/kitchen/oven_heat.png", pics.oven_heat()),
        "lamp": pack.image("art/kitchen/oven_lamp.png", pics.lamp()),
        "batter": pack.image("art/kitchen/batter_cream.png", pics.batter(190, 40, CREAM)),
    }


def item_sprite(name, img, pos, glow_img):
    return sprite(name, img, pos, children=[
        sprite("glow", glow_img, (ITEM_W / 2, ITEM_H / 2), z=-1, opacity=0),
    ])


def hint(tl, path, s, e, high=1.1):
    """The looping hint: the item swells and its glow breathes."""
    tl.key(f"{path}/glow", "opacity", s - 1, 0)
    tl.keys(f"{path}/glow", "opacity", [(s, 90), (s + 15, 240), (e, 90)], "sineInOut")
    tl.key(f"{path}/glow", "opacity", e + 1, 0)
    tl.keys(path, "scale", [(s, 1.0), (s + 15, high), (e, 1.0)], "sineInOut")


def pick_up(tl, path, s, e):
    tl.keys(path, "scale", [(s, 1.0), (e, 1.12)], "backOut")


def drop_out(tl, path, s, e):
    """The used item shrinks and fades where the finger left it."""
    tl.keys(path, "opacity", [(s, 255), (s + 12, 255), (e, 0)], "quadIn")
    tl.keys(path, "scale", [(s, 1.12), (e, 0.45)], "quadIn")


def oven_node(pack, name, pos, col, label, inside_img, cake_img):
    im = common_images(pack)
    body = pack.image(f"art/kitchen/oven_{label}.png", pics.oven(220, 210, col, "Oven"))
    return sprite(name, body, pos, children=[
        sprite("glow", im["glow"], (110, 105), scale=2.0, z=-1, opacity=0),
        # the glow in the door's window while it bakes: over the closed door
        sprite("light", im["light"], (110, 93), z=5, opacity=0),
        sprite("lamp", im["lamp"], (108, 180), z=5, opacity=0),
        sprite("tin", inside_img, (110, 62), z=2, opacity=0, scale=0.8),
        sprite("cake", cake_img, (110, 72), z=3, opacity=0),
        sprite("door", im["door"], (22, 85), anchor=[0, 0.5], z=4),
        sprite("knob", im["knob"], (40, 180), z=5),
        sprite("steam", im["steam"], (150, 230), z=6, opacity=0),
    ])


def oven_story(tl, oven, start_name_ani, s_ani=None):
    """itemAni (hint), DoorOpen, OvenButtonAni, OvenRun on one oven; returns OvenRun's range."""
    s, e = tl.anim(start_name_ani, 30)
    tl.key(f"{oven}/glow", "opacity", s - 1, 0)
    tl.keys(f"{oven}/glow", "opacity", [(s, 60), (s + 15, 200), (e, 60)], "sineInOut")
    tl.key(f"{oven}/glow", "opacity", e + 1, 0)
    tl.keys(oven, "scale", [(s, 1.0), (s + 15, 1.05), (e, 1.0)], "sineInOut")
    s, e = tl.anim("DoorOpen", 24)
    tl.keys(f"{oven}/door", "scale", [(0, [1, 1]), (s, [1, 1])], "backOut")
    tl.key(f"{oven}/door", "scale", s + 14, [0.12, 1])
    tl.keys(f"{oven}/tin", "opacity", [(0, 0), (s + 8, 0), (e, 255)])
    s, e = tl.anim("OvenButtonAni", 30)
    tl.keys(f"{oven}/knob", "scale", [(0, 1.0), (s, 1.0), (s + 15, 1.4), (e, 1.0)], "sineInOut")
    tl.key(f"{oven}/glow", "opacity", s - 1, 0)
    tl.keys(f"{oven}/glow", "opacity", [(s, 40), (s + 15, 160), (e, 40)], "sineInOut")
    tl.key(f"{oven}/glow", "opacity", e + 1, 0)
    s, e = tl.anim("OvenRun", 120)
    tl.keys(f"{oven}/door", "scale", [(s, [0.12, 1])], "cubicOut")
    tl.keys(f"{oven}/door", "scale", [(s + 10, [1, 1]), (s + 100, [1, 1])], "backOut")
    tl.key(f"{oven}/door", "scale", s + 112, [0.12, 1])
    tl.keys(f"{oven}/knob", "rotation", [(0, 0), (s + 10, 0), (s + 95, 720)], "cubicInOut")
    # baking: the window glows warm, the lamp blinks, the oven's halo breathes
    tl.key(f"{oven}/light", "opacity", 0, 0)
    tl.key(f"{oven}/lamp", "opacity", 0, 0)
    tl.key(f"{oven}/glow", "opacity", s - 1, 0)
    f = s + 10
    while f + 20 <= s + 95:
        tl.key(f"{oven}/light", "opacity", f, 150, "sineInOut")
        tl.key(f"{oven}/light", "opacity", f + 10, 255, "sineInOut")
        tl.key(f"{oven}/glow", "opacity", f, 90, "sineInOut")
        tl.key(f"{oven}/glow", "opacity", f + 10, 220, "sineInOut")
        tl.keys(f"{oven}/lamp", "opacity", [(f, 255), (f + 10, 60)])
        f += 20
    tl.key(f"{oven}/light", "opacity", s + 100, 0)
    tl.key(f"{oven}/lamp", "opacity", s + 100, 0)
    tl.key(f"{oven}/glow", "opacity", s + 100, 0)
    tl.keys(f"{oven}/tin", "opacity", [(s + 99, 255), (s + 100, 0)])
    tl.keys(f"{oven}/cake", "opacity", [(0, 0), (s + 99, 0), (s + 100, 255)])
    tl.keys(f"{oven}/cake", "scale", [(0, 0.6), (s + 100, 0.6), (e, 1.0)], "backOut")
    tl.keys(f"{oven}/steam", "opacity", [(0, 0), (s + 100, 0), (s + 108, 255), (e, 160)])
    tl.keys(f"{oven}/steam", "position", [(s + 100, [150, 215]), (e, [150, 250])])
    return s, e


def mixing_story(tl, item_count, pour_items, levels, mixture_after, mixture_name, batter_img_flavour,
                 items_path="", bowl_at=(420, 150)):
    """Hint, pick up and drop for each item; the pour stream; the batter rising in the bowl."""
    p = items_path
    b = "bowlGroup/"
    tl.keys(f"{b}batter", "scale", [(0, [0.0, 0.0])])
    tl.keys(f"{b}pour", "opacity", [(0, 0)])
    level = 0.0
    for k in range(item_count):
        s, e = tl.anim(f"itemAni{k}", 30)
        hint(tl, f"{p}item{k}", s, e)
        s, e = tl.anim(f"itemEmpty{k}", 6)
        pick_up(tl, f"{p}item{k}", s, e)
        pour = k in pour_items
        s, e = tl.anim(f"itemDrop{k}", 100 if pour else 36)
        drop_out(tl, f"{p}item{k}", s, min(e, s + 30))
        if pour:
            tl.keys(f"{b}pour", "opacity", [(s + 12, 0), (s + 18, 255), (s + 95, 255), (e, 0)])
        new_level = levels[k]
        tl.key(f"{b}batter", "scale", s, [level, level], "sineInOut")
        tl.key(f"{b}batter", "scale", (s + e) // 2, [new_level, new_level])
        level = new_level
        if k == item_count - 1:
            # the mixer: the batter swirls round
            tl.keys(f"{b}batter", "rotation", [(s, 0), (s + 10, -8), (s + 25, 8), (s + 40, -8), (s + 55, 8),
                                               (s + 70, -8), (s + 85, 0)], "sineInOut")
        if k == mixture_after:
            s, e = tl.anim(mixture_name, 30)
            tl.key(f"{b}batter", "image", s, "art/kitchen/batter_cream.png")
            tl.key(f"{b}batter", "image", s + 10, batter_img_flavour)
            tl.keys(f"{b}batter", "scale", [(s, [level, level]), (s + 10, [level * 1.15, level * 1.15]),
                                            (e, [level, level])], "backOut")
    tl.key(f"{b}batter", "image", 0, "art/kitchen/batter_cream.png")


def remove_all(tl, oven_pos, bowl_pos, items_path=""):
    p = items_path
    s, e = tl.anim("RemoveAllitem", 45)
    for part in ("bowl", "batter"):
        tl.keys(f"{p}bowlGroup/{part}", "opacity", [(0, 255), (s + 20, 255), (e, 0)])
    # the group scales about its origin, so aim its origin where the shrunk bowl lands in the oven
    end = [oven_pos[0] - 0.4 * bowl_pos[0], oven_pos[1] - 0.4 * bowl_pos[1]]
    tl.keys(f"{p}bowlGroup", "position", [(0, [0, 0]), (s, [0, 0])], "cubicInOut")
    tl.key(f"{p}bowlGroup", "position", e, end)
    tl.keys(f"{p}bowlGroup", "scale", [(0, 1.0), (s, 1.0), (e, 0.4)], "cubicInOut")
    return s, e


def bowl_group(pack, col, tag, bowl_pos):
    im = common_images(pack)
    bowl = pack.image(f"art/kitchen/bowl_{tag}.png", pics.bowl(230, 130, col))
    # a node at the origin that holds the bowl's look, so that one track can carry it to the oven
    return node("bowlGroup", children=[
        sprite("bowl", bowl, bowl_pos, z=1),
        sprite("batter", im["batter"], (bowl_pos[0], bowl_pos[1] + 44), z=2, scale=0.0),
        sprite("pour", im["pour"], (bowl_pos[0] - 10, bowl_pos[1] + 120), z=3, opacity=0),
    ])


# ---------------------------------------------------------------- cake making

CAKE_ROW = [(100, 455), (225, 455), (350, 455), (475, 455), (100, 315), (225, 315), (350, 315), (475, 315)]
CAKE_ITEM8 = (95.91, 187.88)
CAKE_BOWL = (420, 150)
CAKE_OVEN = (680, 420)


def cake_items(fl):
    v, word, name, col, fruit, fruit_label, syrup_label = fl
    syrup_col = {1: art.PINK, 2: art.YELLOW, 3: art.GREEN, 4: art.CHOCO, 5: art.CREAM}[v]
    return [
        ("sack", "Sugar", WHITE), ("eggs", "Eggs", WHITE), ("carton", "Milk", SKY),
        ("bottle", "Oil", art.YELLOW), ("block", "Butter", art.BUTTER), ("sack", "Flour", CREAM),
        ("fruitbowl" if fruit in ("strawberry", "apple") else fruit, fruit_label,
         {1: art.RED, 3: art.GREEN}.get(v, WHITE)),
        ("bottle", syrup_label, syrup_col), ("mixer", "Mixer", art.ROSE),
    ]


def cake_flavour(pack, fl):
    v, word, name, col, *_ = fl
    im = common_images(pack)
    tag = word.lower()
    shelf = pack.image(f"art/kitchen/shelf_{tag}.png", pics.progress_bar(560, 18, art.shade(col, 0.2)))
    batter_fl = pack.image(f"art/kitchen/batter_{tag}.png", pics.batter(190, 40, art.shade(col, 0.25)))
    tin = pack.image(f"art/kitchen/tin_{tag}.png", pics.baked_cake(art.shade(col, 0.5), 150, 110))
    cake = pack.image(f"art/kitchen/cake_{tag}.png", pics.baked_cake(col, 150, 110))
    items = []
    for i, (kind, label, c) in enumerate(cake_items(fl)):
        img = pack.image(f"art/kitchen/{tag}_item{i}.png" if i in (6, 7) else f"art/kitchen/item_{kind}_{label.lower()}.png",
                         pics.food(kind, label, c))
        pos = CAKE_ROW[i] if i < 8 else CAKE_ITEM8
        items.append(item_sprite(f"item{i}", img, pos, im["glow"]))
    oven = oven_node(pack, "item9", CAKE_OVEN, art.shade(col, 0.35), tag, tin, cake)
    tl = sg.Timeline()
    levels = [0.35, 0.45, 0.55, 0.62, 0.7, 0.8, 0.86, 0.94, 1.0]
    mixing_story(tl, 9, (0, 2, 3, 5, 7, 8), levels, 7, "MixtureComing", batter_fl)
    remove_all(tl, CAKE_OVEN, CAKE_BOWL)
    oven_story(tl, "item9", "itemAni9")
    doc = sg.scene(f"CakeMaking{word}", [
        sprite("shelfTop", shelf, (290, 396), z=-2),
        sprite("shelfLow", shelf, (290, 256), z=-2),
        node("dummybowal", pos=CAKE_BOWL, anchor=[0.5, 0.5], size=[200, 90]),
        bowl_group(pack, art.shade(col, 0.45), tag, CAKE_BOWL),
        oven,
    ] + items, tl)
    pack.scene(f"scenes/CakeMaking{word}.csb", doc)


def cake_making(pack):
    doc = sg.scene("CakeMaking", [
        bg_sprite(pack, "art/bg/kitchen.png", backgrounds.kitchen()),
        girl.girl_node(pack, (875, 86), 1.0),
    ])
    pack.scene("scenes/CakeMaking.csb", doc)
    girl.girl_file(pack, "CakeMakingGirl.csb")
    for fl in FLAVOURS:
        cake_flavour(pack, fl)


# ---------------------------------------------------------------- cupcakes and juice

CUP_ROW = [(160, 460), (280, 460), (400, 460), (520, 460), (160, 320), (280, 320)]
CUP_ITEM6 = (113.84, 86.87)
CUP_BOWL = (420, 150)
CUP_OVEN = (715, 340)
JUICE_POS = [(200, 460), (340, 460), (480, 460)]
MACHINE_POS = (700, 160)
JUG_POS = (700, 300)
GLASS_POS = (540, 150)
# Tipped by 50 degrees, the jug's spout (at (-35, 71) from its centre) comes to (-77, 19): the jug stands
# there so that the spout is right above the glass and the stream joins the two.
SPOUT_POUR = (GLASS_POS[0] + 2, GLASS_POS[1] + 150)
JUG_POUR = (SPOUT_POUR[0] + 77, SPOUT_POUR[1] - 19)
POUR_LEN = 150
CUPCAKES_POS = (330, 150)

CUP_ITEMS = [("sack", "Sugar", WHITE), ("eggs", "Eggs", WHITE), ("sack", "Flour", CREAM),
             ("bottle", "Oil", art.YELLOW), ("carton", "Milk", SKY), ("bottle", "Syrup", art.PINK),
             ("mixer", "Mixer", art.ROSE)]
JUICE_ITEMS = [("fruitbowl", "Oranges", art.ORANGE), ("bottle", "Water", SKY), ("sack", "Sugar", WHITE)]


def cupcake_area(pack):
    im = common_images(pack)
    tag = "cupcake"
    batter_fl = pack.image("art/kitchen/batter_cupcake.png", pics.batter(190, 40, art.shade(art.PINK, 0.3)))
    tin = pack.image("art/kitchen/tin_cupcake.png", pics.baked_cake(art.shade(CREAM, 0.3), 150, 110, True))
    cakes = pack.image("art/kitchen/cupcakes.png", pics.baked_cake(art.PINK, 150, 110, True))
    shelf = pack.image("art/kitchen/shelf_cupcake.png", pics.progress_bar(480, 18, art.shade(art.SKY, 0.2)))
    items = []
    for i, (kind, label, c) in enumerate(CUP_ITEMS):
        img = pack.image(f"art/kitchen/item_{kind}_{label.lower()}.png", pics.food(kind, label, c))
        pos = CUP_ROW[i] if i < 6 else CUP_ITEM6
        items.append(item_sprite(f"item{i}", img, pos, im["glow"]))
    oven = oven_node(pack, "item7", CUP_OVEN, art.shade(art.SKY, 0.2), tag, tin, cakes)
    tl = sg.Timeline()
    levels = [0.4, 0.5, 0.62, 0.72, 0.82, 0.92, 1.0]
    mixing_story(tl, 7, (0, 2, 3, 4, 5, 6), levels, 5, "MixtureCome", batter_fl)
    remove_all(tl, CUP_OVEN, CUP_BOWL)
    oven_story(tl, "item7", "itemAni7")
    s, e = tl.anim("RemoveOven", 45)
    tl.keys("item7", "opacity", [(0, 255), (s + 10, 255), (e, 0)])
    tl.keys("item7", "scale", [(s, 1.0), (e, 0.7)], "quadIn")
    tl.keys("cupcakes", "opacity", [(0, 0), (s + 15, 0), (e, 255)])
    tl.keys("cupcakes", "scale", [(0, 0.3), (s + 15, 0.3), (e, 1.0)], "backOut")
    children = [
        sprite("shelfTop", shelf, (340, 400), z=-2),
        sprite("shelfLow", shelf, (340, 260), z=-2),
        node("dummybowal", pos=CUP_BOWL, anchor=[0.5, 0.5], size=[200, 90]),
        bowl_group(pack, art.shade(art.LAVENDER, 0.2), tag, CUP_BOWL),
        sprite("cupcakes", cakes, CUPCAKES_POS, opacity=0, scale=0.3),
        oven,
    ] + items
    return children, tl


def juice_area(pack):
    im = common_images(pack)
    jug = pack.image("art/juice/jug.png", pics.jug())
    # what the jug holds, drawn inside its walls: oranges, then oranges and water, then sweet juice
    fill_pulp = pack.image("art/juice/jug_pulp.png", pics.jug_contents(art.shade(art.ORANGE, 0.35)))
    fill_water = pack.image("art/juice/jug_water.png", pics.jug_contents(art.alpha(art.shade(art.ORANGE, 0.55), 235)))
    fill_jug_juice = pack.image("art/juice/jug_juice.png", pics.jug_contents(art.ORANGE))
    fill_juice = pack.image("art/juice/fill_juice.png", pics.jug_fill(92, 30, art.ORANGE))
    glass = pack.image("art/juice/glass.png", pics.food("glass", "Juice!", art.alpha(WHITE, 60)))
    machine = pack.image("art/juice/machine.png", pics.machine())
    stream = pack.image("art/juice/stream.png", pics.stream(22, POUR_LEN, art.ORANGE))
    items = []
    for j, (kind, label, c) in enumerate(JUICE_ITEMS):
        img = pack.image(f"art/juice/item{j}.png", pics.food(kind, label, c))
        items.append(item_sprite(f"item{j}", img, JUICE_POS[j], im["glow"]))
        # the juice things come in with "itemComing"; until then they are not there
        items[-1]["scale"] = 0.0
    items.append(sprite("item3", machine, MACHINE_POS, scale=0.0, children=[
        sprite("glow", im["glow"], (85, 60), scale=1.6, z=-1, opacity=0),
    ]))
    tl = sg.Timeline()
    s, e = tl.anim("itemComing", 30)
    for j, path in enumerate(["item0", "item1", "item2", "item3", "jugGroup"]):
        st = s + j * 3
        tl.keys(path, "scale", [(0, 0.0), (st, 0.0)], "backOut")
        tl.key(path, "scale", min(st + 18, e), 1.0)
    level = 0.0
    tl.key("jugGroup/fill", "scale", 0, [1.0, 0.0])
    tl.key("jugGroup/fill", "image", 0, fill_pulp)
    for j in range(3):
        s, e = tl.anim(f"juiceitemAni{j}", 30)
        hint(tl, f"item{j}", s, e)
        s, e = tl.anim(f"juiceitemEmpty{j}", 6)
        pick_up(tl, f"item{j}", s, e)
        s, e = tl.anim(f"juiceitemDrop{j}", 36)
        drop_out(tl, f"item{j}", s, e)
        if j == 1:
            tl.key("jugGroup/fill", "image", s + 12, fill_water)
        new = [0.35, 0.75, 0.9][j]
        tl.key("jugGroup/fill", "scale", s, [1.0, level], "sineInOut")
        tl.key("jugGroup/fill", "scale", e, [1.0, new])
        level = new
    s, e = tl.anim("juiceitemAni3", 30)
    tl.key("item3/glow", "opacity", s - 1, 0)
    tl.keys("item3/glow", "opacity", [(s, 60), (s + 15, 220), (e, 60)], "sineInOut")
    tl.key("item3/glow", "opacity", e + 1, 0)
    tl.keys("item3", "scale", [(s, 1.0), (s + 15, 1.06), (e, 1.0)], "sineInOut")
    s, e = tl.anim("MachineRun", 90)
    for f in range(s, e - 4, 4):
        tl.key("item3", "rotation", f, -3 if (f // 4) % 2 == 0 else 3)
        tl.key("jugGroup", "rotation", f, 2 if (f // 4) % 2 == 0 else -2)
    tl.keys("item3", "rotation", [(0, 0), (e, 0)])
    tl.keys("jugGroup", "rotation", [(0, 0), (s, 0), (e, 0)])
    tl.key("jugGroup/fill", "image", s + 30, fill_jug_juice)
    s, e = tl.anim("Removeitem", 40)
    tl.keys("item3", "opacity", [(0, 255), (s, 255), (s + 25, 0)])
    tl.keys("jugGroup", "position", [(0, list(JUG_POS)), (s, list(JUG_POS))], "cubicInOut")
    tl.key("jugGroup", "position", e, list(JUG_POUR))
    tl.keys("glass", "opacity", [(0, 0), (s + 10, 0), (e, 255)])
    s, e = tl.anim("JuiceDropinGlass", 110)
    tl.keys("jugGroup", "rotation", [(s, 0), (s + 15, -50), (e - 15, -50), (e, 0)], "sineInOut")
    tl.keys("stream", "opacity", [(0, 0), (s + 14, 0), (s + 18, 255), (e - 16, 255), (e - 12, 0)])
    tl.keys("jugGroup/fill", "scale", [(s + 15, [1.0, 0.9]), (e - 15, [1.0, 0.15])])
    tl.keys("glassFill", "scale", [(0, [0.42, 0.0]), (s + 18, [0.42, 0.0]), (e - 15, [0.42, 1.9])])
    tl.keys("glassFill", "opacity", [(0, 0), (s + 17, 0), (s + 18, 255)])
    children = [
        node("jugdummy", pos=JUG_POS, anchor=[0.5, 0.5], size=[110, 130]),
        sprite("glass", glass, GLASS_POS, opacity=0, children=[]),
        sprite("glassFill", fill_juice, (GLASS_POS[0], GLASS_POS[1] - 27), anchor=[0.5, 0],
               scale=[0.42, 0.0], opacity=0, z=1),
        # the stream runs from the tipped jug's spout down into the glass
        sprite("stream", stream, (SPOUT_POUR[0], SPOUT_POUR[1]), anchor=[0.5, 1], opacity=0, z=2),
        node("jugGroup", pos=JUG_POS, scale=0.0, z=3, children=[
            sprite("jug", jug, (0, 0)),
            sprite("fill", fill_pulp, (0, -61), anchor=[0.5, 0], scale=[1.0, 0.0], z=1),
        ]),
    ] + items
    return children, tl


def cupcake_juice(pack):
    cup_children, cup_tl = cupcake_area(pack)
    juice_children, juice_tl = juice_area(pack)
    doc = sg.scene("CupcakejuiceMaking", [
        bg_sprite(pack, "art/bg/kitchen2.png", backgrounds.kitchen((222, 238, 250, 255), 4)),
        girl.girl_node(pack, (890, 60), 0.85, dress=art.MINT, tag="mint"),
        node("CupCakeBg", size=[960, 640], children=cup_children),
        node("juiceBg", size=[960, 640], children=juice_children),
    ])
    pack.scene("scenes/CupcakejuiceMaking.csb", doc)
    # The two timelines run on "CupCakeBg" and "juiceBg"; their roots hold the same children.
    pack.scene("scenes/CupcakeMaking.csb", sg.scene("CupcakeMaking", cup_children, cup_tl))
    pack.scene("scenes/CupJuiceMaking.csb", sg.scene("CupJuiceMaking", juice_children, juice_tl))
