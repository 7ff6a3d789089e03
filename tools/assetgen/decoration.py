"""Cake decoration: the five decoration layouts, the topping pictures, the done panel."""
import art
import backgrounds
import girl
import pics
import sg
from activities import FLAVOURS
from art import INK, WHITE, PINK, ROSE, BUTTER, MINT, SKY, LAVENDER, CREAM, RED, YELLOW, GREEN, CHOCO
from front import bg_sprite
from sg import node, sprite

CAKE_POS = (480, 330)
BTN_POS = [(90, 470), (90, 375), (90, 280), (90, 185), (90, 90)]
GRID_IN = (800, 330)
GRID_OUT = (1500, 330)     # far to the right of the screen: no touch reaches the cells there
TICK_POS = (800, 140)

TOPPINGS = {
    1: [("berries", RED), ("hearts", PINK), ("stars", BUTTER), ("swirl", PINK)],
    2: [("stars", YELLOW), ("cherries", RED), ("swirl", BUTTER), ("sprinkles", WHITE)],
    3: [("hearts", GREEN), ("cherries", RED), ("swirl", MINT), ("stars", BUTTER)],
    4: [("choco", CHOCO), ("cherries", RED), ("swirl", art.shade(CHOCO, 0.3)), ("sprinkles", WHITE)],
    5: [("swirl", CREAM), ("berries", RED), ("stars", SKY), ("sprinkles", WHITE)],
}

# the four dragged decorations: (button label, topping kind, colour, where it lands, scale)
DECOS = [
    ("Cream", "swirl", WHITE, (480, 392), 2.0),
    ("Sprinkles", "sprinkles", WHITE, (480, 312), 2.2),
    ("Hearts", "hearts", ROSE, (480, 262), 1.6),
    ("Candles", "candles", SKY, (480, 432), 1.4),
]


def deco_button(pack, i, label, kind, col):
    c = art.Canvas(88, 90)
    c.rrect((3, 3, 85, 87), 20, art.shade(LAVENDER, 0.3), INK, 2.5)
    c.paste(pics.topping(kind, col, 76), 6, 10)
    art.label_ribbon(c, 44, 73, label, 78)
    return pack.image(f"art/deco/btn{i}.png", c.done())


def topping_images(pack):
    for v, tops in TOPPINGS.items():
        for j, (kind, col) in enumerate(tops, start=1):
            pack.image(f"CakeDecoTop/CakeTop{v}/{j}.png", pics.topping(kind, col, 110))


