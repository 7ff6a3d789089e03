/*
 * Exercises a settings store that keeps typed values in an XML file, by writing through one store
 * and checking the bytes on disk or what a second store reads back. The fixture supplies a fresh
 * folder per test, and a derived fixture adds a store with a pending change for tests where the
 * disk refuses the write. The groups run from text encoding and file format through flushing and
 * background writes to merging, leftover files and damaged input. A store writes only when it is
 * dirty, so tests that need the file rewritten change a value first.
 */
#include "engine/services/SettingsStore.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "tests/support/Emulation.h"
#include "tests/support/Files.h"

namespace fs = std::filesystem;
using stage::SettingsStore;

namespace {

// The temporary stream closes at the end of its statement, so the bytes are in the file on return.
// An existing file is truncated and rewritten in place, unlike a replacement by rename, and the
// merge test relies on that difference.
void writeBytes(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// What a store leaves in its folder: the file and the lock file it holds while open.
const std::vector<std::string> kStoreFiles = {"settings.xml", "settings.xml.lock"};

// Every name in the folder, to see what a write left behind.
std::vector<std::string> listDir(const fs::path& dir) {
    // Directory iteration has no defined order, so the names are sorted; kStoreFiles is written in
    // the same order and can be compared directly.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Gives every test its own root folder, so lock files, temporary files and set-aside files of one
// test cannot show up in another's directory listing.
class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the X characters in place, so this has to be a writable array and not
        // a pointer to a literal.
        char tmpl[] = "/tmp/settings_store_test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        // Only the path is set here; the shared_prefs folder does not exist yet. A test either
        // makes it with writeBytes or leaves it to the store's first successful flush.
        dir = root / "shared_prefs";
        file = dir / "settings.xml";
    }
    void TearDown() override {
        // The owner's permissions come back first because the read-only test can skip out early,
        // and remove_all could not empty a folder without write permission. The error_code
        // overloads keep a missing folder from throwing.
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root, ec);
    }
    fs::path root, dir, file;
};

// ---- exact round trip of hostile text -------------------------------------------------------------------

struct Hostile {
    const char* label;
    // A std::string and not a char pointer, since some samples contain NUL bytes and their length
    // has to survive.
    std::string text;
};

// Each sample aims at one way for text to get lost: markup characters, white space that parsers
// trim or normalise, characters XML 1.0 forbids, and bytes that are not valid UTF-8. The
// multi-byte sample is split into two literals because the letter e after \xa9 would otherwise be
// read as another hex digit.
std::vector<Hostile> hostileStrings() {
    return {
        {"empty", ""},
        {"xml specials", "<a href=\"x\" b='y'>&amp; &lt; ]]> </a>"},
        {"entity-looking text", "&#65; &#x41; &nbsp; &amp &; &#; &#xZZ; &#1114112;"},
        {"leading and trailing spaces", "  both  "},
        {"only spaces", "   "},
        {"only a newline", "\n"},
        {"line ends", "a\nb\r\nc\rd\n\n"},
        {"tabs", "\tx\t\t"},
        {"control characters", "\x01\x02\x08\x0b\x0c\x1b\x1f\x7f"},
        {"C1 controls and BOM", "\xc2\x80\xc2\x9f\xef\xbb\xbf"},
        {"multi-byte",
         "cr\xc3\xa8me br\xc3\xbbl\xc3\xa9"
         "e \xe2\x82\xac \xf0\x9f\x8e\x82 \xe4\xb8\xad"},
        {"invalid bytes", "\xff\xfe\x80\xc0\xaf"},
        {"truncated sequence at the end", "abc\xe2\x82"},
        {"encoded surrogate", "\xed\xa0\x80\xed\xbf\xbf"},
        {"above U+10FFFF", "\xf4\x90\x80\x80\xf8\x88\x80\x80\x80"},
        {"non-characters U+FFFE U+FFFF", "\xef\xbf\xbe\xef\xbf\xbf"},
        {"the code points used for raw bytes", "\xf4\x8f\xbe\x80\xf4\x8f\xbf\xbf\xf4\x8f\xbd\xbf"},
        {"a raw byte next to those code points", "\xf4\x8f\xbf\xf4\x8f\xbf\xbf\xbf"},
        {"NUL", std::string("a\0b\0", 4)},
        {"very long",
         [] {
             std::string s;
             // Runs through all 256 byte values 78 times and then through the first 32 again (78 *
             // 256 = 19968), so length is tested together with NUL, control characters and
             // malformed UTF-8.
             for (int i = 0; i < 20000; ++i) s += static_cast<char>(i % 256);
             return s;
         }()},
    };
}

