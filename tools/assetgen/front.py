"""Loading screen, main menu, exit dialog, level-up popup, privacy panel, ad overlay, frame buttons."""
import art
import backgrounds
import girl
import pics
import sg
from art import Canvas, INK, WHITE, PINK, ROSE, BUTTER, MINT, SKY, LAVENDER, PEACH
from sg import node, sprite, particle

TITLE = "Cake Bakery"


def bg_sprite(pack, name, img):
    """A half-size background shown at scale 2, covering the 960 x 640 root."""
    return sprite("bg", pack.image(name, img, palette=96), (480, 320), scale=2, z=-10)


def frame_buttons(pack):
    p = pack
    p.image("misc/soundOn.png", pics.round_button(art.MINT, pics.icon_speaker(True)))
    p.image("misc/soundOff.png", pics.round_button(art.GREY, pics.icon_speaker(False)))
    p.image("misc/home.png", pics.round_button(art.SKY, pics.icon_home))
    p.image("misc/next.png", pics.round_button(art.ROSE, pics.icon_next))
    p.image("misc/capture.png", pics.round_button(art.LAVENDER, pics.icon_camera))
    p.image("misc/black11.png", pics.top_strip())


def loading(pack):
    title = pack.image("art/loading/title.png", pics.text_banner(TITLE, 560, 110, ROSE, 64))
    cake = pack.image("art/loading/cake.png", pics.food("cake", "Yummy!", art.PINK, 150, 150))
    back = pack.image("art/loading/bar_back.png", pics.progress_bar(440, 36, art.WHITE))
    fill = pack.image("art/loading/bar_fill.png", pics.progress_bar(424, 24, art.ROSE, outline=False))
    text = pack.image("art/loading/loading_text.png", pics.text_banner("Loading...", 300, 60, LAVENDER, 36))
    tl = sg.Timeline()
    # "loadingAni" lasts the whole 6 s before "Empty", so the bar fills exactly once.
    s, e = tl.anim_at("loadingAni", 0, 180)
    tl.keys("barFill", "scale", [(s, [0.03, 1.0]), (e, [1.0, 1.0])])
    tl.pulse("cake", s, e, 1.0, 1.08, 30)
    f = s
    while f + 30 <= e:
        tl.key("cake", "position", f, [480, 270], "quadOut")
        tl.key("cake", "position", f + 15, [480, 296], "quadIn")
        tl.key("loadingText", "opacity", f, 255, "sineInOut")
        tl.key("loadingText", "opacity", f + 15, 140, "sineInOut")
        f += 30
    tl.key("cake", "position", e, [480, 270])
    tl.key("loadingText", "opacity", e, 255)
    for n in ("title", "cake", "barBack", "barFill", "loadingText"):
        tl.key(n, "opacity", s if n != "loadingText" else e, 255)
    s2, e2 = tl.anim_at("Empty", 190, 205)
    for n in ("title", "cake", "barBack", "barFill", "loadingText"):
        tl.key(n, "opacity", s2, 255, "quadIn")
        tl.key(n, "opacity", e2, 0)
    doc = sg.scene("loadingSc", [
        bg_sprite(pack, "art/bg/loading.png", backgrounds.loading()),
        sprite("title", title, (480, 430)),
        sprite("cake", cake, (480, 270)),
        sprite("barBack", back, (480, 120)),
        sprite("barFill", fill, (268, 120), anchor=[0, 0.5], scale=[0.03, 1.0]),
        sprite("loadingText", text, (480, 64)),
    ], tl)
    pack.scene("scenes/loadingSc.csb", doc)


def ad_overlay(pack):
    c = Canvas(960, 640)
    c.rect((0, 0, 960, 640), (255, 226, 236, 255))
    for i in range(14):
        for j in range(10):
            if (i + j) % 2 == 0:
                c.poly(art.heart_points(35 + i * 68, 30 + j * 66, 9), art.alpha(WHITE, 160), None)
    c.rrect((260, 190, 700, 450), 40, art.alpha(WHITE, 230), INK, 3)
    c.text(480, 270, "Loading...", 56, ROSE, WHITE, 4)
    c.text(480, 360, "Get ready to bake!", 30, INK, WHITE, 3)
    pack.image("promotion/Adloading/bg.png", c.done(), palette=64)
    pack.image("promotion/Adloading/strip.png", pics.progress_bar(440, 30, art.WHITE))
    pack.image("promotion/Adloading/bar.png", pics.progress_bar(440, 30, art.ROSE, outline=False))


