"""Flavour selection, activity board and shopping."""
import art
import backgrounds
import girl
import pics
import sg
from art import INK, WHITE, PINK, ROSE, BUTTER, MINT, SKY, LAVENDER, PEACH, CREAM
from front import bg_sprite
from sg import node, sprite

# "CakeSelection" 1..5: the flavour, its file-name spelling, its colour and its two own ingredients.
FLAVOURS = [
    # (value, file word, display name, cake colour, fruit kind, fruit label, syrup label)
    (1, "Strawbary", "Strawberry", art.PINK, "strawberry", "Strawberries", "Strawberry Syrup"),
    (2, "PaneApply", "Pineapple", art.YELLOW, "pineapple", "Pineapple", "Pineapple Juice"),
    (3, "Apple", "Apple", art.GREEN, "apple", "Apples", "Apple Juice"),
    (4, "Cholcate", "Chocolate", art.CHOCO, "chocolate", "Chocolate", "Cocoa Milk"),
    (5, "Vanila", "Vanilla", art.CREAM, "vanilla", "Vanilla", "Vanilla Cream"),
]


SELECT_Y = 240          # the cakes stand in one row across the screen, big enough for a finger
SELECT_W, SELECT_H = 172, 270


def flavour_selection(pack):
    header = pack.image("art/select/header.png", pics.text_banner("Choose your cake!", 640, 100, ROSE, 58))
    hint_ = pack.image("art/select/tap.png", pics.text_banner("Tap the cake you want to bake", 560, 48, LAVENDER, 28))
    tick = pack.image("art/common/tick.png", pics.tick_mark(60))
    cakes = []
    tl = sg.Timeline()
    s, e = tl.anim_at("CakeButtonAni", 0, 60)
    s2, e2 = tl.anim_at("Empty", 70, 80)
    for i, (v, word, label, col, *_rest) in enumerate(FLAVOURS):
        img = pack.image(f"art/select/cake{v}.png", pics.select_cake(label, col, SELECT_W, SELECT_H))
        x = 96 + 192 * i
        cakes.append(sprite(f"cake{i}", img, (x, SELECT_Y), children=[
            sprite("tick", tick, (SELECT_W - 26, SELECT_H - 26), visible=False),
        ]))
        # each cake bobs a little after its left neighbour
        ph = 6 * i
        tl.keys(f"cake{i}", "scale", [(s, 1.0), (s + ph, 1.0)], "sineInOut")
        tl.keys(f"cake{i}", "scale", [(s + ph + 15, 1.05), (s + ph + 30, 1.0)], "sineInOut")
        tl.key(f"cake{i}", "scale", e, 1.0)
        tl.key(f"cake{i}", "scale", s2, 1.0, "quadOut")
        tl.key(f"cake{i}", "scale", e2, 1.0)
    tl.keys("header", "scale", [(s2, 1.0), (s2 + 5, 1.1), (e2, 1.0)], "quadOut")
    doc = sg.scene("selectioncake", [
        bg_sprite(pack, "art/bg/selectcake.png",
                  backgrounds.pastel_room((255, 214, 228, 255), (250, 236, 214, 255), 11)),
        sprite("header", header, (480, 540)),
        sprite("tapHint", hint_, (480, 462)),
    ] + cakes, tl)
    pack.scene("scenes/selectioncake.csb", doc)


BOARD_POS = [(340, 420), (640, 420), (340, 200), (640, 200)]