// What a strict XML 1.0 reader accepts as raw content: UTF-8 with no control character but tab and newline.
bool rawContentIsXml(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // Carriage return is refused here too: an XML parser turns a raw one into a newline, so it
        // only survives in escaped form.
        if (b < 0x20 && b != '\n' && b != '\t') return false;
        // The tests go from the highest lead byte down, so the first match gives the sequence
        // length. Bytes 0x80 to 0xC1 cannot start a sequence and give 0: continuation bytes, and
        // the leads C0 and C1 that only overlong forms use.
        size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
        // The length check also keeps the loop below inside the string. For "abc" followed by E2
        // 82, i is 3 and n is 3, and 6 exceeds the size of 5, so the text is refused.
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

TEST_F(SettingsStoreTest, HostileStringsRoundTripAsValuesAndKeys) {
    for (const Hostile& h : hostileStrings()) {
        SCOPED_TRACE(h.label);
        // Starts each sample without a file; otherwise the entries of earlier samples would be
        // loaded and written again, and a failure could not be pinned to the label in the trace.
        fs::remove(file);
        {
            SettingsStore out(file.string());
            out.setString("value", h.text);
            // The suffixes keep the two keys apart from each other and give the empty sample a
            // name that is not empty.
            out.setString(h.text + "#key", "under a hostile key");
            out.setBool(h.text + "#bool", true);
            ASSERT_TRUE(out.flush());
        }
        // The raw bytes are scanned as well as parsed because pugixml does not validate and would
        // let some forbidden characters through. The scan also catches a raw NUL, at which
        // load_string would simply stop reading.
        const std::string bytes = testsupport::readFile(file);
        EXPECT_TRUE(rawContentIsXml(bytes));
        pugi::xml_document doc;
        EXPECT_TRUE(doc.load_string(bytes.c_str())) << "a standard reader must still parse the file";

        SettingsStore in(file.string());
        EXPECT_EQ(in.getString("value", "missing"), h.text);
        EXPECT_EQ(in.getString(h.text + "#key", "missing"), "under a hostile key");
        EXPECT_TRUE(in.getBool(h.text + "#bool", false));
    }
}

// ---- file format shared with the host -------------------------------------------------------------------

TEST_F(SettingsStoreTest, WritesTheHostPreferenceFormat) {
    // The whole file is compared, so indentation, declaration and escapes are all fixed. The
    // entries appear in the order they were set, neither sorted by name nor grouped by type, and
    // the quotes and the newline inside a string come out as references.
    SettingsStore s(file.string());
    s.setBool("soundState", false);
    s.setInt("CakeSelection", 3);
    s.setString("exitImagePath", "NULL");
    s.setString("rules", "a<b & \"c\"\n");
    ASSERT_TRUE(s.flush());
    EXPECT_EQ(testsupport::readFile(file),
              "<?xml version='1.0' encoding='utf-8' standalone='yes' ?>\n"
              "<map>\n"
              "    <boolean name=\"soundState\" value=\"false\" />\n"
              "    <int name=\"CakeSelection\" value=\"3\" />\n"
              "    <string name=\"exitImagePath\">NULL</string>\n"
              "    <string name=\"rules\">a&lt;b &amp; &quot;c&quot;&#10;</string>\n"
              "</map>\n");
}

// Mixes entries the store can read with types it has no getter for, an int whose value is not a
// number and an attribute in single quotes. The last two show whether a rewrite keeps the original
// text or rebuilds the element from a parsed value.
const char* const kHostFile =
    "<?xml version='1.0' encoding='utf-8' standalone='yes' ?>\n"
    "<map>\n"
    "    <long name=\"installTime\" value=\"1700000000123\" />\n"
    "    <int name=\"useCase\" value=\"1\" />\n"
    "    <float name=\"ratio\" value=\"0.75\" />\n"
    "    <set name=\"seen\">\n"
    "        <string>a&amp;b</string>\n"
    "        <string>c</string>\n"
    "    </set>\n"
    "    <boolean name=\"BigBannerCross\" value=\"true\" />\n"
    "    <null name=\"nothing\" />\n"
    "    <string name=\"host &amp; key\">line&#10;two &#9;tab &lt;x&gt;</string>\n"
    "    <string name=\"spaces\">   </string>\n"
    "    <string name=\"cdata\"><![CDATA[<raw & text>]]></string>\n"
    "    <string name=\"empty\" />\n"
    "    <int name=\"notANumber\" value=\"12abc\" />\n"
    "    <boolean name=\"single\" value='x\"y' />\n"
    "</map>\n";

TEST_F(SettingsStoreTest, ReadsWhatTheHostWroteAndKeepsWhatItDoesNotKnow) {
    writeBytes(file, kHostFile);
    SettingsStore s(file.string());
    EXPECT_EQ(s.getInt("useCase", 2), 1);
    EXPECT_TRUE(s.getBool("BigBannerCross", false));
    EXPECT_EQ(s.getString("host & key"), "line\ntwo \ttab <x>");
    EXPECT_EQ(s.getString("spaces"), "   ");
    EXPECT_EQ(s.getString("cdata"), "<raw & text>");
    // An entry that is present but empty differs from a missing one: it answers with the empty
    // string and not with the default.
    EXPECT_EQ(s.getString("empty", "def"), "");
    // Types the game has no reader for answer with the default.
    EXPECT_EQ(s.getInt("installTime", -1), -1);
    // A number has to be valid as a whole; the leading 12 of "12abc" is not taken.
    EXPECT_EQ(s.getInt("notANumber", -1), -1);
    EXPECT_EQ(s.getString("seen", "def"), "def");
    // Loading entries the store does not understand is no change, so merely opening such a file
    // must not cause a rewrite.
    EXPECT_FALSE(s.dirty());

    // Changes one known entry so that the flush really rewrites the file; without it the checks
    // below would look at the host's own bytes.
    s.setInt("useCase", 2);
    ASSERT_TRUE(s.flush());
    const std::string written = testsupport::readFile(file);
    for (const char* kept : {"    <long name=\"installTime\" value=\"1700000000123\" />\n",
                             "    <float name=\"ratio\" value=\"0.75\" />\n",
                             "    <set name=\"seen\">\n        <string>a&amp;b</string>\n"
                             "        <string>c</string>\n    </set>\n",
                             "    <null name=\"nothing\" />\n", "    <int name=\"notANumber\" value=\"12abc\" />\n",
                             "    <boolean name=\"single\" value='x\"y' />\n"})
        EXPECT_NE(written.find(kept), std::string::npos) << "lost: " << kept << "in\n" << written;

    SettingsStore again(file.string());
    EXPECT_EQ(again.getInt("useCase", 0), 2);
    EXPECT_EQ(again.getString("host & key"), "line\ntwo \ttab <x>");
    EXPECT_EQ(again.getString("cdata"), "<raw & text>");
    EXPECT_EQ(again.getString("spaces"), "   ");
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(written.c_str()));
    // The value contains a double quote, so putting it between double quotes without escaping
    // would break the document. Reading it back through pugixml shows the kept element is still
    // well formed.
    EXPECT_STREQ(doc.child("map").find_child_by_attribute("name", "single").attribute("value").value(), "x\"y");
}

