// About the game's own store: fifty keys of the three types, with text that needs escaping.
#pragma once

#include <string>

#include "engine/services/SettingsStore.h"

inline void fillLikeTheGame(stage::SettingsStore& store) {
    for (int i = 0; i < 50; ++i) {
        const std::string key = "moregameName" + std::to_string(i);
        if (i % 3 == 0) store.setBool(key, true);
        else if (i % 3 == 1) store.setInt(key, i * 1000);
        else store.setString(key, "https://example.com/promo/" + std::to_string(i) + "?a=1&b=<2>");
    }
}
