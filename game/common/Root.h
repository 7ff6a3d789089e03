// The game's line to the host activity: static Java methods for advertising and a device identifier.
#pragma once

#include <string>

namespace cake {

class Root {
public:
    // The single instance, created on first use and kept for the whole process.
    static Root* RootObject;
    static Root* getInstance();

    void loadAds(int kind);  // host "loadAd"
    void showAds(int kind);  // host "showAd"
    void hideAds(int kind);  // host "hideAd"

    const std::string& deviceId() const { return deviceId_; }

private:
    Root();

    std::string deviceId_;
};

}  // namespace cake
