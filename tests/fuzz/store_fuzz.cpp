// The settings file as the host or a damaged disk may leave it: the store opens it, keeps what it cannot
// type, writes it back, and the written file opens again to the same values.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/base/Log.h"
#include "engine/services/SettingsStore.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/Files.h"

namespace {

size_t filesIn(const std::string& dir) {
    std::error_code ec;
    size_t n = 0;
    for (auto it = std::filesystem::directory_iterator(dir, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec))
        ++n;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    stage::setLogQuiet(true);
    const std::string dir = fuzz::scratchDir() + "/shared_prefs";
    const std::string file = dir + "/settings.xml";
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    fuzz::writeFile(file, data, size);

    // A key of every type, with text that needs quoting, so the rewrite has something of its own to keep.
    const std::string text = "a<b>&\"c\"\n\t' \x01 end";
    {
        stage::SettingsStore store(file);
        store.getBool("useCase");
        store.getInt("BigBannerCross");
        store.getString("isOnMain");
        store.setBool("fuzzBool", true);
        store.setInt("fuzzInt", -7);
        store.setString("fuzzString", text);
        if (!store.flush()) std::abort();
    }
    const size_t afterFirst = filesIn(dir);
    const std::string written = testsupport::readFile(file);
    {
        // What the store wrote it must read back whole, without setting it aside.
        stage::SettingsStore again(file);
        if (filesIn(dir) != afterFirst) std::abort();
        if (!again.getBool("fuzzBool") || again.getInt("fuzzInt") != -7 || again.getString("fuzzString") != text)
            std::abort();
        again.setInt("fuzzInt", -7);
        again.setBool("fuzzBool", false);
        again.setBool("fuzzBool", true);
        if (!again.flush()) std::abort();
    }
    // Rewriting unchanged values gives the same bytes: nothing grows from one start to the next.
    if (testsupport::readFile(file) != written) std::abort();
    return 0;
}