TEST_F(SettingsStoreTest, WrongTypeReadsGiveTheDefaultAndWritesReplaceTheType) {
    writeBytes(file, kHostFile);
    SettingsStore s(file.string());
    s.setInt("k", 3);
    // Asked with both defaults, because a store that converted 3 to true would still pass the
    // first check.
    EXPECT_TRUE(s.getBool("k", true));
    EXPECT_FALSE(s.getBool("k", false));
    EXPECT_EQ(s.getString("k", "d"), "d");
    EXPECT_EQ(s.getInt("k", 0), 3);

    s.setBool("k", true);
    EXPECT_EQ(s.getInt("k", 7), 7);
    EXPECT_TRUE(s.getBool("k", false));
    s.setString("installTime", "now a string");  // replaces the host's <long>
    ASSERT_TRUE(s.flush());

    const std::string written = testsupport::readFile(file);
    // A name has one entry whatever its type. If the old element stayed beside the new one, the
    // value found on the next load would depend on which of the two the reader picks.
    EXPECT_EQ(written.find("<int name=\"k\""), std::string::npos);
    EXPECT_EQ(written.find("<long name=\"installTime\""), std::string::npos);
    SettingsStore again(file.string());
    EXPECT_TRUE(again.getBool("k", false));
    EXPECT_EQ(again.getInt("k", 7), 7);
    EXPECT_EQ(again.getString("installTime"), "now a string");
}

TEST_F(SettingsStoreTest, MissingFileReadsDefaultsAndIntsKeepTheirRange) {
    SettingsStore s(file.string());
    EXPECT_TRUE(s.getBool("soundState", true));
    EXPECT_EQ(s.getInt("useCase", 2), 2);
    EXPECT_EQ(s.getString("x", "d"), "d");
    EXPECT_EQ(s.getInt("x"), 0);
    EXPECT_FALSE(s.dirty());

    // The two ends of the range catch a parser that reads the digits first and applies the sign
    // afterwards: 2147483648 does not fit a 32-bit int, though its negative does.
    s.setInt("min", INT32_MIN);
    s.setInt("max", INT32_MAX);
    ASSERT_TRUE(s.flush());  // also creates the missing shared_prefs folder
    SettingsStore again(file.string());
    EXPECT_EQ(again.getInt("min"), INT32_MIN);
    EXPECT_EQ(again.getInt("max"), INT32_MAX);
}

