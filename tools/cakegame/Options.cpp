#include "tools/cakegame/Options.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "game/common/BuildSettings.h"

namespace cakegame {

namespace {
bool parseScreen(const std::string& s, int& w, int& h) {
    auto x = s.find('x');
    if (x == std::string::npos) return false;
    char* end = nullptr;
    long ww = std::strtol(s.c_str(), &end, 10);
    if (end != s.c_str() + x) return false;
    long hh = std::strtol(s.c_str() + x + 1, &end, 10);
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
            cake::BuildSettings probe;
            if (eq == std::string::npos || !probe.set(kv.substr(0, eq), kv.substr(eq + 1))) {
                error = "bad --set '" + kv +
                        "' (expected NAME=VALUE with NAME one of storePackageId, developerPageUrl, "
                        "privacyPolicyUrl, hostActivityClass, bigBannerMetaUrl, moreAppsMetaUrl)";
                return std::nullopt;
            }
            o.settings.emplace_back(kv.substr(0, eq), kv.substr(eq + 1));
        } else if (a == "--out") {
            const char* v = value("--out");
            if (!v) return std::nullopt;
            o.out = v;
        } else if (a == "--seed") {
            const char* v = value("--seed");
            if (!v) return std::nullopt;
            o.seed = static_cast<unsigned>(std::strtoul(v, nullptr, 10));
        } else if (a == "--events") {
            const char* v = value("--events");
            if (!v) return std::nullopt;
            o.events = std::atoi(v);
            if (o.events <= 0) {
                error = "bad --events (expected a positive count)";
                return std::nullopt;
            }
        } else if (a == "--verbose" || a == "-v") {
            o.verbose = true;
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            error = "unknown option " + std::string(a);
            return std::nullopt;
        } else {
            o.positional.emplace_back(a);
        }
    }
    return o;
}

std::string defaultDataDir(bool persistent) {
    namespace fs = std::filesystem;
    if (persistent) {
        const char* xdg = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
        fs::path base = xdg && *xdg ? fs::path(xdg) : fs::path(home ? home : "/tmp") / ".local" / "share";
        return (base / "cakegame").string();
    }
    std::string templ = (fs::temp_directory_path() / "cakegame-XXXXXX").string();
    if (!mkdtemp(templ.data())) return (fs::temp_directory_path() / "cakegame-run").string();
    return templ;
}

}  // namespace cakegame
