/*
 * Forwards advertising requests to static methods of the host activity class, and asks that class
 * for a device identifier once, when the instance is built.
 */
#include "game/common/Root.h"

#include "engine/core/Engine.h"
#include "engine/services/JavaBridge.h"
#include "game/common/BuildSettings.h"

namespace cake {

using stage::JavaBridge;

Root* Root::RootObject = nullptr;

Root* Root::getInstance() {
    if (!RootObject) {
        RootObject = new Root();
        // Lives until the process ends; an engine torn down in a test takes it along.
        stage::Engine::get().atShutdown([] {
            // Clearing the pointer after the delete lets a later getInstance build a new object
            // and register its removal again.
            delete RootObject;
            RootObject = nullptr;
        });
    }
    return RootObject;
}

Root::Root() : deviceId_("1234567890") {
    // If the call yields no value, the initial text stays as the identifier.
    auto id = JavaBridge::callStaticString(buildSettings().hostActivityClass, "getUniqueID");
    if (id) deviceId_ = *id;
}

void Root::loadAds(int kind) { JavaBridge::callStaticVoid(buildSettings().hostActivityClass, "loadAd", kind); }
void Root::showAds(int kind) { JavaBridge::callStaticVoid(buildSettings().hostActivityClass, "showAd", kind); }
void Root::hideAds(int kind) { JavaBridge::callStaticVoid(buildSettings().hostActivityClass, "hideAd", kind); }

}  // namespace cake
