#include "engine/base/Trace.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace stage;

namespace {

class TraceTest : public ::testing::Test {
protected:
    void SetUp() override {
        trace::setClock(1234, 41.13349);
        trace::setSink([this](const std::string& line) { lines.push_back(line); });
    }
    void TearDown() override {
        trace::setSink({});
        trace::setClock(0, 0);
    }
    // The line as the JSON library writes the same fields itself: what every trace line looked like when
    // callers built the library's objects directly.
    static std::string reference(const char* ev, const nlohmann::ordered_json& fields) {
        nlohmann::ordered_json line = nlohmann::ordered_json::object();
        line["t"] = 41.133;
        line["f"] = 1234;
        line["ev"] = ev;
        for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = it.value();
        return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    std::vector<std::string> lines;
};

// One field of every kind the game traces, built either as the trace's own fields or as the JSON library's
// object, so that both sides of the comparison hold the same values.
template <class Object>
Object mixedFields() {
    const float volume = 0.3f;  // written as the double it widens to
    const unsigned id = 4000000000u;
    const size_t bytes = std::numeric_limits<size_t>::max();
    const long frame = -7;
    const std::string hostile = std::string("q\"uo\\te\n\t\x01 caf\xc3\xa9 ") + "\xff\xfe";  // bad UTF-8 at the end
    const std::string_view view = "a view";
    return {{"s", hostile}, {"b", true}, {"i", -12},    {"l", frame},  {"u", id},   {"z", bytes},
            {"v", volume},  {"d", 1e-7}, {"big", 1e21}, {"c", "text"}, {"w", view}, {"zero", 0.0}};
}

TEST_F(TraceTest, LinesAreTheBytesTheJsonLibraryWrites) {
    trace::emit("effect_stop_all");
    trace::emit("mixed", mixedFields<trace::Fields>());
    trace::emit("twice", {{"k", 1}, {"other", 2}, {"k", 3}});

    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], R"({"t":41.133,"f":1234,"ev":"effect_stop_all"})");
    EXPECT_EQ(lines[1], reference("mixed", mixedFields<nlohmann::ordered_json>()));
    EXPECT_EQ(lines[2], reference("twice", {{"k", 1}, {"other", 2}, {"k", 3}}));
    EXPECT_EQ(lines[2], R"({"t":41.133,"f":1234,"ev":"twice","k":1,"other":2})") << "a repeated key keeps its first";
}

TEST_F(TraceTest, FieldsAssignedByNameKeepTheirPlace) {
    trace::Fields f{{"key", "touchState"}, {"type", "bool"}};
    f["value"] = true;
    f["type"] = "int";  // replaced where it stands
    f["value"] = 3;
    trace::emit("store", f);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], R"({"t":41.133,"f":1234,"ev":"store","key":"touchState","type":"int","value":3})");
}

TEST_F(TraceTest, NothingIsWrittenWithoutASink) {
    trace::setSink({});
    EXPECT_FALSE(trace::enabled());
    trace::emit("scene", {{"name", "X"}});
    EXPECT_TRUE(lines.empty());
}

}  // namespace
