// The particle files' numbers as floats: the grammar, the rounding (ties to even, digits far past the
// ninth), and the range, compared against the C++ library's own reader where the library has one.
#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/base/DecimalFloat.h"
#include "engine/scene/ParticleDef.h"

namespace {

using stage::parseDecimalFloat;

std::string zeros(size_t n) { return std::string(n, '0'); }

TEST(DecimalFloat, ReadsAndRejectsAsTheTableSays) {
    struct Case {
        std::string text;
        bool ok;
        float value;
    };
    const float denormMin = std::numeric_limits<float>::denorm_min();
    const std::vector<Case> cases = {
        {"0", true, 0.0f},
        {"270", true, 270.0f},
        {"-120.5", true, -120.5f},
        {".5", true, 0.5f},
        {"5.", true, 5.0f},
        {"-.25", true, -0.25f},
        {"00012", true, 12.0f},
        {"0.1", true, 0.1f},
        {"1E5", true, 1e5f},
        {"1e+05", true, 1e5f},
        {"2.5e-3", true, 2.5e-3f},
        {"0e999999999999", true, 0.0f},
        {"3.4028235e38", true, FLT_MAX},
        {"1e-40", true, 1e-40f},
        {"1e-45", true, denormMin},
        // Just above and at half the smallest float: the first rounds up, the tie goes to zero, i.e. lost.
        {"7.0064923216240854e-46", true, denormMin},
        {std::string("7.006492321624085354618647916449580656401309709382578858785341419448955") +
             "41342930300743319094181060791015625e-46",
         false, 0},
        // 2^24 + 1 and + 3 lie halfway between floats: ties to even; anything past the tie rounds up, however
        // far out it comes.
        {"16777217", true, 16777216.0f},
        {"16777219", true, 16777220.0f},
        {"16777217.000000000000000000000000000001", true, 16777218.0f},
        {"16777217." + zeros(300) + "1", true, 16777218.0f},
        {"1677721.7" + zeros(300) + "e1", true, 16777216.0f},
        {"123456789012345678901234567890", true, 123456789012345678901234567890.0f},
        {"0." + zeros(44) + "1", true, denormMin},
        // Out of range: too large, or too small to be anything but zero.
        {"3.40282357e38", false, 0},
        {"1e39", false, 0},
        {"1" + zeros(60), false, 0},
        {"-1e999", false, 0},
        {"1e-46", false, 0},
        {"1e-99999999999", false, 0},
        // Not the grammar.
        {"", false, 0},
        {"-", false, 0},
        {".", false, 0},
        {"-.", false, 0},
        {"+5", false, 0},
        {"--5", false, 0},
        {" 5", false, 0},
        {"5 ", false, 0},
        {"1,5", false, 0},
        {"1..2", false, 0},
        {"1e", false, 0},
        {"1e+", false, 0},
        {"1e5.5", false, 0},
        {"e5", false, 0},
        {"1.5x", false, 0},
        {"0x10", false, 0},
        {"inf", false, 0},
        {"-infinity", false, 0},
        {"nan", false, 0},
        {std::string("1\0", 2), false, 0},
    };
    for (const Case& c : cases) {
        float v = 42.0f;
        ASSERT_EQ(parseDecimalFloat(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        } else {
            EXPECT_EQ(v, 42.0f) << c.text << ": left untouched";
        }
    }
    float negativeZero = 1;
    ASSERT_TRUE(parseDecimalFloat("-0.000", negativeZero));
    EXPECT_TRUE(negativeZero == 0 && std::signbit(negativeZero));
}

// Under libstdc++ the reader it replaces is still here to compare with, over numbers of every shape and at
// every rounding boundary.
#if defined(__GLIBCXX__) && defined(__cpp_lib_to_chars)
TEST(DecimalFloat, AgreesWithFromChars) {
    std::mt19937 rng(19);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<std::string> corpus;
    char buf[256];
    for (int i = 0; i < 10000; ++i) {
        // The exact point halfway between a float and the next one up, and numbers a hair either side of it.
        uint32_t bits = static_cast<uint32_t>(rng()) % 0x7F800000u;
        float a = 0, b = 0;
        std::memcpy(&a, &bits, sizeof a);
        ++bits;
        std::memcpy(&b, &bits, sizeof b);
        double mid = (static_cast<double>(a) + static_cast<double>(b)) / 2;
        std::snprintf(buf, sizeof buf, "%.120e", mid);
        std::string exact = buf;
        corpus.push_back(exact);
        std::string e = exact.substr(exact.find('e'));
        std::string mantissa = exact.substr(0, exact.find('e'));
        while (mantissa.back() == '0') mantissa.pop_back();
        corpus.push_back(mantissa + "000000001" + e);
        std::snprintf(buf, sizeof buf, "%.9e", mid);
        corpus.push_back(buf);
        std::snprintf(buf, sizeof buf, "%.17g", static_cast<double>(a));
        corpus.push_back(buf);
    }
    for (int i = 0; i < 20000; ++i) {
        // Numbers as people and editors write them, and some far out of range.
        std::string s = pick(0, 3) == 0 ? "-" : "";
        int whole = pick(0, 12), fraction = pick(0, 12);
        for (int k = 0; k < whole; ++k) s += static_cast<char>('0' + pick(0, 9));
        if (pick(0, 2) > 0) s += '.';
        for (int k = 0; k < fraction; ++k) s += static_cast<char>('0' + pick(0, 9));
        if (pick(0, 2) == 0) {
            s += pick(0, 1) ? 'e' : 'E';
            int sign = pick(0, 2);
            if (sign) s += sign == 1 ? '+' : '-';
            s += std::to_string(pick(0, 60));
        }
        corpus.push_back(s);
    }
    const char alphabet[] = "0123456789.eE+-x ";
    for (int i = 0; i < 20000; ++i) {
        // Junk made of the characters numbers are made of.
        std::string s;
        for (int k = pick(0, 8); k > 0; --k) s += alphabet[pick(0, sizeof alphabet - 2)];
        corpus.push_back(s);
    }
    int accepted = 0;
    for (const std::string& s : corpus) {
        float theirs = 0, ours = 0;
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), theirs);
        bool theyRead = ec == std::errc() && end == s.data() + s.size() && std::isfinite(theirs);
        ASSERT_EQ(parseDecimalFloat(s, ours), theyRead) << "'" << s << "'";
        if (!theyRead) continue;
        ++accepted;
        uint32_t theirBits = 0, ourBits = 0;
        std::memcpy(&theirBits, &theirs, sizeof theirBits);
        std::memcpy(&ourBits, &ours, sizeof ourBits);
        ASSERT_EQ(ourBits, theirBits) << "'" << s << "'";
    }
    EXPECT_GT(accepted, 45000);  // the corpus is mostly numbers, not junk
}
#endif

// The particle reader around it: surrounding space and one leading '+' are the file's, the rest is the number's.
TEST(DecimalFloat, ParticleFilesKeepTheirSpacesAndPlusSigns) {
    auto angle = [](const std::string& text, std::string* error = nullptr) {
        auto def =
            stage::parseParticleDef("<plist><dict><key>angle</key><real>" + text + "</real></dict></plist>", error);
        return def ? std::optional<float>(def->angle) : std::nullopt;
    };
    EXPECT_EQ(angle(" \t+2.5e1\r\n"), 25.0f);
    EXPECT_EQ(angle("+-5"), -5.0f);
    EXPECT_EQ(angle("-1.00"), -1.0f);
    std::string error;
    EXPECT_FALSE(angle("++5", &error));
    EXPECT_NE(error.find("'++5' is not a finite number"), std::string::npos) << error;
    EXPECT_FALSE(angle("1e40"));
    EXPECT_FALSE(angle("1 5"));
}

}  // namespace