// ---- when the file is written ---------------------------------------------------------------------------

TEST_F(SettingsStoreTest, FlushWritesOnlyWhatChanged) {
    SettingsStore s(file.string());
    // A flush with nothing to do reports success, so callers can treat false purely as a failed
    // write.
    EXPECT_TRUE(s.flush());
    EXPECT_FALSE(fs::exists(file)) << "nothing changed, nothing written";

    s.setBool("touchState", true);
    EXPECT_TRUE(s.dirty());
    EXPECT_FALSE(fs::exists(file)) << "writes wait for flush";
    ASSERT_TRUE(s.flush());
    EXPECT_FALSE(s.dirty());
    ASSERT_TRUE(fs::exists(file));

    // With the file deleted, its reappearance would give away any write, even one with identical
    // contents.
    fs::remove(file);
    s.setBool("touchState", true);  // the value it already has
    EXPECT_FALSE(s.dirty());
    EXPECT_TRUE(s.flush());
    EXPECT_FALSE(fs::exists(file)) << "rewriting a stored value must not touch the disk";

    s.setBool("touchState", false);
    ASSERT_TRUE(s.flush());
    EXPECT_FALSE(SettingsStore(file.string()).getBool("touchState", true));
}

TEST_F(SettingsStoreTest, ObserverSeesEveryWriteInOrder) {
    SettingsStore s(file.string());
    std::vector<std::pair<std::string, SettingsStore::Value>> seen;
    // The observer hears of a write when the setter is called; no flush happens in this test.
    // Setting an equal value is reported as well, although it would not make the store dirty.
    s.setObserver([&](const std::string& k, const SettingsStore::Value& v) { seen.emplace_back(k, v); });
    s.setBool("touchState", false);
    s.setBool("touchState", false);
    s.setInt("CakeSelection", 4);
    s.setString("CakeSelection", "4");
    s.setString("adImagePath", "NULL");
    // The integer 4 and the string "4" are distinct expectations, so a type change under the same
    // key has to reach the observer with the new type.
    const std::vector<std::pair<std::string, SettingsStore::Value>> expected = {{"touchState", false},
                                                                                {"touchState", false},
                                                                                {"CakeSelection", 4},
                                                                                {"CakeSelection", std::string("4")},
                                                                                {"adImagePath", std::string("NULL")}};
    EXPECT_EQ(seen, expected);
    EXPECT_STREQ(SettingsStore::typeName(seen[0].second), "bool");
    EXPECT_STREQ(SettingsStore::typeName(seen[2].second), "int");
    EXPECT_STREQ(SettingsStore::typeName(seen[3].second), "string");
}

// ---- atomic write ---------------------------------------------------------------------------------------

// A failed write leaves the previous file byte for byte, no temporary file, and the changes pending.
class FailedWriteTest : public SettingsStoreTest {
protected:
    // Leaves the test body with an old file on disk, its bytes in before, and a store whose newer
    // value is not yet written. A test then only has to set up the obstacle, flush and remove the
    // obstacle.
    void SetUp() override {
        SettingsStoreTest::SetUp();
        SettingsStore first(file.string());
        first.setString("kept", "old value");
        ASSERT_TRUE(first.flush());
        before = testsupport::readFile(file);
        store = std::make_unique<SettingsStore>(file.string());
        // 64 KiB is also far above the 100-byte limit used in the cut-short test, so that write
        // cannot fit by accident.
        store->setString("kept", std::string(64 * 1024, 'n'));  // larger than the old file
    }
    // Call it before expectRetrySucceeds, which replaces the file that before describes. Comparing
    // the full listing shows that the failed write removed its temporary file.
    void expectOldFileIntact() {
        EXPECT_EQ(testsupport::readFile(file), before);
        EXPECT_EQ(listDir(dir), kStoreFiles);
        EXPECT_TRUE(store->dirty());
    }
    // The value is not set again, so success here proves the store kept the change through the
    // failure. The caller must have lifted the obstacle first.
    void expectRetrySucceeds() {
        ASSERT_TRUE(store->flush());
        EXPECT_EQ(listDir(dir), kStoreFiles);
        EXPECT_EQ(SettingsStore(file.string()).getString("kept"), std::string(64 * 1024, 'n'));
    }
    std::string before;
    // Held by pointer because the path is known only once SetUp has run.
    std::unique_ptr<SettingsStore> store;
};

TEST_F(FailedWriteTest, WriteCutShortPartWay) {
    // The file size limit stops the temporary file after a few bytes, as a full disk would.
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing past the limit raises SIGXFSZ, which by default ends the process. Once it is
    // ignored, the write call returns an error instead and the store can report it.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered; the hard limit stays, so the process may raise it again
    // without privileges.
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool ok = store->flush();
    // Limit and signal handler are restored before any check, since the retry and possibly the
    // test's own output write files too.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    expectOldFileIntact();
    expectRetrySucceeds();
}

