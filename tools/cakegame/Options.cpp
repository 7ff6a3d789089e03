/*
 * Turns the command line into an Options value, or into no value and a message in `error`. One
 * pass over the arguments checks each value as it is met and stops at the first bad one. Paths are
 * made absolute, and a pack named by the user opened, only after that pass, so a mistyped option
 * costs no file access to the pack. Fields left empty are filled later by Host::launch, which
 * calls defaultDataDir when no data folder was given.
 */
#include "tools/cakegame/Options.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "engine/core/AssetSource.h"
#include "engine/platform/HostOptions.h"
#include "engine/platform/UserDataDir.h"
#include "game/assets/RequiredAssets.h"
#include "game/common/BuildSettings.h"
#include "tools/cakegame/StartScene.h"

namespace cakegame {

namespace {

// Digits only (no sign, no spaces), within [lo, hi]; strtoull alone would take "-1" or "12abc".
bool wholeNumber(const char* s, unsigned long long lo, unsigned long long hi, unsigned long long& out) {
    // The loop below would accept an empty string, as it has no character to object to.
    if (!*s) return false;
    for (const char* c = s; *c; ++c)
        if (*c < '0' || *c > '9') return false;
    // strtoull reports overflow through errno but never clears it, so an older error would
    // otherwise reject a good number. A value too long for the type comes back as the largest one,
    // which the range check alone would pass if `hi` were that large.
    errno = 0;
    out = std::strtoull(s, nullptr, 10);
    return errno == 0 && out >= lo && out <= hi;
}

// An option's whole-number value within [lo, hi]; else false with the message that says what it takes.
bool numberOption(const char* name, const char* v, unsigned long long lo, unsigned long long hi,
                  unsigned long long& out, std::string& error) {
    if (wholeNumber(v, lo, hi, out)) return true;
    error = std::string("bad ") + name + " '" + v + "' (expected a whole number from " + std::to_string(lo) + " to " +
            std::to_string(hi) + ")";
    return false;
}

// Relative to the working folder at start, so that nothing later depends on where it is.
std::string absolute(const std::string& path) {
    std::error_code ec;
    // Normalising works on the text alone, so the path need not exist yet: "out/../run" in /home
    // becomes /home/run. If the working folder can't be determined, the path stays as given.
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

// Reads "WxH" with both sides from 16 to 8192; `w` and `h` are written only on success.
bool parseScreen(const std::string& s, int& w, int& h) {
    auto x = s.find('x');
    if (x == std::string::npos) return false;
    char* end = nullptr;
    long ww = std::strtol(s.c_str(), &end, 10);
    // The first number must stop exactly at the "x". For "1280x720" that is offset 4; "12a0x720"
    // stops at the "a" and is refused.
    if (end != s.c_str() + x) return false;
    long hh = std::strtol(s.c_str() + x + 1, &end, 10);
    // The second number must reach the end of the string, so "1280x720x2" fails. A missing side,
    // as in "1280x", reads as 0 and falls to the lower limit.
    if (*end != '\0' || ww < 16 || hh < 16 || ww > 8192 || hh > 8192) return false;
    w = static_cast<int>(ww);
    h = static_cast<int>(hh);
    return true;
}
}  // namespace

std::optional<Options> parseOptions(int argc, char** argv, int first, std::string& error) {
    Options o;
    for (int i = first; i < argc; ++i) {
        std::string_view a = argv[i];
        // Takes the next argument whatever it looks like, even one starting with a dash, and moves
        // `i` past it so that the loop doesn't read it again as an option.
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                error = std::string(name) + " needs a value";
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--assets") {
            const char* v = value("--assets");
            if (!v) return std::nullopt;
            o.assets = v;
        } else if (a == "--data") {
            const char* v = value("--data");
            if (!v) return std::nullopt;
            o.data = v;
        } else if (a == "--screen") {
            const char* v = value("--screen");
            if (!v) return std::nullopt;
            if (!parseScreen(v, o.screenW, o.screenH)) {
                error = std::string("bad --screen '") + v + "' (expected WxH, e.g. 1280x720)";
                return std::nullopt;
            }
        } else if (a == "--trace") {
            const char* v = value("--trace");
            if (!v) return std::nullopt;
            o.trace = v;
        } else if (a == "--set") {
            const char* v = value("--set");
            if (!v) return std::nullopt;
            std::string kv = v;
            auto eq = kv.find('=');
            // A throwaway BuildSettings tests the name and value here, so a bad pair fails at
            // parsing; Host::launch applies the accepted pairs to the real settings. The split is
            // at the first "=", so later ones stay in the value.
            cake::BuildSettings probe;
            if (eq == std::string::npos || !probe.set(kv.substr(0, eq), kv.substr(eq + 1))) {
                error = "bad --set '" + kv +
                        "' (expected NAME=VALUE with NAME one of storePackageId, developerPageUrl, "
                        "privacyPolicyUrl, hostActivityClass, bigBannerMetaUrl, moreAppsMetaUrl; "
                        "or parentalGate=true/false)";
                return std::nullopt;
            }
            o.settings.emplace_back(kv.substr(0, eq), kv.substr(eq + 1));
        } else if (a == "--start") {
            const char* v = value("--start");
            if (!v) return std::nullopt;
            if (!checkStartScene(v, error)) return std::nullopt;
            o.start = v;
        } else if (a == "--record") {
            const char* v = value("--record");
            if (!v) return std::nullopt;
            o.record = v;
        } else if (a == "--out") {
            const char* v = value("--out");
            if (!v) return std::nullopt;
            o.out = v;
        } else if (a == "--seed") {
            const char* v = value("--seed");
            if (!v) return std::nullopt;
            unsigned long long seed = 0;
            if (!numberOption("--seed", v, 0, kMaxSeed, seed, error)) return std::nullopt;
            o.seed = static_cast<unsigned>(seed);
        } else if (a == "--events") {
            const char* v = value("--events");
            if (!v) return std::nullopt;
            unsigned long long events = 0;
            if (!numberOption("--events", v, 1, kMaxEvents, events, error)) return std::nullopt;
            o.events = static_cast<int>(events);
        } else if (a == "--verbose" || a == "-v") {
            // A lone "-" is no option: it falls through to the positional arguments.
            o.verbose = true;
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            error = "unknown option " + std::string(a);
            return std::nullopt;
        } else {
            o.positional.emplace_back(a);
        }
    }
    if (!o.assets.empty()) {
        o.assets = absolute(o.assets);
        // Opened once, here: the runs of the command share it, an archive's directory is read once.
        o.source = stage::openAssetPack(o.assets, error, cake::holdsPack);
        if (!o.source) return std::nullopt;
    }
    if (!o.data.empty()) o.data = absolute(o.data);
    // "-" is kept as it stands, since making it absolute would turn it into a file of that name in
    // the working folder.
    if (!o.trace.empty() && o.trace != "-") o.trace = absolute(o.trace);
    if (!o.record.empty()) o.record = absolute(o.record);
    return o;
}

// A persistent folder is the user's own and outlives the run; Host asks for it when it opens a
// window. Otherwise the folder is temporary, and Host removes it on teardown.
std::string defaultDataDir(bool persistent) {
    namespace fs = std::filesystem;
    if (persistent) return stage::perUserDataDir();
    std::string templ = (fs::temp_directory_path() / "cakegame-XXXXXX").string();
    // mkdtemp creates the folder and overwrites the X's in `templ` itself, so the string returned
    // below holds the real name. Separate runs get separate folders and don't contend for one
    // settings store.
    if (!mkdtemp(templ.data())) return (fs::temp_directory_path() / "cakegame-run").string();
    return templ;
}

}  // namespace cakegame
