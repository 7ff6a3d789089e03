/*
 * Builds the table of asset names that the game looks up and keeps it, with the list of search
 * paths, for the life of the process. Small helpers expand numbered names and join lists, and one
 * function fills the table screen by screen. The pack check relies on both: it takes the table's
 * first entry and tries it below each search path, then at the root. A name changed in the game or
 * in a scene file has to change here too.
 */
#include "game/assets/RequiredAssets.h"

#include <initializer_list>

#include "engine/core/AssetSource.h"

namespace cake {

namespace {

// "item" + 0 ... "item" + (n - 1), the run-time name families.
std::vector<std::string> family(const std::string& word, int first, int last, const std::string& suffix = "") {
    // Both ends are included, so ("item", 0, 17) gives 18 names and ("cake", 0, 4, "/tick") gives
    // "cake0/tick" to "cake4/tick". A last below first gives an empty list.
    std::vector<std::string> out;
    for (int i = first; i <= last; ++i) out.push_back(word + std::to_string(i).append(suffix));
    return out;
}

std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    // Parts keep their order and duplicates stay. A single name takes part as a one-element list,
    // such as {"DecoGrid"}.
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

RequiredAsset file(std::string name) { return RequiredAsset{std::move(name), {}, {}, {}}; }

RequiredAsset sceneFile(std::string name, std::vector<std::string> nodes, std::vector<std::string> animations,
                        std::vector<TimelineHost> hosts = {}) {
    return RequiredAsset{std::move(name), std::move(nodes), std::move(animations), std::move(hosts)};
}

// The loading scene must stay the first entry, because holdsPack takes front() as the launch file.
// New assets go in the block of the screen that uses them.
std::vector<RequiredAsset> build() {
    std::vector<RequiredAsset> t;
    auto add = [&t](RequiredAsset a) { t.push_back(std::move(a)); };
    auto addFiles = [&t](std::initializer_list<const char*> names) {
        for (const char* n : names) t.push_back(file(n));
    };

    // Loading screen, interstitial overlay, sound switch.
    add(sceneFile("loadingSc.csb", {}, {"loadingAni", "Empty"}));
    addFiles({"Adloading/title.plist", "promotion/Adloading/bg.png", "promotion/Adloading/strip.png",
              "promotion/Adloading/bar.png", "soundOn.png", "soundOff.png", "bg.mp3"});

    // Main menu.
    add(sceneFile("MainMenu.csb", {"Playbtn", "MoreFun", "Title", "Girl", "RateUs"}, {"RatRun"}));
    // This file's timeline runs on the Playbtn node of MainMenu.csb, so its tracks must match that
    // node's children; the next three entries work the same way on their own nodes.
    add(sceneFile("MainPlaybtn.csb", {}, {"playbtnAni"}, {{"MainMenu.csb", "Playbtn"}}));
    add(sceneFile("MainMoreFun.csb", {}, {"MoreFunAni"}, {{"MainMenu.csb", "MoreFun"}}));
    add(sceneFile("MainTitle.csb", {}, {"TitleAni"}, {{"MainMenu.csb", "Title"}}));
    add(sceneFile("MainGirl.csb", {}, {"Breathing", "MainAni"}, {{"MainMenu.csb", "Girl"}}));
    addFiles({"particles/playHeart.plist", "particles/stars.plist", "particles/shineStar.plist",
              "sounds/selection.mp3", "sounds/updated/selection.mp3", "sounds/welcome.mp3"});

    // Exit dialog.
    add(sceneFile("Armatures/black.csb", {}, {}));
    add(sceneFile("exitMenu.csb", {"text", "text/yes", "text/no"}, {"exitIn", "exitOut"}));

    // Privacy panel and level-up popup (no scene creates them, but their names are fixed).
    addFiles({"privecypolicy/backPenal.png", "privecypolicy/white.png", "privecypolicy/cross.png"});
    add(sceneFile("levelUpMenu_0.csb",
                  {"home", "next_btn", "replay", "capture", "popup", "popup/Text", "heart0", "heart1", "star"},
                  {"ToyRewardGiven", "TextAni"}));
    addFiles({"LevelUpReward/text2.png", "levelUp/texyt2.png", "sounds/congratulation.mp3"});

    // The parental gate in front of the links out (off as built, but a pack must let an adult pass it).
    addFiles({"parentalGate/dim.png", "parentalGate/panel.png", "parentalGate/holdBack.png",
              "parentalGate/holdFill.png", "parentalGate/cancel.png"});
    for (const auto& n : family("parentalGate/sum", 0, 7, ".png")) add(file(n));
    // The answer images are numbered from 10, so this range gives nine files, answer10.png to
    // answer18.png.
    for (const auto& n : family("parentalGate/answer", 10, 18, ".png")) add(file(n));

    // The frame of the activity scenes.
    addFiles({"home.png", "next.png", "black11.png", "capture.png", "particles/DressUpEnd.plist",
              "particles/tinyExp.plist", "particles/moveParticle.plist", "sounds/startSP.mp3"});
    for (const auto& n : family("sounds/Exp/", 0, 5, ".mp3")) add(file(n));

    // Flavour selection and activity board.
    std::vector<std::string> cakes = family("cake", 0, 4);
    // Ten node paths: cake0 to cake4, and the tick below each of them.
    add(sceneFile("selectioncake.csb", join({cakes, family("cake", 0, 4, "/tick")}), {"CakeButtonAni", "Empty"}));
    add(sceneFile("selection.csb", family("Board", 1, 4), {"ButtonCome", "ButtonAni", "BirdMove"}));

    // Shopping.
    add(sceneFile("Shopping.csb",
                  join({{"Girl", "Troylee", "StarShine", "dummyCoin", "HandPointer"},
                        family("item", 0, 17),
                        {"item3/tray", "item4/tray", "item6/tray", "item7/tray", "item8/tray"}}),
                  {"GirlMoveBack", "Handindi", "CoinMoveOnTable"}));
    add(sceneFile("ShoppingGirl.csb", {}, {"Breathing", "MainAni"}, {{"Shopping.csb", "Girl"}}));
    // One drop animation for each of the 18 goods, on the trolley's timeline and not on the
    // shop's. A change of GamePlaySceneShopping::kItemCount needs this range and the item nodes of
    // Shopping.csb changed with it.
    add(sceneFile("ShoppingTrolee.csb", {}, family("itemDrop", 0, 17), {{"Shopping.csb", "Troylee"}}));
    add(sceneFile("HandPointerindi.csb", {}, {"Handpointerindi"}, {{"Shopping.csb", "HandPointer"}}));
    add(file("sounds/completion.mp3"));

    // Cake making: the background, the girl, one mixing file per flavour.
    add(sceneFile("CakeMaking.csb", {"Girl"}, {}));
    add(sceneFile("CakeMakingGirl.csb", {}, {"Breathing", "MainAni"},
                  {{"CakeMaking.csb", "Girl"}, {"CupcakejuiceMaking.csb", "Girl"}, {"CakeDecoration.csb", "Girl"}}));
    for (const char* flavour : {"Strawbary", "PaneApply", "Apple", "Cholcate", "Vanila"}) {
        // Each flavour must offer the same nodes and animations under its own file name, such as
        // CakeMakingApple.csb. The itemEmpty and itemDrop ranges end at 8, one short of itemAni:
        // item 9 is hinted but has no pick-up or drop animation, as fits a chain's last item that
        // is tapped and not carried.
        add(sceneFile(std::string("CakeMaking") + flavour + ".csb", join({{"dummybowal"}, family("item", 0, 9)}),
                      join({family("itemAni", 0, 9),
                            family("itemEmpty", 0, 8),
                            family("itemDrop", 0, 8),
                            {"MixtureComing", "RemoveAllitem", "DoorOpen", "OvenButtonAni", "OvenRun"}})));
    }
    addFiles({"sounds/Microwavedoorclose.mp3", "sounds/MicrowaveSounds.mp3", "sounds/suger-pouring.mp3",
              "sounds/egg-crack.mp3", "sounds/drag.mp3", "sounds/pouring-liquid.mp3", "sounds/oil-drop.mp3",
              "sounds/mixer-sound.mp3"});

    // Cupcake and juice making.
    add(sceneFile("CupcakejuiceMaking.csb",
                  join({{"Girl", "CupCakeBg", "juiceBg", "CupCakeBg/dummybowal", "juiceBg/jugdummy"},
                        family("CupCakeBg/item", 0, 7),
                        family("juiceBg/item", 0, 3)}),
                  {}));
    add(sceneFile("CupcakeMaking.csb", {},
                  join({family("itemAni", 0, 7),
                        family("itemEmpty", 0, 6),
                        family("itemDrop", 0, 6),
                        {"MixtureCome", "RemoveAllitem", "DoorOpen", "OvenButtonAni", "OvenRun", "RemoveOven"}}),
                  {{"CupcakejuiceMaking.csb", "CupCakeBg"}}));
    // The animation names start with "juice", the form ItemChain builds from a prefix: "juice" +
    // "itemAni" + 0 gives "juiceitemAni0". Again the last item, 3, has only the hint.
    add(sceneFile("CupJuiceMaking.csb", {},
                  join({{"itemComing"},
                        family("juiceitemAni", 0, 3),
                        family("juiceitemEmpty", 0, 2),
                        family("juiceitemDrop", 0, 2),
                        {"MachineRun", "Removeitem", "JuiceDropinGlass"}}),
                  {{"CupcakejuiceMaking.csb", "juiceBg"}}));
    add(file("sounds/grander.mp3"));

    // Cake decoration.
    add(sceneFile("CakeDecoration.csb", {"Girl"}, {}));
    for (int v = 1; v <= 5; ++v) {
        // Variants count from 1, giving CakeDecorationSele1.csb to CakeDecorationSele5.csb. Here
        // item 4 has an itemEmpty animation but no itemDrop, unlike the kitchens' last item, which
        // has neither.
        add(sceneFile("CakeDecorationSele" + std::to_string(v) + ".csb",
                      join({{"dummy0"},
                            family("btn", 0, 4),
                            {"DecoGrid"},
                            family("DecoGrid/", 1, 4),
                            {"tickbutton", "Applyitem4"}}),
                      join({family("itemAni", 0, 4),
                            family("itemEmpty", 0, 4),
                            family("itemDrop", 0, 3),
                            {"GridCome", "GridOut"}})));
        // Four images for each variant, 20 in all, from CakeDecoTop/CakeTop1/1.png to
        // CakeDecoTop/CakeTop5/4.png.
        for (const auto& n : family("CakeDecoTop/CakeTop" + std::to_string(v) + "/", 1, 4, ".png")) add(file(n));
    }
    add(sceneFile("gameDone.csb", {"reply", "home1"}, {}));
    addFiles({"sounds/camera.mp3", "sounds/congratulation2.mp3"});
    return t;
}

}  // namespace

const std::vector<RequiredAsset>& requiredAssets() {
    // Built on the first call; later calls return the same vector, so references into it stay
    // valid until process exit.
    static const std::vector<RequiredAsset> table = build();
    return table;
}

const std::vector<std::string>& assetSearchPaths() {
    // The order decides which file wins when a name exists in more than one folder. Launch hands
    // the list to the engine in this order, and holdsPack walks it the same way, so both must keep
    // using this one list.
    static const std::vector<std::string> paths{"Armatures", "misc", "scenes", "sounds", "starsPop", "promotion"};
    return paths;
}

bool holdsPack(const stage::AssetSource& source, std::string& missing) {
    // Only the launch scene is looked for, so true does not mean that the rest of the table is
    // present.
    const std::string& launch = requiredAssets().front().file;
    for (const std::string& dir : assetSearchPaths())
        if (source.contains(std::string(dir).append("/").append(launch))) return true;
    if (source.contains(launch)) return true;
    // Written only on failure; on success the caller's string keeps what it held.
    missing = launch + " not found";
    return false;
}

}  // namespace cake
