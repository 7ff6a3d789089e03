/*
 * Keeps the current application in a process-wide pointer and sends web address requests to a
 * replacement opener or, when none is set, to the running engine's platform.
 */
#include "engine/core/Application.h"

#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/core/Engine.h"

namespace stage {

namespace {
Application* g_app = nullptr;
std::function<bool(const std::string&)> g_opener;
}  // namespace

Application::Application() { g_app = this; }

Application::~Application() {
    // A newer application may have registered since; its pointer must survive this destructor.
    if (g_app == this) g_app = nullptr;
}

Application* Application::getInstance() { return g_app; }

void Application::setUrlOpener(std::function<bool(const std::string&)> opener) { g_opener = std::move(opener); }

bool Application::openURL(const std::string& url) {
    trace::emit("url", {{"url", url}});
    STAGE_LOGD("APP", "open url %s", url.c_str());
    if (g_opener) return g_opener(url);
    return Engine::running() && Engine::get().platform().openURL(url);
}

}  // namespace stage
