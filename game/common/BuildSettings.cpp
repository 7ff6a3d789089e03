/*
 * Keeps the one process-wide set of build settings and replaces a single field when given its name
 * as text.
 */
#include "game/common/BuildSettings.h"

namespace cake {

BuildSettings& buildSettings() {
    static BuildSettings settings;
    return settings;
}

bool BuildSettings::set(const std::string& name, const std::string& value) {
    if (name == "parentalGate") {
        if (value != "true" && value != "false" && value != "1" && value != "0") return false;
        parentalGate = value == "true" || value == "1";
        return true;
    }
    // The two arrays run in parallel: names[i] selects slots[i], so a new text setting needs an
    // entry at the same position in both. An empty value is stored like any other.
    std::string* slots[] = {&storePackageId,    &developerPageUrl, &privacyPolicyUrl,
                            &hostActivityClass, &bigBannerMetaUrl, &moreAppsMetaUrl};
    const char* names[] = {"storePackageId",    "developerPageUrl", "privacyPolicyUrl",
                           "hostActivityClass", "bigBannerMetaUrl", "moreAppsMetaUrl"};
    for (size_t i = 0; i < std::size(names); ++i) {
        if (name == names[i]) {
            *slots[i] = value;
            return true;
        }
    }
    return false;
}

}  // namespace cake