TEST_F(FailedWriteTest, TemporaryFileCannotBeCreated) {
    // No descriptor left: the temporary file cannot be opened.
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    // dup returns the lowest free descriptor number. If 0 to 5 are open it returns 6, and a limit
    // of 6 allows only numbers below 6, all taken, so the next open fails. Descriptors already
    // open stay usable.
    const int probe = dup(0);
    ASSERT_GE(probe, 0);
    close(probe);
    struct rlimit none = old;
    none.rlim_cur = static_cast<rlim_t>(probe);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    const bool ok = store->flush();
    // Restored before the checks because reading the file and listing the folder need descriptors
    // themselves.
    setrlimit(RLIMIT_NOFILE, &old);

    EXPECT_FALSE(ok);
    expectOldFileIntact();
    expectRetrySucceeds();
}

TEST_F(FailedWriteTest, ReadOnlyDirectory) {
    // Read and execute still allow listing the folder and opening files in it, but creating,
    // renaming or deleting an entry needs write permission on the folder.
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    if (access(dir.c_str(), W_OK) == 0) GTEST_SKIP() << "permissions do not bind this user (root)";
    EXPECT_FALSE(store->flush());
    // Had the first failure cleared the dirty state, this call would find nothing to do and return
    // true.
    EXPECT_FALSE(store->flush()) << "failing again stays a failure";
    fs::permissions(dir, fs::perms::owner_all);
    expectOldFileIntact();
    expectRetrySucceeds();
}

TEST_F(SettingsStoreTest, FolderThatCannotBeCreatedFailsTheFlush) {
    // A regular file stands where the parent folder should be, so creating that folder fails for
    // root as well, unlike a permission obstacle.
    writeBytes(root / "blocker", "a file where the folder should be");
    SettingsStore s((root / "blocker" / "settings.xml").string());
    s.setInt("a", 1);
    EXPECT_FALSE(s.flush());
    EXPECT_TRUE(s.dirty());
}

// ---- the writer thread ----------------------------------------------------------------------------------

TEST_F(SettingsStoreTest, FlushAsyncWritesInTheBackgroundAndFlushWaitsForIt) {
    {
        SettingsStore s(file.string());
        s.setInt("n", 1);
        s.flushAsync();
        // Frame after frame of changes: each hands over the newest state, none waits for the disk.
        for (int i = 2; i <= 200; ++i) {
            s.setInt("n", i);
            // Seven text keys are reused with lengths growing to 200, so successive snapshots
            // differ in size as well as in content.
            s.setString("text" + std::to_string(i % 7), std::string(i, 'x'));
            s.flushAsync();
        }
        s.setInt("n", 201);  // not handed over: only the waiting flush writes it
        ASSERT_TRUE(s.flush());
        EXPECT_FALSE(s.dirty());
        // If an older snapshot could land after the waiting flush, the file would show a number
        // below 201 here.
        EXPECT_EQ(SettingsStore(file.string()).getInt("n"), 201);
        EXPECT_EQ(listDir(dir), kStoreFiles);

        s.setInt("n", 202);
        s.flushAsync();
    }  // the store's end finishes the write it was handed
    EXPECT_EQ(SettingsStore(file.string()).getInt("n"), 202);
    EXPECT_EQ(listDir(dir), kStoreFiles);
}

TEST_F(SettingsStoreTest, FlushAsyncTriesAgainAfterAFailedWrite) {
    writeBytes(root / "blocker", "a file where the folder should be");
    const fs::path blocked = root / "blocker" / "settings.xml";
    SettingsStore s(blocked.string());
    s.setInt("a", 1);
    ::testing::internal::CaptureStderr();
    // Capturing starts before this call because the writer thread may log at any moment from here
    // on; the flushes below wait for it before the captured text is read.
    s.flushAsync();
    EXPECT_FALSE(s.flush()) << "the write handed over failed";
    for (int i = 0; i < 3; ++i) {
        s.flushAsync();
        EXPECT_FALSE(s.flush());
    }
    const std::string log = ::testing::internal::GetCapturedStderr();
    // Four rounds have failed by now, one before the loop and three in it, yet only the first may
    // log. Otherwise a game flushing often on a full disk would flood its log.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << "one line per run of failures\n" << log;
    EXPECT_TRUE(s.dirty());

    fs::remove(root / "blocker");
    s.flushAsync();  // nothing changed since the failure: the same snapshot goes again
    ASSERT_TRUE(s.flush());
    EXPECT_EQ(SettingsStore(blocked.string()).getInt("a"), 1);
}