def activity_board(pack):
    header = pack.image("art/board/header.png", pics.text_banner("What shall we do?", 560, 80, LAVENDER, 44))
    pics_ = [
        ("Bake a Cake", ROSE, pics.baked_cake(art.PINK, 130, 104)),
        ("Shopping", SKY, pics.trolley().resize((124, 100))),
        ("Cupcakes & Juice", BUTTER, pics.baked_cake(art.PINK, 130, 100, cupcakes=True)),
        ("Decorate", MINT, pics.topping("candles", art.SKY, 130)),
    ]
    boards = []
    tl = sg.Timeline()
    s, e = tl.anim_at("ButtonCome", 0, 40)
    for n, ((title, col, pic), pos) in enumerate(zip(pics_, BOARD_POS), start=1):
        img = pack.image(f"art/board/board{n}.png", pics.board_card(title, col, pic))
        boards.append(sprite(f"Board{n}", img, pos))
        # the boards come up from below the screen, one after the other
        st = s + (n - 1) * 6
        tl.keys(f"Board{n}", "position", [(s, [pos[0], -200]), (st, [pos[0], -200])])
        tl.key(f"Board{n}", "position", st, [pos[0], -200], "backOut")
        tl.key(f"Board{n}", "position", st + 20, list(pos))
    # "ButtonAni" and "BirdMove" play on two players of this file at once; they share one frame
    # range so that both players apply the same values to every track.
    s, e = tl.anim_at("ButtonAni", 50, 200)
    tl.anim_at("BirdMove", 50, 200)
    for n in range(1, 5):
        ph = 5 * (n - 1)
        tl.key(f"Board{n}", "scale", s, 1.0, "sineInOut")
        f = s + ph
        while f + 30 <= e:
            tl.key(f"Board{n}", "scale", f, 1.0, "sineInOut")
            tl.key(f"Board{n}", "scale", f + 15, 1.05, "sineInOut")
            f += 30
        tl.key(f"Board{n}", "scale", e, 1.0)
    tl.keys("bird1", "position", [(s, [-80, 560]), (s + 75, [500, 600]), (e, [1050, 560])], "sineInOut")
    tl.keys("bird2", "position", [(s, [-160, 520]), (s + 40, [-160, 520]), (e, [1050, 580])], "sineInOut")
    bird = pack.image("art/board/bird.png", pics.bird())
    bird2 = pack.image("art/board/bird_pink.png", pics.bird(col=art.PINK))
    doc = sg.scene("selection", [
        bg_sprite(pack, "art/bg/board.png",
                  backgrounds.pastel_room((214, 232, 250, 255), (226, 244, 226, 255), 12, hearts=False)),
        sprite("header", header, (490, 590)),
        girl.girl_node(pack, (870, 80), 0.95, dress=art.LAVENDER, tag="lavender"),
        sprite("bird1", bird, (-80, 560)),
        sprite("bird2", bird2, (-160, 520)),
    ] + boards, tl)
    pack.scene("scenes/selection.csb", doc)


# ---------------------------------------------------------------- shopping

GOODS = [
    ("sack", "Flour", CREAM), ("sack", "Sugar", WHITE), ("carton", "Milk", SKY),
    ("eggs", "Eggs", WHITE), ("strawberry", "Berries", WHITE), ("block", "Butter", art.BUTTER),
    ("cherry", "Cherries", WHITE), ("apple", "Apples", WHITE), ("lemon", "Lemons", WHITE),
    ("chocolate", "Chocolate", WHITE), ("vanilla", "Vanilla", WHITE), ("honey", "Honey", WHITE),
    ("bottle", "Oil", art.YELLOW), ("shaker", "Sprinkles", art.PINK), ("tub", "Cream", art.PINK),
    ("jar", "Jam", art.RED), ("shaker", "Salt", WHITE), ("powder", "Baking P.", art.SKY),
]
TRAYS = (3, 4, 6, 7, 8)
SHELF_Y = (466, 326, 186)
SHELF_X = (60, 156, 252, 348, 444, 540)
TROLLEY_POS = (770, 215)


