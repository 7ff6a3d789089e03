/*
 * Starts the game: the native entry creates the application and keeps it in the holder, and the
 * launch callback prepares the view, the search paths and the run's flags before the director gets
 * the loading scene. The search paths are added before that scene is built, so it can find its
 * assets by name.
 */
#include "game/app/GameApplication.h"

#include "engine/base/Log.h"
#include "engine/core/AssetSource.h"
#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/core/FileUtils.h"
#include "engine/core/NativeEntry.h"
#include "engine/core/View.h"
#include "engine/platform/HostOptions.h"
#include "game/assets/RequiredAssets.h"
#include "game/common/BuildSettings.h"
#include "game/common/Keys.h"
#include "game/promotion/Promotion.h"
#include "game/screens/Splash.h"

namespace cake {

using namespace stage;

namespace {
constexpr Size kDesignResolution(960, 640);
}

std::unique_ptr<GameApplication>& applicationHolder() {
    static std::unique_ptr<GameApplication> holder;
    return holder;
}

GameApplication::~GameApplication() = default;

void GameApplication::initGLContextAttrs() {
    GLContextAttrs attrs;
    attrs.red = 8;
    attrs.green = 8;
    attrs.blue = 8;
    attrs.alpha = 8;
    attrs.depth = 24;
    attrs.stencil = 8;
    attrs.multisampling = 0;
    View::setGLContextAttrs(attrs);
}

bool GameApplication::applicationDidFinishLaunching() {
    Engine& engine = Engine::get();
    Director& director = engine.director();
    if (!director.openGLView())
        director.setOpenGLView(std::make_unique<View>("thisGame", engine.platform().surfaceSize()));
    director.setDisplayStats(false);
    director.setAnimationInterval(1.0f / 30);
    // ExactFit stretches the design area over the whole surface without keeping its proportions:
    // at 1920x1080, x scales by 2 and y by 1.6875.
    director.openGLView()->setDesignResolutionSize(kDesignResolution.width, kDesignResolution.height,
                                                   ResolutionPolicy::ExactFit);
    for (const std::string& dir : assetSearchPaths()) engine.files().addSearchPath(dir);

    auto scene = Splash::createScene();

    // Cleared before the promotion calls and before the scene runs, so values stored by an earlier
    // run are not taken for this one's.
    write(keys::downloadBigBanner, false);
    write(keys::downloadmoreapps, false);
    write(keys::dDone, false);
    write(keys::exitVisible, false);

    Promotion::getInstance()->callforMoreApps();
    Promotion::getInstance()->callForLinks();

    director.runWithScene(scene);
    return true;
}

void GameApplication::applicationDidEnterBackground() { Engine::get().director().stopAnimation(); }

void GameApplication::applicationWillEnterForeground() { Engine::get().director().startAnimation(); }

}  // namespace cake

extern "C" void stage_android_app_init(JNIEnv*) {
    STAGE_LOGD("main", "native entry: creating the application");
    auto& holder = cake::applicationHolder();
    holder = std::make_unique<cake::GameApplication>();
    // A host's --set NAME=VALUE reaches the build settings through the engine, which does not know them.
    stage::setBuildSettingHandler([](const std::string& name, const std::string& value, bool apply) {
        // Without apply the value goes to a temporary BuildSettings, so name and value are checked
        // while the live settings stay untouched.
        return apply ? cake::buildSettings().set(name, value) : cake::BuildSettings{}.set(name, value);
    });
    // And a host's --assets is checked for the game's own pack.
    stage::setAssetPackCheck(cake::holdsPack);
    // With an engine running, its shutdown frees the application; otherwise the holder keeps it
    // until process exit.
    if (stage::Engine::running()) stage::Engine::get().atShutdown([] { cake::applicationHolder().reset(); });
}
