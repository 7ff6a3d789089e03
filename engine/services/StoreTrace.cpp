/*
 * Hooks the store's observer so that writes become "store" trace events; visiting the variant
 * records the value under its own type.
 */
#include "engine/services/StoreTrace.h"

#include "engine/base/Trace.h"
#include "engine/services/SettingsStore.h"

namespace stage {

void traceStoreWrites(SettingsStore& store) {
    store.setObserver([](const std::string& key, const SettingsStore::Value& v) {
        trace::Fields f{{"key", key}, {"type", SettingsStore::typeName(v)}};
        std::visit([&](const auto& value) { f["value"] = value; }, v);
        trace::emit("store", f);
    });
}

}  // namespace stage