def main_menu(pack):
    title = pack.image("art/menu/title.png", pics.text_banner(TITLE, 520, 120, ROSE, 70))
    play = pack.image("art/menu/play.png", pics.pill_button("Play", art.ROSE, 240, 100, 48))
    rate = pack.image("art/menu/rateus.png", pics.pill_button("Rate Us", art.SKY, 180, 68, 28))
    more = pack.image("art/menu/morefun.png", pics.pill_button("More Fun", art.LAVENDER, 180, 68, 28))
    rat = pack.image("art/menu/rat.png", pics.rat())
    cake = pack.image("art/menu/cake.png", pics.baked_cake(art.PINK, 150, 110))
    tl = sg.Timeline()
    s, e = tl.anim_at("RatRun", 0, 150)
    tl.keys("Rat", "position", [(s, [-80, 78]), (e, [1040, 78])])
    f = s
    while f + 10 <= e:
        tl.key("Rat", "rotation", f, -6, "sineInOut")
        tl.key("Rat", "rotation", f + 5, 6, "sineInOut")
        f += 10
    tl.key("Rat", "rotation", e, 0)
    doc = sg.scene("MainMenu", [
        bg_sprite(pack, "art/bg/menu.png", backgrounds.menu()),
        sprite("Title", title, (480, 548)),
        girl.girl_node(pack, (210, 70), 1.15),
        sprite("cakeStand", cake, (380, 130)),
        sprite("Playbtn", play, (640, 330)),
        sprite("MoreFun", more, (820, 210)),
        sprite("RateUs", rate, (820, 120)),
        sprite("Rat", rat, (-80, 78)),
    ], tl)
    pack.scene("scenes/MainMenu.csb", doc)

    # The four small timelines that run on the menu's buttons, title and girl.
    tl = sg.Timeline()
    s, e = tl.anim_at("playbtnAni", 0, 40)
    tl.pulse("", s, e, 1.0, 1.08, 20)
    pack.scene("scenes/MainPlaybtn.csb", sg.scene("MainPlaybtn", [sprite("face", play, (480, 320))], tl))

    tl = sg.Timeline()
    s, e = tl.anim_at("MoreFunAni", 0, 60)
    # The menu hides this button and shrinks it to nothing; its animation brings it back.
    tl.key("", "visible", s, True)
    tl.keys("", "opacity", [(s, 255), (e, 255)])
    tl.pulse("", s, e, 1.0, 1.1, 30)
    pack.scene("scenes/MainMoreFun.csb", sg.scene("MainMoreFun", [sprite("face", more, (480, 320))], tl))

    tl = sg.Timeline()
    s, e = tl.anim_at("TitleAni", 0, 90)
    tl.keys("", "rotation", [(s, 0), (s + 22, -2.5), (s + 67, 2.5), (e, 0)], "sineInOut")
    tl.pulse("", s, e, 1.0, 1.05, 45)
    pack.scene("scenes/MainTitle.csb", sg.scene("MainTitle", [sprite("face", title, (480, 320))], tl))

    girl.girl_file(pack, "MainGirl.csb")


