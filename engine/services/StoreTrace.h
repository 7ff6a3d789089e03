// Reports every settings-store write in the trace ("store" {key, type, value}), as the runner records it.
#pragma once

namespace stage {

class SettingsStore;

void traceStoreWrites(SettingsStore& store);

}  // namespace stage