// A process killed at random moments while it changes and writes back its store: the file is always
// the old or the new one, never torn, and the next open finds no temporary file left over.
TEST_F(SettingsStoreTest, AKillAtAnyMomentLeavesAWholeFile) {
    {
        // This store is closed before the first fork, so no child inherits a store or lock from
        // the parent.
        SettingsStore s(file.string());
        s.setString("hostKey", "planted");
        ASSERT_TRUE(s.flush());
    }
    int lastSeen = -1;
    for (int run = 0; run < 25; ++run) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SettingsStore s(file.string());
            // The child carries on from the number in the file, so the counter grows across runs.
            // The loop has no exit: the child must not return into the test framework, and SIGKILL
            // ends it without running destructors.
            for (int i = s.getInt("counter") + 1;; ++i) {
                s.setInt("counter", i);
                // The payload length is derived from the counter and both are set before the
                // hand-over, so a file mixing two states is detectable: counter 5003 must come
                // with 3 characters.
                s.setString("payload", std::string(static_cast<size_t>(i % 5000), 'p'));
                s.flushAsync();
            }
        }
        // The delay cycles through seven steps from 2 to 11 milliseconds, before the slowdown
        // factor, to hit different stages of the child's start and writing.
        std::this_thread::sleep_for(std::chrono::microseconds((2000 + 1500 * (run % 7)) * testsupport::kSlowdown));
        kill(child, SIGKILL);
        int status = 0;
        // Waits until the child is really gone, so that its lock is released and no write is under
        // way when the file is examined.
        waitpid(child, &status, 0);

        pugi::xml_document doc;
        // Parsed before a store opens the file, since opening would set a torn file aside and hide
        // the damage.
        ASSERT_TRUE(doc.load_string(testsupport::readFile(file).c_str())) << "run " << run;
        ::testing::internal::CaptureStderr();
        SettingsStore s(file.string());
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(s.getString("hostKey"), "planted");
        const int counter = s.getInt("counter", -1);
        // Equality is allowed because a child may be killed before its first write completes.
        EXPECT_GE(counter, lastSeen) << "a newer file never goes back to an older one";
        EXPECT_EQ(s.getString("payload").size(), counter < 0 ? 0u : static_cast<size_t>(counter % 5000));
        lastSeen = counter;
        EXPECT_EQ(listDir(dir), kStoreFiles);
    }
    EXPECT_GT(lastSeen, 0) << "the children did write";
}

// ---- two writers on one file ----------------------------------------------------------------------------

// The second store of a file finds it locked (and says so); whichever writes back later merges what the
// other wrote, so neither loses the other's changes.
TEST_F(SettingsStoreTest, TwoStoresOnOneFileKeepEachOthersWrites) {
    // The first store opened gets the lock. Both live in one process here, so the lock has to tell
    // open stores apart and not just processes.
    SettingsStore a(file.string());
    ::testing::internal::CaptureStderr();
    SettingsStore b(file.string());
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(a.heldElsewhere());
    EXPECT_TRUE(b.heldElsewhere());
    EXPECT_NE(log.find("in use by another process"), std::string::npos) << log;

    a.setBool("soundState", false);  // A turns the sound off
    ASSERT_TRUE(a.flush());
    b.setBool("touchState", false);  // B never touched the sound
    b.setInt("n", 2);
    // This flush has to read the file again before writing: B loaded it before A wrote soundState
    // and would otherwise drop that entry.
    ASSERT_TRUE(b.flush());
    EXPECT_FALSE(b.getBool("soundState", true)) << "B reads what A wrote once it merged";
    a.setInt("n", 1);  // after B's write: A's own change wins
    ASSERT_TRUE(a.flush());

    SettingsStore after(file.string());
    EXPECT_FALSE(after.getBool("soundState", true));
    EXPECT_FALSE(after.getBool("touchState", true));
    EXPECT_EQ(after.getInt("n"), 1);
}