def exit_dialog(pack):
    pack.image("art/common/black.png", pics.solid((46, 26, 44, 255)))
    doc = sg.scene("black", [
        sprite("black", "art/common/black.png", (480, 320), scale=[60, 40], opacity=150),
    ])
    pack.scene("Armatures/black.csb", doc)

    board = pics.panel(520, 320, art.CREAM, art.PINK, "Leave the game?", 36)
    c = Canvas(520, 320)
    c.paste(board, 0, 0)
    c.text(260, 130, "We can bake more cakes!", 22, INK, WHITE, 2)
    board = pack.image("art/exit/panel.png", c.done())
    yes = pack.image("art/exit/yes.png", pics.pill_button("Yes", art.ROSE, 160, 70, 32))
    no = pack.image("art/exit/no.png", pics.pill_button("No", art.MINT, 160, 70, 32))
    tl = sg.Timeline()
    closed, opened = [0, -760], [0, 0]
    tl.anim_at("exitIn", 0, 15)
    tl.anim_at("exitOut", 20, 32)
    # Frame 0 and the end of "exitOut" keep the panel (and so "yes" and "no") far below the screen.
    tl.key("text", "position", 0, closed, "backOut")
    tl.key("text", "position", 15, opened)
    tl.key("text", "position", 20, opened, "quadIn")
    tl.key("text", "position", 32, closed)
    doc = sg.scene("exitMenu", [
        node("text", pos=closed, children=[
            sprite("board", board, (480, 330)),
            sprite("yes", yes, (370, 235)),
            sprite("no", no, (590, 235)),
        ]),
    ], tl)
    pack.scene("scenes/exitMenu.csb", doc)


def level_up(pack):
    board = pack.image("art/levelup/panel.png", pics.panel(480, 380, art.CREAM, art.LAVENDER))
    pack.image("LevelUpReward/text2.png", pics.text_banner("Say cheese!", 360, 80, art.SKY, 44))
    pack.image("levelUp/texyt2.png", pics.text_banner("Well done!", 360, 80, art.ROSE, 44))
    text1 = pack.image("art/levelup/levelup.png", pics.text_banner("Level up!", 360, 80, art.ROSE, 48))
    toy = pack.image("art/levelup/reward.png", pics.baked_cake(art.LAVENDER, 150, 110))
    home = "misc/home.png"
    nxt = "misc/next.png"
    replay = pack.image("art/levelup/replay.png", pics.round_button(art.BUTTER, pics.icon_replay))
    cap = "misc/capture.png"
    tl = sg.Timeline()
    s, e = tl.anim_at("ToyRewardGiven", 0, 40)
    tl.keys("popup", "scale", [(s, 0.2), (s + 14, 1.0)], "backOut")
    tl.keys("toy", "scale", [(s, 0.0), (s + 14, 0.0), (s + 30, 1.25), (e, 1.0)], "backOut")
    tl.keys("toy", "rotation", [(s + 14, -20), (e, 0)], "backOut")
    s, e = tl.anim_at("TextAni", 50, 80)
    tl.pulse("popup/Text", s, e, 1.0, 1.08, 30)
    doc = sg.scene("levelUpMenu_0", [
        node("popup", pos=(480, 340), anchor=[0.5, 0.5], size=[480, 380], children=[
            sprite("panel", board, (240, 190)),
            sprite("Text", text1, (240, 320)),
        ]),
        sprite("toy", toy, (480, 360)),
        sprite("home", home, (330, 200)),
        sprite("replay", replay, (430, 200)),
        sprite("next_btn", nxt, (530, 200)),
        sprite("capture", cap, (630, 200), visible=False),
        particle("heart0", "particles/heartBurst.plist", (380, 360)),
        particle("heart1", "particles/heartBurst.plist", (580, 360)),
        particle("star", "particles/starBurst.plist", (480, 430)),
    ], tl)
    pack.scene("scenes/levelUpMenu_0.csb", doc)


def privacy(pack):
    c = Canvas(860, 520)
    c.rrect((4, 4, 856, 516), 40, art.PINK, INK, 3)
    c.rrect((24, 60, 836, 496), 26, art.alpha(WHITE, 0), INK, 2)
    c.text(430, 32, "Privacy Policy", 30, WHITE, INK, 3)
    pack.image("privecypolicy/backPenal.png", c.done())
    c = Canvas(800, 420)
    c.rrect((0, 0, 800, 420), 22, WHITE, None)
    pack.image("privecypolicy/white.png", c.done())
    pack.image("privecypolicy/cross.png", pics.round_button(art.ROSE, pics.icon_cross, 64))
