// Zip archives as the pack (an APK or a pack.zip): opened and indexed, then the entries read, both with the
// pack at the root and below "assets/". Refusing is fine; a crash, a leak or an allocation beyond the
// caps is not.
#include <cstdint>
#include <string>

#include "engine/base/Log.h"
#include "engine/core/ZipSource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    stage::setLogQuiet(true);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const char* folder : {"", "assets"}) {
        std::string error;
        auto pack = stage::ZipSource::fromBytes(bytes, folder, "fuzz.zip", error);
        if (!pack) continue;
        // Enough entries to reach every kind of damage; each may declare up to the cap.
        int left = 32;
        for (const std::string& name : pack->list()) {
            if (left-- == 0) break;
            if (pack->contains(name)) (void)pack->read(name);
        }
        (void)pack->read("../outside");
    }
    return 0;
}