TEST_F(SettingsStoreTest, AFileChangedBehindTheStoresBackIsMergedAtWriteBack) {
    // The other writer changes a key the store does not touch again, the key it changes next, removes one,
    // and adds keys of its own, one of a type the game does not read.
    const std::string theirs =
        "<?xml version='1.0' encoding='utf-8' standalone='yes' ?>\n<map>\n"
        "    <int name=\"kept\" value=\"2\" />\n    <int name=\"mine\" value=\"2\" />\n"
        "    <long name=\"installTime\" value=\"17\" />\n    <boolean name=\"BigBannerCross\" value=\"true\" />\n"
        "</map>\n";
    // A rename puts a different file under the name, while rewriting in place keeps the same one.
    // The store has to notice the change in both cases.
    for (const bool byRename : {false, true}) {
        SCOPED_TRACE(byRename ? "replaced by a rename" : "rewritten in place");
        fs::remove(file);
        SettingsStore s(file.string());
        for (const char* key : {"kept", "mine", "dropped"}) s.setInt(key, 1);
        ASSERT_TRUE(s.flush());
        if (byRename) {
            writeBytes(dir / "theirs.tmp", theirs);
            fs::rename(dir / "theirs.tmp", file);
        } else {
            writeBytes(file, theirs);
        }
        // Gives the store a change of its own: 3 against their 2 for mine. The other keys were
        // unchanged since its last write, so the file decides them: kept becomes 2 and dropped
        // disappears, although the store still held 1 for both.
        s.setInt("mine", 3);
        ASSERT_TRUE(s.flush());

        EXPECT_EQ(s.getInt("kept"), 2) << "a key the store did not change takes the file's value";
        EXPECT_TRUE(s.getBool("BigBannerCross"));
        SettingsStore after(file.string());
        EXPECT_EQ(after.getInt("kept"), 2);
        EXPECT_EQ(after.getInt("mine"), 3) << "the store's own change wins";
        EXPECT_EQ(after.getInt("dropped", -1), -1) << "removed by the other writer";
        EXPECT_TRUE(after.getBool("BigBannerCross"));
        EXPECT_NE(testsupport::readFile(file).find("<long name=\"installTime\" value=\"17\" />"), std::string::npos);
    }
}

TEST_F(SettingsStoreTest, AFileDamagedBehindTheStoresBackIsSetAsideAndTheStoreWritten) {
    SettingsStore s(file.string());
    s.setInt("a", 1);
    ASSERT_TRUE(s.flush());
    writeBytes(file, "<map><int name=");  // a writer that does not write atomically, cut short
    s.setInt("b", 2);
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(s.flush());
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(testsupport::readFile(dir / "settings.xml.corrupt-1"), "<map><int name=");
    SettingsStore after(file.string());
    // Only b was changed after the damage, yet a must be written too. With no readable file to
    // merge from, the store's memory is the only source for the older entries.
    EXPECT_EQ(after.getInt("a"), 1);
    EXPECT_EQ(after.getInt("b"), 2);
}

// ---- files left by an interrupted write -----------------------------------------------------------------

TEST_F(SettingsStoreTest, OpeningRemovesTemporaryFilesOfAnInterruptedWrite) {
    writeBytes(file,
               "<?xml version='1.0' encoding='utf-8' standalone='yes' ?>\n<map>\n"
               "    <int name=\"a\" value=\"1\" />\n</map>\n");
    // A leftover is recognised by the file's name, ".tmp-" and six more characters. Of the names
    // planted here, this one and the empty ZZZZZZ qualify; "short" has five characters, and DIRECT
    // has six but is a folder.
    writeBytes(dir / "settings.xml.tmp-Ab12Cd", "<?xml version='1.0' ?><map><int name=\"a\"");
    writeBytes(dir / "settings.xml.tmp-ZZZZZZ", "");
    // Names the store never makes are not its business.
    writeBytes(dir / "settings.xml.tmp-short", "x");
    writeBytes(dir / "other.xml.tmp-Ab12Cd", "x");
    writeBytes(dir / "settings.xml.corrupt-1", "x");
    fs::create_directories(dir / "settings.xml.tmp-DIRECT");

    ::testing::internal::CaptureStderr();
    SettingsStore s(file.string());
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.getInt("a"), 1);
    EXPECT_EQ(listDir(dir),
              (std::vector<std::string>{"other.xml.tmp-Ab12Cd", "settings.xml", "settings.xml.corrupt-1",
                                        "settings.xml.lock", "settings.xml.tmp-DIRECT", "settings.xml.tmp-short"}));
    EXPECT_NE(log.find("removed 2 temporary files"), std::string::npos) << log;
}

// ---- markup of unknown depth --------------------------------------------------------------------------

