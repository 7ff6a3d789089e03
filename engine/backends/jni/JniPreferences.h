// The settings store on a Java host's side: the static methods of org.sweetbakery.cakegame.HostPreferences,
// found through the loader of the host's classes. Values are never kept here: each read is a call into the
// host. Calls happen on the host's rendering thread, like every other call into Java.
#pragma once

#include <memory>
#include <string>

#include <jni.h>

#include "engine/services/HostPreferences.h"

namespace stage {

class JniPreferences : public HostPreferences {
public:
    static constexpr const char* kClassName = "org.sweetbakery.cakegame.HostPreferences";

    // The host's class with its whole method list, or null when the host has none (nothing logged: the
    // library then keeps its own file and says so) or one that lacks a method (logged).
    static std::unique_ptr<HostPreferences> find();

    ~JniPreferences() override;
    JniPreferences(const JniPreferences&) = delete;
    JniPreferences& operator=(const JniPreferences&) = delete;

    bool getBool(const std::string& key, bool def) override;
    int getInt(const std::string& key, int def) override;
    std::string getString(const std::string& key, const std::string& def) override;
    void putBool(const std::string& key, bool value) override;
    void putInt(const std::string& key, int value) override;
    void putString(const std::string& key, const std::string& value) override;
    bool flush() override;
    std::string describe() const override { return kClassName; }

    struct Methods {
        jmethodID getBoolean, getInt, getString, putBoolean, putInt, putString, flush;
    };

private:
    JniPreferences(jclass cls, const Methods& m) : class_(cls), m_(m) {}

    jclass class_;  // a global reference: the class stays loaded, so the method ids stay valid
    Methods m_;
};

}  // namespace stage
