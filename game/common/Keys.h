// Every settings-store key of the game, with its type and the default its readers pass. Game code reads
// and writes the store only through these.
#pragma once

#include <string>

namespace cake {

struct BoolKey {
    const char* name;
    bool def = false;
};
struct IntKey {
    const char* name;
    int def = 0;
};
struct StringKey {
    const char* name;
    const char* def = "";
};

bool read(const BoolKey& k);
int read(const IntKey& k);
std::string read(const StringKey& k);
void write(const BoolKey& k, bool v);
void write(const IntKey& k, int v);
void write(const StringKey& k, const std::string& v);

namespace keys {

// Sound and input.
inline constexpr BoolKey soundState{"soundState", true};
inline constexpr BoolKey touchState{"touchState", true};

// Reset once per process start by launch.
inline constexpr BoolKey dDone{"dDone", false};
inline constexpr BoolKey exitVisible{"exitVisible", false};
inline constexpr BoolKey downloadBigBanner{"downloadBigBanner", false};
inline constexpr BoolKey downloadmoreapps{"downloadmoreapps", false};

// Reset by the loading scene each time it is built.
inline constexpr StringKey rulesMetaResponce{"rulesMetaResponce"};
inline constexpr StringKey rulesExitMetaResponce{"rulesExitMetaResponce"};
inline constexpr StringKey exitImagePath{"exitImagePath"};
inline constexpr StringKey adImagePath{"adImagePath"};
inline constexpr StringKey newImagePath{"newImagePath"};
inline constexpr BoolKey laodingImages{"laodingImages"};
inline constexpr BoolKey downloadAdImageComplete{"downloadAdImageComplete"};
inline constexpr BoolKey downloadExitImageComplete{"downloadExitImageComplete", false};
inline constexpr BoolKey downloadThumbImageComplete{"downloadThumbImageComplete"};

// Cross-promotion.
inline constexpr StringKey rulesloadBiggerBannerResponce{"rulesloadBiggerBannerResponce", ""};
inline constexpr StringKey rulesloadMoreAppResponce{"rulesloadMoreAppResponce", ""};
inline constexpr BoolKey internetoff{"internetoff"};
// Families: fixed words joined with a decimal index.
StringKey BiggBannerlinkget(int i);           // "BiggBannerlinkget" + i
StringKey moregameName(int i);                // "moregameName" + i
StringKey moregamelinkget(int i);             // "moregamelinkget" + i
BoolKey downloadComplete1gameName(int i);     // "downloadComplete1" + "gameName" + i
StringKey ImagePathgameNamePng(int i);        // "ImagePath" + "gameName" + i + ".png"
BoolKey downloadCompletemoregameName(int i);  // "downloadComplete" + "moregameName" + i
StringKey ImagePathmoregameNameJpg(int i);    // "ImagePath" + "moregameName" + i + ".jpg"

// Navigation and the baking run.
inline constexpr BoolKey callFromMain{"callFromMain", false};
inline constexpr BoolKey isUnityAdCalled{"isUnityAdCalled"};
inline constexpr IntKey CakeSelection{"CakeSelection", 0};
inline constexpr IntKey HandPointerPosition{"HandPointerPosition"};

// Advertising and overlays.
inline constexpr BoolKey isOnLoading{"isOnLoading", false};
inline constexpr BoolKey BigBannerload{"BigBannerload"};
inline constexpr IntKey useCase{"useCase", 2};
inline constexpr IntKey load{"load"};
inline constexpr BoolKey BigBannerCross{"BigBannerCross", false};
inline constexpr BoolKey isOnMain{"isOnMain", false};
inline constexpr BoolKey privacyload{"privacyload", false};

}  // namespace keys
}  // namespace cake
