// The build's outside addresses and names. The runner may override them (--set NAME=VALUE).
#pragma once

#include <string>

namespace cake {

struct BuildSettings {
    std::string storePackageId = "com.sweetbakery.cakemaker";
    std::string developerPageUrl = "https://play.google.com/store/apps/dev?id=sweetbakery";
    std::string privacyPolicyUrl = "https://sweetbakery.example/privacy.html";
    std::string hostActivityClass = "org.sweetbakery.cakegame.HostActivity";
    std::string bigBannerMetaUrl;  // empty: the promotion requests fail quietly
    std::string moreAppsMetaUrl;
    // An adult check in front of every link out of the game; off as the game was built.
    bool parentalGate = false;

    // Sets one setting by name; false for an unknown name (or parentalGate other than true/false/1/0).
    bool set(const std::string& name, const std::string& value);
};

BuildSettings& buildSettings();

}  // namespace cake
