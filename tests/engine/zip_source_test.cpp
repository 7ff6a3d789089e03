/*
 * Checks ZipSource against archives that ZipBuilder makes in memory, so no zip on disk is needed.
 * The tests open the bytes through one helper and read entries back by names relative to a chosen
 * folder. The sound archive from apk() serves the plain reading test and, cut or overwritten at
 * offsets taken from ZipLayout, several refusal cases. Failure has two levels: a null source with
 * text in error, or a source that opens but gives nullopt for the damaged entry.
 */
#include "engine/core/ZipSource.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/support/ZipBuilder.h"

namespace {

using stage::ZipSource;
using testing_support::ZipBuilder;
using testing_support::ZipEntry;
using testing_support::ZipLayout;

// The fixed label "test.zip" is what the tests later look for in location() and in error texts.
std::unique_ptr<ZipSource> open(std::string bytes, const std::string& folder, std::string& error) {
    return ZipSource::fromBytes(std::move(bytes), folder, "test.zip", error);
}

// An APK's layout: the pack under assets/, beside the app's code.
ZipBuilder apk() {
    ZipBuilder z;
    z.add("classes.dex", "dex\n035");
    z.add("lib/arm64-v8a/libcakegame.so", std::string(3000, '\x7f'), true);
    // Directory entries end in a slash and carry no data; list() must leave them out.
    z.add("assets/", "");
    z.add("assets/scenes/", "");
    z.add("assets/scenes/menu.csb", std::string(5000, '{') + "menu", true);
    z.add("assets/art/a.png", "\x89PNG stored", false);
    // An entry that exists but is empty must read as "", which differs from the nullopt of a
    // missing name.
    z.add("assets/empty.txt", "", true);
    return z;
}

TEST(ZipSource, ReadsStoredAndDeflatedEntriesOfItsFolderOnly) {
    std::string error;
    auto src = open(apk().bytes(), "assets", error);
    ASSERT_TRUE(src) << error;
    EXPECT_EQ(src->location(), "test.zip!/assets");
    EXPECT_TRUE(src->archived());
    // Names come back without the "assets/" prefix and in sorted order: scenes/menu.csb was added
    // first but is listed last.
    EXPECT_EQ(src->list(), (std::vector<std::string>{"art/a.png", "empty.txt", "scenes/menu.csb"}));
    EXPECT_EQ(src->read("scenes/menu.csb"), std::string(5000, '{') + "menu");
    EXPECT_EQ(src->read("art/a.png"), "\x89PNG stored");
    EXPECT_EQ(src->read("empty.txt"), "");
    // Names as the game may write them resolve lexically; none climbs out of the folder.
    EXPECT_EQ(src->read("scenes/../art/./a.png"), "\x89PNG stored");
    // classes.dex is in the archive but outside the folder, and "scenes" names a directory, so
    // neither counts as an entry here.
    for (const char* outside : {"classes.dex", "../classes.dex", "scenes", "scenes/", "missing.png", ""}) {
        EXPECT_FALSE(src->contains(outside)) << outside;
        EXPECT_EQ(src->read(outside), std::nullopt) << outside;
    }

    // An empty folder name opens the archive from its root, which makes classes.dex reachable.
    auto whole = open(apk().bytes(), "", error);
    ASSERT_TRUE(whole) << error;
    EXPECT_EQ(whole->read("classes.dex"), "dex\n035");
    EXPECT_EQ(whole->location(), "test.zip!/");

    EXPECT_FALSE(open(apk().bytes(), "res", error));
    EXPECT_NE(error.find("no folder res in test.zip"), std::string::npos) << error;
}

// Outside input: each archive is refused whole, or the damaged entry gives nothing and one log line while
// the sound entry beside it still reads.
TEST(ZipSource, HostileArchivesAreRefusedOrGiveNothing) {
    const std::string zeros(8 << 20, '\0');
    struct Case {
        // Refused cases leave entry and logged null, since no entry is read and no log line is
        // checked for them.
        const char* what;
        std::function<std::string()> bytes;
        bool refused;        // the whole archive
        const char* entry;   // else: this entry gives nothing
        const char* logged;  // in its one log line
    };
    // Puts a sound good.txt ahead of the bad entry, so each case also shows that the damage stays
    // local.
    auto with = [](ZipEntry bad) {
        ZipBuilder z;
        z.add("good.txt", "good", true);
        z.add(std::move(bad));
        return z.bytes();
    };
    const Case cases[] = {
        {"an entry declaring 4 GB",
         [&] {
             // 0xfffffff0 is 4294967280, the figure expected in the log, while the real data is
             // five bytes.
             return with({"big.bin", "small", false, {}, 0xfffffff0u, {}});
         },
         false, "big.bin", "declares 4294967280 bytes"},
        {"an entry declaring more than its compressed bytes can hold",
         [&] {
             // 50 << 20 is 52428800. Deflate expands by roughly 1000 to 1 at most, so the few
             // bytes stored here can't yield that.
             return with({"lie.bin", "small", true, {}, 50u << 20, {}});
         },
         false, "lie.bin", "declares 52428800 bytes from"},
        {"an entry inflating far beyond what it declares",
         [&] {
             // The reverse lie: 8 MiB of zeros behind a declared size of 100 bytes.
             return with({"bomb.bin", zeros, true, {}, 100u, {}});
         },
         false, "bomb.bin", "bomb.bin"},
        {"a stored entry with a wrong CRC",
         [&] {
             return with({"s.txt", "stored", false, 0x1234u, {}, {}});
         },
         false, "s.txt", "CRC"},
        {"a deflated entry with a wrong CRC",
         [&] {
             return with({"d.txt", std::string(900, 'd'), true, 0x1234u, {}, {}});
         },
         false, "d.txt", "CRC"},
        {"a method other than stored or deflated",
         [&] {
             return with({"m.bin", "xyz", false, {}, {}, 12});
         },
         false, "m.bin", "method 12"},
        {"two entries of one name",
         [&] {
             // Neither "one" nor "two" may be returned, because nothing tells which of the entries
             // is meant.
             ZipBuilder z;
             z.add("good.txt", "good", true);
             z.add("twice.png", "one");
             z.add("twice.png", "two");
             return z.bytes();
         },
         false, "twice.png", "two entries named twice.png"},
        {"names that climb out or are absolute",
         [&] {
             // In "a/../../x" the first ".." cancels "a" and the second climbs out. Reading
             // "etc/passwd" shows that the bad names aren't trimmed into usable ones.
             ZipBuilder z;
             z.add("good.txt", "good", true);
             z.add("../../etc/passwd", "root");
             z.add("/etc/passwd", "root");
             z.add("a/../../x", "x");
             return z.bytes();
         },
         false, "etc/passwd", "names that leave their folder"},
        {"a truncated central directory",
         [&] {
             ZipLayout l;
             std::string b = apk().bytes(&l);
             // Drops the second half of the central directory but keeps the end record, which
             // still describes the full one.
             return b.substr(0, l.centralOffset + l.centralSize / 2) + b.substr(l.endOffset);
         },
         true, nullptr, nullptr},
        {"a directory pointing at its own end record",
         [&] {
             ZipLayout l;
             std::string b = apk().bytes(&l);
             // Offset 16 of the end record holds the start of the central directory.
             ZipBuilder::set32(b, l.endOffset + 16, static_cast<uint32_t>(l.endOffset));
             return b;
         },
         true, nullptr, nullptr},
        {"more entries declared than the directory holds",
         [&] {
             ZipLayout l;
             std::string b = apk().bytes(&l);
             // Offsets 8 and 10 hold the entry counts for this disk and in total. Both become
             // 65520 so that they agree, against the seven entries present; 0xffff is avoided
             // because zip64 uses it as a marker.
             ZipBuilder::set16(b, l.endOffset + 8, 0xfff0);
             ZipBuilder::set16(b, l.endOffset + 10, 0xfff0);
             return b;
         },
         true, nullptr, nullptr},
        {"a file cut short inside its data", [&] { return apk().bytes().substr(0, 100); }, true, nullptr, nullptr},
        {"no zip at all", [] { return std::string("not a zip archive, only text"); }, true, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        ::testing::internal::CaptureStderr();
        auto src = open(c.bytes(), "", error);
        std::optional<std::string> bad, good;
        if (src) {
            // A std::string must not be built from a null pointer, so a refused case that opened
            // after all reads "" and then fails on the check below.
            bad = src->read(c.entry ? c.entry : "");
            good = src->read("good.txt");
        }
        // Ends the capture before any check can leave the loop body; it spans both opening and
        // reading, so a line logged at either point is seen.
        const std::string log = ::testing::internal::GetCapturedStderr();
        if (c.refused) {
            EXPECT_FALSE(src);
            EXPECT_NE(error.find("test.zip"), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(src) << error;
        EXPECT_EQ(bad, std::nullopt);
        EXPECT_EQ(good, "good");
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        // Exactly one newline means one report per case, even where three bad names share it.
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    }
}

TEST(ZipSource, EntriesWithDamagedLocalHeadersGiveNothing) {
    // The local header of the second entry claims a name far longer than the file.
    ZipBuilder z;
    z.add("good.txt", "good");
    z.add("bad.txt", "bad");
    std::string b = z.bytes();
    // The first entry takes 30 bytes of fixed local header, 8 for "good.txt" and 4 for its stored
    // data, so the second header starts at 42.
    const size_t second = 30 + 8 + 4;
    // Offset 26 of a local header is the name length. The central directory stays intact, so the
    // archive opens and only reading bad.txt fails.
    ZipBuilder::set16(b, second + 26, 0xffff);
    std::string error;
    ::testing::internal::CaptureStderr();
    auto src = open(b, "", error);
    ASSERT_TRUE(src) << error;
    EXPECT_EQ(src->read("bad.txt"), std::nullopt);
    EXPECT_EQ(src->read("good.txt"), "good");
    ::testing::internal::GetCapturedStderr();
}

TEST(ZipSource, AHundredThousandEntriesAreIndexed) {
    ZipBuilder z;
    // 100000 is more than the 65535 that the end record's 16-bit count can express. Each body is
    // its own number, so a mixed-up index would show in the reads below.
    for (int i = 0; i < 100000; ++i) z.add("assets/f" + std::to_string(i), std::to_string(i));
    std::string error;
    auto src = open(z.bytes(), "assets", error);
    ASSERT_TRUE(src) << error;
    EXPECT_EQ(src->list().size(), 100000u);
    EXPECT_EQ(src->read("f99999"), "99999");
    EXPECT_EQ(src->read("f0"), "0");
}

}  // namespace