TEST_F(SettingsStoreTest, DeeplyNestedUnknownMarkupIsKeptAsItIsWithoutGrowing) {
    // What the host never writes but a damaged or hostile file holds: an unknown element nested 50,000 deep.
    auto nested = [](const std::string& open, size_t depth) {
        // Each opening string must start exactly one x element, or the closing tags would not
        // balance.
        std::string s;
        for (size_t i = 0; i < depth; ++i) s += open;
        for (size_t i = 0; i < depth; ++i) s += "</x>";
        return s;
    };
    // Fifty thousand levels would exhaust the stack of a parser that recurses per element. The
    // other cases hide a closing bracket in an attribute and closing tags in comments and CDATA,
    // which a plain search for the end would mistake for real ones.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"named", "<set name=\"deep\">" + nested("<x>", 50000) + "</set>"},
        {"unnamed", nested("<x a='>\"'>", 50000)},
        {"with text, comments and CDATA",
         "<list name=\"mixed\">" + nested("<x><!-- </x> -->t&amp;<![CDATA[</x>]]>", 20000) + "</list>"},
    };
    for (const auto& [label, markup] : cases) {
        SCOPED_TRACE(label);
        const std::string original =
            "<?xml version='1.0' encoding='utf-8' standalone='yes' ?>\n<map>\n"
            "    <int name=\"before\" value=\"1\" />\n    " +
            markup + "\n    <string name=\"after\">kept</string>\n</map>\n";
        writeBytes(file, original);
        {
            SettingsStore s(file.string());
            EXPECT_EQ(s.getInt("before"), 1);
            // Finding the entry behind the nested markup proves the store located the true end of
            // the unknown element.
            EXPECT_EQ(s.getString("after"), "kept");
            s.setInt("before", 2);
            ASSERT_TRUE(s.flush());
        }
        const std::string written = testsupport::readFile(file);
        EXPECT_NE(written.find("    " + markup + "\n"), std::string::npos) << "handed back byte for byte";
        // The new number has as many digits as the old one, so growth could come only from
        // formatting; the 16 bytes leave room for small differences in white space.
        EXPECT_LE(written.size(), original.size() + 16) << "a rewrite does not grow";
        // And again: the kept markup stays the same through any number of rewrites.
        {
            SettingsStore s(file.string());
            EXPECT_EQ(s.getInt("before"), 2);
            s.setInt("before", 3);
            ASSERT_TRUE(s.flush());
        }
        // Exact equality holds from the second rewrite on, because the first has already brought
        // the file into the store's own layout.
        EXPECT_EQ(testsupport::readFile(file).size(), written.size());
        fs::remove(file);
    }
}

// ---- unreadable files -----------------------------------------------------------------------------------

TEST_F(SettingsStoreTest, UnparseableFileIsSetAsideAndTheStoreStartsEmpty) {
    std::string valid;
    {
        SettingsStore s(file.string());
        for (int i = 0; i < 10; ++i) s.setInt("key" + std::to_string(i), i);
        ASSERT_TRUE(s.flush());
        valid = testsupport::readFile(file);
    }
    // Each sample fails differently. The one torn before the closing tag still holds all ten
    // complete entries, and the one with another root is well-formed XML with a key0, yet neither
    // may be loaded, even in part. The binary sample passes its length because it contains NUL
    // bytes.
    const std::vector<std::pair<const char*, std::string>> garbage = {
        {"empty file", ""},
        {"torn in the middle", valid.substr(0, valid.size() / 2)},
        {"torn before </map>", valid.substr(0, valid.find("</map>"))},
        {"not XML", "key0=0\nkey1=1\n"},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0", 11)},
        {"another root element", "<?xml version='1.0' ?>\n<settings><int name=\"key0\" value=\"0\" /></settings>\n"},
    };
    int n = 0;
    for (const auto& [label, bytes] : garbage) {
        SCOPED_TRACE(label);
        ++n;
        writeBytes(file, bytes);
        ::testing::internal::CaptureStderr();
        SettingsStore s(file.string());
        const std::string log = ::testing::internal::GetCapturedStderr();

        EXPECT_EQ(s.getInt("key0", -1), -1);
        EXPECT_FALSE(s.dirty());
        EXPECT_FALSE(fs::exists(file));
        // No set-aside file is removed between samples, so the number in the name rises with n:
        // the third damaged file becomes corrupt-3.
        const fs::path aside = dir / ("settings.xml.corrupt-" + std::to_string(n));
        EXPECT_EQ(testsupport::readFile(aside), bytes) << "earlier set-aside files are never overwritten";
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_NE(log.find(file.string()), std::string::npos) << log;
    }
    SettingsStore fresh(file.string());
    // Shows that the path is usable again after the last damaged file was moved away.
    fresh.setInt("key0", 5);
    ASSERT_TRUE(fresh.flush());
    EXPECT_EQ(SettingsStore(file.string()).getInt("key0", -1), 5);
}

TEST_F(SettingsStoreTest, UnreadablePathIsSetAside) {
    // A folder cannot be read as a file, nor replaced by renaming a file over it, so it has to be
    // moved aside before the flush below can succeed.
    fs::create_directories(file);  // a folder where the file should be
    SettingsStore s(file.string());
    EXPECT_TRUE(fs::is_directory(dir / "settings.xml.corrupt-1"));
    s.setBool("a", true);
    ASSERT_TRUE(s.flush());
    EXPECT_TRUE(SettingsStore(file.string()).getBool("a"));
}

}  // namespace
