// The host's own preference store (on a phone, the app's preferences), when the host offers one. The
// settings store then keeps nothing itself: every read asks the host, so what the host stored is seen by the
// next read, and every write is handed over when it happens.
#pragma once

#include <string>

namespace stage {

class HostPreferences {
public:
    virtual ~HostPreferences() = default;

    // The default when the key is absent, holds another type, or the host failed.
    virtual bool getBool(const std::string& key, bool def) = 0;
    virtual int getInt(const std::string& key, int def) = 0;
    virtual std::string getString(const std::string& key, const std::string& def) = 0;

    virtual void putBool(const std::string& key, bool value) = 0;
    virtual void putInt(const std::string& key, int value) = 0;
    virtual void putString(const std::string& key, const std::string& value) = 0;

    // Returns once every put so far is in the host's storage; false when the host failed.
    virtual bool flush() = 0;

    // Names the store for the log line that says which one is used.
    virtual std::string describe() const = 0;
};

}  // namespace stage