def shop_item_pos(i):
    return (SHELF_X[i % 6], SHELF_Y[i // 6])


def shopping(pack):
    tray = pack.image("art/shop/tray.png", pics.tray())
    star = pack.image("art/shop/star.png", pics.marker_ring())
    coin = pack.image("art/shop/coin.png", pics.coin())
    hand = pack.image("art/common/hand_down.png", pics.hand())
    trolley = pack.image("art/shop/trolley.png", pics.trolley())
    items = []
    goods = []
    for i, (kind, label, col) in enumerate(GOODS):
        img = pack.image(f"art/shop/item{i}.png", pics.food(kind, label, col))
        children = [sprite("tray", tray, (48, 6), z=-1)] if i in TRAYS else None
        items.append(sprite(f"item{i}", img, shop_item_pos(i), children=children))
        # the same good without its label, small, for the trolley to show once it is bought
        pic = pack.image(f"art/shop/goods{i}.png", pics.food(kind, label, col).crop((0, 0, 96, 84)))
        gx = 72 + (i % 6) * 19 + (i // 6) * 7
        gy = 84 + (i // 6) * 13
        goods.append(sprite(f"goods{i}", pic, (gx, gy), scale=0.45, visible=False))

    tl = sg.Timeline()
    s, e = tl.anim_at("GirlMoveBack", 0, 40)
    home = [880, 110]
    # she steps back into the shop and comes forward again, without leaving the screen
    tl.keys("Girl", "position", [(s, home), (s + 20, [836, 150]), (e, home)], "sineInOut")
    tl.keys("Girl", "scale", [(s, 1.0), (s + 20, 0.86), (e, 1.0)], "sineInOut")
    for f in range(s, e, 10):
        tl.key("Girl", "rotation", f, -3 if (f // 10) % 2 == 0 else 3, "sineInOut")
    tl.key("Girl", "rotation", e, 0)
    coin_pos = [640, 396]
    s, e = tl.anim_at("Handindi", 50, 80)
    tl.keys("coinHand", "opacity", [(0, 0), (s - 1, 0), (s, 255), (e, 255)])
    tl.keys("coinHand", "position", [(s, [640, 470]), (s + 15, [640, 448]), (e, [640, 470])], "sineInOut")
    s, e = tl.anim_at("CoinMoveOnTable", 90, 120)
    tl.keys("coinHand", "opacity", [(s, 255), (s + 6, 0)])
    tl.keys("dummyCoin", "position", [(0, coin_pos), (s, coin_pos), (e, [730, 356])], "cubicInOut")
    tl.keys("dummyCoin", "rotation", [(s, 0), (e, 360)], "cubicInOut")

    doc = sg.scene("Shopping", [
        bg_sprite(pack, "art/bg/shop.png", backgrounds.shop()),
        girl.girl_node(pack, home, 1.0, dress=art.SKY, tag="sky"),
        sprite("Troylee", trolley, TROLLEY_POS, children=goods),
        sprite("dummyCoin", coin, coin_pos),
        sprite("coinHand", hand, (640, 470), opacity=0),
        node("HandPointer", pos=(770, 372), visible=False, children=[sprite("hand", hand, (0, 0))]),
    ] + items + [
        sprite("StarShine", star, shop_item_pos(0), visible=False),
    ], tl)
    pack.scene("scenes/Shopping.csb", doc)

    # the trolley: each "itemDrop" + k lets good k fall into the basket
    tl = sg.Timeline()
    tl.cursor = 5  # frame 0, where the game holds the trolley, shows the basket empty
    for k in range(18):
        s, e = tl.anim(f"itemDrop{k}", 15)
        g = goods[k]
        gx, gy = g["position"]
        tl.keys(f"goods{k}", "visible", [(0, False), (s, True)])
        tl.key(f"goods{k}", "position", s, [gx, gy + 110], "bounceOut")
        tl.key(f"goods{k}", "position", e, [gx, gy])
        tl.keys("", "rotation", [(s, 0), (s + 4, -4), (s + 9, 3), (e, 0)], "sineInOut")
    pack.scene("scenes/ShoppingTrolee.csb", sg.scene("ShoppingTrolee", goods, tl))

    tl = sg.Timeline()
    s, e = tl.anim_at("Handpointerindi", 0, 30)
    tl.keys("hand", "position", [(s, [0, 10]), (s + 15, [0, -12]), (e, [0, 10])], "sineInOut")
    pack.scene("scenes/HandPointerindi.csb", sg.scene("HandPointerindi", [sprite("hand", hand, (0, 0))], tl))

    girl.girl_file(pack, "ShoppingGirl.csb", dress=art.SKY, tag="sky")
