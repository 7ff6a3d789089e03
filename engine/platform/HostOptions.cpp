/*
 * Parses a host's arguments into HostOptions and passes build settings to the one handler held in
 * g_settings. Parsing only collects the --set pairs; applyBuildSettings gives them to the handler
 * later, so the handler has to be registered by then or a non-empty list is refused.
 */
#include "engine/platform/HostOptions.h"

#include <string>

namespace stage {

namespace {
BuildSettingHandler g_settings;
}

void setBuildSettingHandler(BuildSettingHandler handler) { g_settings = std::move(handler); }

bool applyBuildSettings(const std::vector<std::pair<std::string, std::string>>& settings, std::string& error) {
    for (const auto& [name, value] : settings) {
        // A dry run over the names comes first, so an unknown one late in the list leaves the
        // earlier ones unset.
        if (!g_settings || !g_settings(name, value, false)) {
            error = "unknown build setting '" + name + "'";
            return false;
        }
    }
    for (const auto& [name, value] : settings) g_settings(name, value, true);
    return true;
}

bool parseHostOptions(const std::vector<std::string>& args, HostOptions& out, std::string& error) {
    // Filled aside and moved out only at the end, so a failed parse leaves the caller's options as
    // they were.
    HostOptions o;
    // A Java string may hold NUL, which would cut a path short where the system reads it.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i].find('\0') != std::string::npos) {
            error = "option " + std::to_string(i) + " holds a NUL character";
            return false;
        }
    }
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& slot) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            // Stepping i here keeps the main loop from reading the value as an option.
            slot = args[++i];
            return true;
        };
        if (a == "--assets") {
            if (!value(o.assets)) return false;
        } else if (a == "--data") {
            if (!value(o.data)) return false;
        } else if (a == "--trace") {
            if (!value(o.trace)) return false;
        } else if (a == "--record") {
            if (!value(o.record)) return false;
        } else if (a == "--set") {
            std::string kv;
            if (!value(kv)) return false;
            // The first '=' splits: A=b=c gives A and b=c, A= gives an empty value, and =b is
            // refused.
            auto eq = kv.find('=');
            if (eq == std::string::npos || eq == 0) {
                error = "bad --set '" + kv + "' (expected NAME=VALUE)";
                return false;
            }
            o.settings.emplace_back(kv.substr(0, eq), kv.substr(eq + 1));
        } else if (a == "--verbose" || a == "-v") {
            o.verbose = true;
        } else {
            error = "unknown option '" + a + "'";
            return false;
        }
    }
    out = std::move(o);
    return true;
}

}  // namespace stage
