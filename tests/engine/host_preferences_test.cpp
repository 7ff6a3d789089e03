// The settings store on the host's side: nothing kept in the library, every read asks the host, every write
// goes to it at once and in order, flush on background and at the end, no file of the library's own.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/core/FileUtils.h"
#include "engine/services/HostPreferences.h"
#include "engine/services/SettingsStore.h"
#include "game/activities/CakeSelection.h"
#include "game/assets/RequiredAssets.h"
#include "tests/support/GameFixture.h"

namespace {

using Value = stage::SettingsStore::Value;

// What the host holds and what it was asked, shared between the test and the store's host.
struct HostSide {
    std::map<std::string, Value> values;
    std::vector<std::string> calls;  // "get soundState", "put touchState", "flush"
    std::vector<std::pair<std::string, Value>> puts;
    int reads(const std::string& key) const {
        int n = 0;
        for (const auto& c : calls) n += c == "get " + key;
        return n;
    }
};

// A host store in memory that, like the platform's, answers the default for a key of another type.
class MemoryHost : public stage::HostPreferences {
public:
    explicit MemoryHost(std::shared_ptr<HostSide> side) : side_(std::move(side)) {}
    bool getBool(const std::string& k, bool d) override { return get(k, d); }
    int getInt(const std::string& k, int d) override { return get(k, d); }
    std::string getString(const std::string& k, const std::string& d) override { return get(k, d); }
    void putBool(const std::string& k, bool v) override { put(k, v); }
    void putInt(const std::string& k, int v) override { put(k, v); }
    void putString(const std::string& k, const std::string& v) override { put(k, v); }
    bool flush() override {
        side_->calls.emplace_back("flush");
        return true;
    }
    std::string describe() const override { return "a host in memory"; }

private:
    template <class T>
    T get(const std::string& k, T def) {
        side_->calls.push_back("get " + k);
        const auto it = side_->values.find(k);
        return it != side_->values.end() && std::holds_alternative<T>(it->second) ? std::get<T>(it->second) : def;
    }
    void put(const std::string& k, Value v) {
        side_->calls.push_back("put " + k);
        side_->puts.emplace_back(k, v);
        side_->values[k] = std::move(v);
    }
    std::shared_ptr<HostSide> side_;
};

class HostStoreTest : public testing_support::GameFixture {
protected:
    void SetUp() override {
        hostPreferences_ = [side = host] { return std::make_unique<MemoryHost>(side); };
        GameFixture::SetUp();
        for (const auto& d : cake::assetSearchPaths()) stage::Engine::get().files().addSearchPath(d);
    }
    std::shared_ptr<HostSide> host = std::make_shared<HostSide>();
};

TEST_F(HostStoreTest, ReadsAskTheHostEveryTimeAndWritesReachItAtOnceInOrder) {
    stage::SettingsStore& s = store();
    ASSERT_TRUE(s.onHost());
    EXPECT_EQ(s.getInt("useCase", 2), 2);
    host->values["useCase"] = 3;  // the host, between two reads
    EXPECT_EQ(s.getInt("useCase", 2), 3);
    host->values["useCase"] = std::string("3");
    EXPECT_EQ(s.getInt("useCase", 2), 2) << "another type reads as the default";

    std::vector<std::pair<std::string, Value>> observed;
    s.setObserver([&](const std::string& k, const Value& v) { observed.emplace_back(k, v); });
    s.setBool("touchState", false);
    s.setBool("touchState", false);  // the same value again is still handed over
    s.setInt("CakeSelection", 4);
    s.setString("rules", std::string("a\0b", 3));
    EXPECT_EQ(host->puts, observed);
    EXPECT_EQ(observed.size(), 4u);
    EXPECT_FALSE(s.dirty());

    const size_t before = host->calls.size();
    frames(3);
    EXPECT_EQ(host->calls.size(), before) << "the end of a frame neither writes nor flushes";
    stage::Engine::get().enterBackground();
    EXPECT_EQ(host->calls.back(), "flush");
    stopEngine();
    EXPECT_EQ(host->calls.back(), "flush") << "the engine's end commits";
    EXPECT_FALSE(std::filesystem::exists(dataDir_ + "/shared_prefs")) << "the library keeps no file";
    startEngine();
}

// The activities' big-banner poll reads the host's flag every 2 s and stops at the first read that finds it.
TEST_F(HostStoreTest, AHostWrittenBigBannerCrossStopsThePoll) {
    stage::Engine::get().director().runWithScene(cake::GamePlaySceneCakeSelection::createScene());
    auto* layer = dynamic_cast<cake::ActivityScene*>(this->layer());
    ASSERT_NE(layer, nullptr);
    layer->loadBigBanner();
    EXPECT_TRUE(layer->touchLocked());
    seconds(4.1);
    EXPECT_EQ(host->reads("BigBannerCross"), 3);
    host->values["BigBannerCross"] = true;
    seconds(2);
    EXPECT_EQ(host->reads("BigBannerCross"), 4);
    EXPECT_FALSE(layer->touchLocked()) << "the poll saw the host's value";
    seconds(6);
    EXPECT_EQ(host->reads("BigBannerCross"), 4) << "and stopped";
}

}  // namespace