def decoration_layout(pack, fl):
    v, word, name, col, *_ = fl
    glow = pack.image("art/common/glow.png", pics.glow(140))
    cake = pack.image(f"art/deco/cake{v}.png", pics.cake_big(col))
    cell = pack.image("art/deco/cell.png", pics.cell())
    frame = pack.image("art/deco/grid.png", pics.grid_frame())
    tick = pack.image("art/common/tick.png", pics.tick_mark(60))
    btns, applied = [], []
    for i, (label, kind, c, pos, sc) in enumerate(DECOS):
        img = deco_button(pack, i, label, kind, c)
        btns.append(sprite(f"btn{i}", img, BTN_POS[i], children=[
            sprite("glow", glow, (44, 45), z=-1, opacity=0)]))
        ap = pack.image(f"art/deco/apply_{kind}.png", pics.topping(kind, c, 110))
        applied.append(sprite(f"Applyitem{i}", ap, pos, scale=sc, opacity=0, z=3 if kind == "candles" else 2))
    img = deco_button(pack, 4, "Toppings", "cherries", RED)
    btns.append(sprite("btn4", img, BTN_POS[4], children=[sprite("glow", glow, (44, 45), z=-1, opacity=0)]))
    cells = []
    for j, (cx, cy) in enumerate([(72, 172), (188, 172), (72, 62), (188, 62)], start=1):
        cells.append(sprite(str(j), cell, (cx, cy), children=[
            sprite("pic", f"CakeDecoTop/CakeTop{v}/{j}.png", (54, 54), scale=0.85)]))

    tl = sg.Timeline()
    for k in range(5):
        s, e = tl.anim(f"itemAni{k}", 30)
        tl.key(f"btn{k}/glow", "opacity", s - 1, 0)
        tl.keys(f"btn{k}/glow", "opacity", [(s, 90), (s + 15, 240), (e, 90)], "sineInOut")
        tl.key(f"btn{k}/glow", "opacity", e + 1, 0)
        tl.keys(f"btn{k}", "scale", [(s, 1.0), (s + 15, 1.1), (e, 1.0)], "sineInOut")
        s, e = tl.anim(f"itemEmpty{k}", 6)
        tl.keys(f"btn{k}", "scale", [(s, 1.0), (e, 1.12)], "backOut")
        if k < 4:
            s, e = tl.anim(f"itemDrop{k}", 24)
            sc = DECOS[k][4]
            tl.keys(f"btn{k}", "scale", [(s, 1.12), (s + 1, 1.0)])
            tl.keys(f"Applyitem{k}", "opacity", [(0, 0), (s, 0), (s + 8, 255)])
            tl.keys(f"Applyitem{k}", "scale", [(0, sc * 1.5), (s, sc * 1.5)], "bounceOut")
            tl.key(f"Applyitem{k}", "scale", e, sc)
    s, e = tl.anim("GridCome", 20)
    tl.keys("DecoGrid", "position", [(0, list(GRID_OUT)), (s, list(GRID_OUT))], "backOut")
    tl.key("DecoGrid", "position", e, list(GRID_IN))
    s, e = tl.anim("GridOut", 20)
    tl.keys("DecoGrid", "position", [(s, list(GRID_IN))], "quadIn")
    tl.key("DecoGrid", "position", e, list(GRID_OUT))
    doc = sg.scene(f"CakeDecorationSele{v}", [
        sprite("cake", cake, CAKE_POS),
        node("dummy0", pos=CAKE_POS, anchor=[0.5, 0.5], size=[300, 200]),
    ] + applied + [
        sprite("Applyitem4", f"CakeDecoTop/CakeTop{v}/1.png", (480, 392), scale=1.5, visible=False, z=2),
        node("DecoGrid", pos=GRID_OUT, anchor=[0.5, 0.5], size=[260, 260], z=5, children=[
            sprite("frame", frame, (130, 130), z=-1)] + cells),
        sprite("tickbutton", tick, TICK_POS, visible=False, z=5),
    ] + btns, tl)
    pack.scene(f"scenes/CakeDecorationSele{v}.csb", doc)


DONE_BANNER = (480, 540)
DONE_BUTTONS = [(812, 352), (812, 252)]   # "reply", "home1": beside the cake, clear of the frame buttons


def done_panel(pack):
    # The panel frames the child's own cake, which stands under it in the flavour's decoration
    # file: a banner above the cake and the two buttons on a card beside it, nothing over the cake.
    banner = pack.image("art/deco/done_banner.png", pics.ribbon_banner("Well done!", 400, 84, ROSE, 46))
    card = pack.image("art/deco/done_card.png", pics.panel(210, 250, CREAM, ROSE))
    again = pack.image("art/deco/again.png", pics.pill_button("Again", MINT, 150, 66, 30))
    home = pack.image("art/deco/home1.png", pics.pill_button("Home", SKY, 150, 66, 30))
    star = pack.image("art/deco/done_star.png", pics.soft_shape(40, art.star_points, BUTTER))
    stars = [sprite(f"star{i}", star, pos, scale=sc) for i, (pos, sc) in enumerate([
        ((270, 520), 1.0), ((690, 520), 1.0), ((290, 190), 0.7), ((670, 190), 0.7)])]
    doc = sg.scene("gameDone", [
        sprite("banner", banner, DONE_BANNER),
        sprite("card", card, (812, 302)),
        sprite("reply", again, DONE_BUTTONS[0]),
        sprite("home1", home, DONE_BUTTONS[1]),
    ] + stars)
    pack.scene("scenes/gameDone.csb", doc)


def decoration(pack):
    topping_images(pack)
    doc = sg.scene("CakeDecoration", [
        bg_sprite(pack, "art/bg/deco.png", backgrounds.deco()),
        girl.girl_node(pack, (225, 80), 0.9, dress=art.ROSE, tag="rose"),
    ])
    pack.scene("scenes/CakeDecoration.csb", doc)
    for fl in FLAVOURS:
        decoration_layout(pack, fl)
    done_panel(pack)
