// The game's application object: the engine calls its handlers when the surface is ready and when the
// app goes to the background or comes back.
#pragma once

#include <functional>
#include <string>

namespace stage {

class Application {
public:
    Application();  // registers itself as the single application
    virtual ~Application();
    static Application* getInstance();

    virtual void initGLContextAttrs() {}
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;

    // Asks the platform to open a web address (fire and forget).
    virtual bool openURL(const std::string& url);

    // Replaces the platform's way of opening an address (tests); the trace always records the request.
    static void setUrlOpener(std::function<bool(const std::string&)> opener);
};

}  // namespace stage
