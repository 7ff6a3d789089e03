/*
 * Drives the promotion service against a loopback HTTP server and checks what it leaves behind:
 * keys in the settings store, picture files in the writable folder and a completion count. One
 * table test calls the text scanner alone; the rest share a fixture that starts the engine and
 * records each store write. Those tests register routes, start the server, put a metadata URL into
 * the build settings, call the service and wait for the main queue to go idle before they check.
 * Tests about ordering hold replies back with stall() and let them go with release(), so the
 * moment of each completion is under control.
 */
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/core/MainQueue.h"
#include "engine/services/HttpClient.h"
#include "engine/services/SettingsStore.h"
#include "game/common/BuildSettings.h"
#include "game/promotion/Promotion.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/Files.h"
#include "tests/support/LoopbackServer.h"

using cake::Promotion;
using testsupport::LoopbackServer;

namespace {

// Upper limit for every wait here, not a fixed delay: the waits return as soon as their condition
// holds, so only a hang costs the full time.
constexpr auto kIdle = std::chrono::seconds(30);

// Repeatable binary content in which the seed shifts the pattern by 7: picture(1) starts with
// bytes 7, 38, 69 and picture(2) with 14, 45, 76. Two files saved under each other's name would
// therefore compare unequal. picture(0) starts with a zero byte, so it also shows that bodies are
// not cut like C strings.
std::string picture(int seed, size_t size = 20000) {
    std::string body(size, '\0');
    for (size_t i = 0; i < size; ++i) body[i] = static_cast<char>((i * 31 + seed * 7) & 0xff);
    return body;
}

using testsupport::readFile;

// Builds numbered keys, file names and routes: n("moregameName", 3, ".jpg") gives
// "moregameName3.jpg".
std::string n(const char* prefix, int i, const char* suffix = "") { return prefix + std::to_string(i) + suffix; }

// ---- getData: pure text scanning -------------------------------------------------------------

TEST(PromotionGetData, ScansElementsAsTheFormatSays) {
    // The values are the complete expected result in order. An empty list means that no element
    // was found, while {""} means one element with nothing inside.
    struct Case {
        const char* name;
        std::string text;
        const char* tag;
        std::vector<std::string> values;
    };
    // The rows describe a plain text scan, not XML parsing. Names match by prefix at both ends, so
    // "name" takes "y" out of <names>y</names>. Nesting and entities mean nothing to it:
    // <link>a<link>b</link> is the single value "a<link>b". An element that is never closed adds
    // no value, but those found before it are kept.
    const Case cases[] = {
        {"two elements in order", "<r><link>a</link><x>q</x><link>b</link></r>", "link", {"a", "b"}},
        {"absent tag", "<r><link>a</link><link>b</link></r>", "portrait", {}},
        {"attribute before >", "<link rel=\"x\">v</link>", "link", {"v"}},
        {"missing closing tag ends the scan", "<link>a</link><link>b", "link", {"a"}},
        {"only an unclosed element", "<link>a", "link", {}},
        {"opening tag without >", "<link", "link", {}},
        {"prefix match on a longer tag", "<names>y</names>", "name", {"y"}},
        {"empty value", "<link></link>", "link", {""}},
        {"bytes kept as they are", "<name> A&amp;B \t</name>", "name", {" A&amp;B \t"}},
        {"value runs to the first closing tag", "<link>a<link>b</link>", "link", {"a<link>b"}},
        {"showAd is just another element", "<showAd>1</showAd><link>l</link>", "showAd", {"1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Promotion::getData(c.text, c.tag), c.values);
    }
}

// ---- the service against a loopback server ----------------------------------------------------

class PromotionTest : public testing_support::EngineFixture {
protected:
    // The base class goes first, because watchStore() needs a running engine to fetch the store
    // from.
    void SetUp() override {
        EngineFixture::SetUp();
        watchStore();
    }

    void TearDown() override {
        stopEngine();  // resets the service while the server still answers
        // The build settings outlive a single test, so a URL left here would be picked up by the
        // next one.
        cake::buildSettings().bigBannerMetaUrl.clear();
        cake::buildSettings().moreAppsMetaUrl.clear();
    }

    // Starts a fresh record of written keys; values are not kept. Tests that go on recording after
    // restartEngine() call it again.
    void watchStore() {
        writes.clear();
        store().setObserver(
            [this](const std::string& key, const stage::SettingsStore::Value&) { writes.push_back(key); });
    }

    static stage::SettingsStore& store() { return stage::Engine::get().store(); }
    static std::string writable() { return stage::Engine::get().files().writablePath(); }
    // Looks the instance up on each call. After a restart s_instance is null and this yields a
    // service whose count is zero again, so a reference should not be kept across restartEngine().
    static Promotion& promo() { return *Promotion::getInstance(); }

    void startServer() { ASSERT_TRUE(server.start()); }

    // Replies arrive after the service call has returned, so results may be checked only once this
    // has come back.
    void idle() { ASSERT_TRUE(stage::mainQueue().waitIdle(kIdle)); }

    // Drives frame boundaries until pred holds.
    bool pumpUntil(const std::function<bool()>& pred) {
        auto until = std::chrono::steady_clock::now() + kIdle;
        while (std::chrono::steady_clock::now() < until) {
            // Draining before the check lets the predicate see what the callbacks of this round
            // have just done. Tests use this loop instead of idle() to stop midway, while stalled
            // replies keep a batch unfinished.
            stage::mainQueue().drain();
            if (pred()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Time ran out; callers wrap the call in ASSERT_TRUE, which turns this into a test
        // failure.
        return false;
    }

    // The portrait ends up as gameName0.jpg and the landscape as gameName1.jpg. The second link is
    // there to show that the stored link is the first one.
    std::string bigBannerMeta(const std::string& portrait, const std::string& landscape) {
        return "<promo><showAd>1</showAd><portrait>" + server.url(portrait) + "</portrait><landscape>" +
               server.url(landscape) +
               "</landscape><link>https://store.example/details?id=7</link>"
               "<link>ignored</link></promo>";
    }

    // Entry i has a name, an image (served at /img/i) and a link while i is below the matching count.
    std::string moreAppsMeta(int names, int links, int images) {
        std::string text = "<apps>";
        // Runs to the largest count, so unequal counts leave gaps at the end: moreAppsMeta(3, 2,
        // 3) makes a third entry with a name and an image but no link.
        for (int i = 0; i < std::max({names, links, images}); ++i) {
            text += "<app>";
            if (i < names) text += "<name>Game " + std::to_string(i) + "</name>";
            if (i < images) text += "<image>" + server.url(n("/img/", i)) + "</image>";
            if (i < links) text += "<link>https://store.example/g" + std::to_string(i) + "</link>";
            text += "</app>";
        }
        return text + "</apps>";
    }

    // Drops order and repeats. Use writes itself where a second write of the same key has to be
    // noticed.
    std::set<std::string> written() const { return {writes.begin(), writes.end()}; }

    LoopbackServer server;
    std::vector<std::string> writes;  // every store write, in order
};

TEST_F(PromotionTest, BigBannerRoundTrip) {
    std::string meta = bigBannerMeta("/p.jpg", "/l.jpg");
    server.serve("/bb", meta, 200, "text/xml");
    server.serve("/p.jpg", picture(1));
    server.serve("/l.jpg", picture(2));
    startServer();
    cake::buildSettings().bigBannerMetaUrl = server.url("/bb");

    promo().callForLinks();
    // Read before idle(), so the value must already be in place when callForLinks() returns.
    EXPECT_EQ(stage::Engine::get().http().getTimeoutForConnect(), 4);
    idle();

    EXPECT_EQ(store().getString("rulesloadBiggerBannerResponce"), meta);
    EXPECT_EQ(store().getString("BiggBannerlinkget0"), "https://store.example/details?id=7");
    // The key ends in .png while the path it holds ends in .jpg. Readers of the store need exactly
    // this spelling.
    EXPECT_EQ(store().getString("ImagePathgameName0.png"), writable() + "gameName0.jpg");
    EXPECT_EQ(store().getString("ImagePathgameName1.png"), writable() + "gameName1.jpg");
    // These odd spellings are the real key names. The default of false makes a key that was never
    // written fail as well.
    for (const char* key : {"downloadComplete1gameName0", "downloadComplete1gameName1", "internetoff",
                            "downloadBigBanner", "laodingImages"}) {
        EXPECT_TRUE(store().getBool(key, false)) << key;
    }
    EXPECT_EQ(readFile(writable() + "gameName0.jpg"), picture(1));
    EXPECT_EQ(readFile(writable() + "gameName1.jpg"), picture(2));
    // One for each picture; the metadata request itself is not counted.
    EXPECT_EQ(promo().completionCount, 2);
    // The list in memory keeps both links in document order, and element 0 is the one saved in the
    // store above.
    EXPECT_EQ(promo().bigBannerLinks, (std::vector<std::string>{"https://store.example/details?id=7", "ignored"}));

    // The guard now holds for the rest of the run.
    promo().callForLinks();
    idle();
    // Still one hit, so the second call sent no metadata request at all.
    EXPECT_EQ(server.hits("/bb"), 1);
}

TEST_F(PromotionTest, MoreAppsRoundTrip) {
    // Eleven entries fill a batch exactly, since no more than 11 pictures are fetched from one
    // response.
    std::string meta = moreAppsMeta(11, 11, 11);
    server.serve("/more", meta, 200, "text/xml");
    for (int i = 0; i < 11; ++i) server.serve(n("/img/", i), picture(i));
    startServer();
    cake::buildSettings().moreAppsMetaUrl = server.url("/more");

    promo().callforMoreApps();
    idle();

    EXPECT_EQ(store().getString("rulesloadMoreAppResponce"), meta);
    for (int i = 0; i < 11; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(store().getString(n("moregameName", i)), "Game " + std::to_string(i));
        EXPECT_EQ(store().getString(n("moregamelinkget", i)), "https://store.example/g" + std::to_string(i));
        // Here the key ends in .jpg like the file, unlike the big-banner keys.
        EXPECT_EQ(store().getString(n("ImagePathmoregameName", i, ".jpg")),
                  writable() + n("moregameName", i, ".jpg"));
        EXPECT_TRUE(store().getBool(n("downloadCompletemoregameName", i)));
        EXPECT_EQ(readFile(writable() + n("moregameName", i, ".jpg")), picture(i));
    }
    EXPECT_TRUE(store().getBool("downloadmoreapps"));
    EXPECT_TRUE(store().getBool("internetoff"));
    EXPECT_EQ(promo().completionCount, 11);
    // Looks at the writes rather than the value, because storing false would also mean that this
    // batch had touched the other one's flag.
    EXPECT_FALSE(written().count("downloadBigBanner"));
}

TEST_F(PromotionTest, NothingUsableTouchesNoKey) {
    testsupport::RefusingPort refusing;
    // The body holds every element that either call needs, so the 404 status alone must be what
    // makes the service ignore it.
    server.serve("/missing", "<link>a</link><name>b</name><image>c</image><portrait>p</portrait>", 404);
    server.serve("/empty", "");
    // The length counts the leading zero byte plus 14 characters. Without it the string would end
    // at the zero and this row would just repeat the empty body.
    server.serve("/zero", std::string("\0<link>a</link>", 15));
    startServer();
    struct Case {
        const char* name;
        std::string url;
    };
    const Case cases[] = {
        {"built with empty URLs", ""},
        {"http status 404", server.url("/missing")},
        {"empty body", server.url("/empty")},
        {"body that starts with a zero byte", server.url("/zero")},
        {"connection refused", refusing.url("/meta")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cake::buildSettings().bigBannerMetaUrl = c.url;
        cake::buildSettings().moreAppsMetaUrl = c.url;
        promo().callforMoreApps();
        promo().callForLinks();
        idle();
        // The record is not cleared between rows, so a stray write fails its own row and those
        // after it. front() is evaluated only when the check fails, and then the list is not
        // empty.
        EXPECT_TRUE(writes.empty()) << writes.front();
    }
}

TEST_F(PromotionTest, IncompleteMetadataIsStoredButStartsNothing) {
    // No link here, and no image in the more-apps text below: each response lacks one kind of
    // element that its batch needs.
    server.serve("/bb", "<portrait>p</portrait><landscape>l</landscape>");
    server.serve("/more", "<name>a</name><link>b</link>");
    startServer();
    cake::buildSettings().bigBannerMetaUrl = server.url("/bb");
    promo().callForLinks();
    idle();
    // Comparing the ordered list also rules out a second write of the same key, which written()
    // would hide.
    EXPECT_EQ(writes, std::vector<std::string>{"rulesloadBiggerBannerResponce"});

    writes.clear();
    cake::buildSettings().moreAppsMetaUrl = server.url("/more");
    promo().callforMoreApps();
    idle();
    EXPECT_EQ(writes, std::vector<std::string>{"rulesloadMoreAppResponce"});
}

TEST_F(PromotionTest, HostileMetadataIsStoredByteForByteAndChangesNoOtherKey) {
    // Written unescaped into the XML settings file, this text would close its own entry and add
    // two more, for downloadmoreapps and internetoff. It also carries a ready-made entity, bytes
    // that are not valid UTF-8 and a CR LF pair, which must all survive saving and loading
    // unchanged.
    const std::string evil =
        "\"/></string><boolean name=\"downloadmoreapps\" value=\"true\" />"
        "<string name=\"internetoff\">&amp; ]]> \xff\xfe bad utf8 '\r\n";
    // The text appears twice: inside the link, where it becomes a stored value of its own, and
    // after it, where it is only part of the raw response. It contains no closing link tag, so the
    // scanner returns it whole.
    std::string meta = "<portrait>" + server.url("/p.jpg") + "</portrait><landscape>" + server.url("/l.jpg") +
                       "</landscape><link>" + evil + "</link>" + evil;
    server.serve("/bb", meta);
    server.serve("/p.jpg", picture(1));
    server.serve("/l.jpg", picture(2));
    startServer();
    cake::buildSettings().bigBannerMetaUrl = server.url("/bb");
    promo().callForLinks();
    idle();

    // The full set of keys for a successful big-banner run. Equality means that an extra key such
    // as downloadmoreapps fails the test; internetoff belongs here because the service writes it
    // itself.
    const std::set<std::string> expected = {"rulesloadBiggerBannerResponce",
                                            "BiggBannerlinkget0",
                                            "downloadBigBanner",
                                            "laodingImages",
                                            "downloadComplete1gameName0",
                                            "downloadComplete1gameName1",
                                            "ImagePathgameName0.png",
                                            "ImagePathgameName1.png",
                                            "internetoff"};
    EXPECT_EQ(written(), expected);

    restartEngine();  // the next run reads the values back from the file
    EXPECT_EQ(store().getString("rulesloadBiggerBannerResponce"), meta);
    EXPECT_EQ(store().getString("BiggBannerlinkget0"), evil);
    EXPECT_FALSE(store().getBool("downloadmoreapps", false));
    EXPECT_TRUE(store().getBool("internetoff", false));  // a bool, not the injected string
}

TEST_F(PromotionTest, ShortMoreAppsListWritesOnlyCompleteEntries) {
    // Entries 0 and 1 are complete, while entry 2 has a name and an image but no link.
    server.serve("/more", moreAppsMeta(3, 2, 3));
    for (int i = 0; i < 3; ++i) server.serve(n("/img/", i), picture(i));
    startServer();
    cake::buildSettings().moreAppsMetaUrl = server.url("/more");
    promo().callforMoreApps();
    idle();

    std::set<std::string> keys = written();
    for (int i = 0; i < 11; ++i) {
        SCOPED_TRACE(i);
        // A name is stored only together with its link, so entry 2 leaves neither. Pictures do not
        // depend on that pairing, so its image is still fetched, giving two entries but three
        // files.
        EXPECT_EQ(keys.count(n("moregameName", i)), i < 2 ? 1u : 0u);
        EXPECT_EQ(keys.count(n("moregamelinkget", i)), i < 2 ? 1u : 0u);
        EXPECT_EQ(keys.count(n("ImagePathmoregameName", i, ".jpg")), i < 3 ? 1u : 0u);
        EXPECT_EQ(readFile(writable() + n("moregameName", i, ".jpg")), i < 3 ? picture(i) : "");
        // One finished file marks the whole batch of 11.
        EXPECT_TRUE(store().getBool(n("downloadCompletemoregameName", i)));
    }
    EXPECT_EQ(promo().completionCount, 3);
}

TEST_F(PromotionTest, OneResponseStoresABoundedAmount) {
    // Long enough to break the limit for a single value, while the response around it stays small
    // enough to be accepted.
    const std::string longValue(3000, 'v');
    std::string oversized = moreAppsMeta(2000, 2000, 11);   // about 200 KiB
    std::string manyEntries = moreAppsMeta(200, 200, 200);  // under the size bound, far more entries than used
    std::string longName = moreAppsMeta(11, 11, 11);
    // Swaps the six characters of "Game 3" for the long value. Entries 0 to 2 come before it,
    // which is why this row expects three stored entries.
    longName.replace(longName.find("Game 3"), 6, longValue);
    std::string longLink = "<portrait>" + server.url("/p.jpg") + "</portrait><landscape>" + server.url("/l.jpg") +
                           "</landscape><link>" + longValue + "</link>";
    server.serve("/oversized", oversized);
    server.serve("/many", manyEntries);
    server.serve("/long-name", longName);
    server.serve("/long-link", longLink);
    for (int i = 0; i < 11; ++i) server.serve(n("/img/", i), picture(i, 100));
    startServer();
    // Checks the inputs themselves: if the generated text changed size, a row could pass without
    // reaching the limit it is meant for.
    ASSERT_GT(oversized.size(), 64u * 1024);
    ASSERT_LT(manyEntries.size(), 32u * 1024);

    struct Case {
        const char* name;
        const char* path;
        bool bigBanner;
        std::string storedText;  // "" when nothing may be stored
        int entries, pictures;   // moregameName / ImagePathmoregameName keys written
    };
    // Entries and pictures are limited separately. The 200 entries of /many give 16 names and
    // links but 11 pictures, and the overlong name stops the entries at 3 while all 11 pictures
    // still load.
    const Case cases[] = {
        {"a response above the size bound is dropped whole", "/oversized", false, "", 0, 0},
        {"entries past the bound are cut", "/many", false, manyEntries, 16, 11},
        {"an overlong name ends the entries there", "/long-name", false, longName, 3, 11},
        {"an overlong big-banner link stores only the response", "/long-link", true, longLink, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row needs a new service, but the settings file carries over from the row before,
        // so the flags are put back to false.
        restartEngine();
        store().setBool("downloadmoreapps", false);  // as every launch does
        store().setBool("downloadBigBanner", false);
        // Installed after the two flag writes so that they stay out of the record; the big-banner
        // row accepts exactly one key.
        watchStore();
        const char* responseKey = c.bigBanner ? "rulesloadBiggerBannerResponce" : "rulesloadMoreAppResponce";
        (c.bigBanner ? cake::buildSettings().bigBannerMetaUrl : cake::buildSettings().moreAppsMetaUrl) =
            server.url(c.path);
        // Warnings must reach stderr to be counted. The earlier setting is remembered and restored
        // so that other tests keep their log level.
        bool quiet = stage::logQuiet();
        stage::setLogQuiet(false);
        testing::internal::CaptureStderr();
        c.bigBanner ? promo().callForLinks() : promo().callforMoreApps();
        // The wait lies inside the capture because the response, and the warning about it, come
        // only after the call has returned.
        idle();
        std::string log = testing::internal::GetCapturedStderr();
        stage::setLogQuiet(quiet);

        int warnings = 0;
        // One warning for each response is expected, not one for each dropped entry: /many loses
        // 184 entries and still logs once.
        for (size_t at = log.find("W/Promotion"); at != std::string::npos; at = log.find("W/Promotion", at + 1))
            ++warnings;
        EXPECT_EQ(warnings, 1) << log;
        std::set<std::string> keys = written();
        EXPECT_EQ(keys.count(responseKey), c.storedText.empty() ? 0u : 1u);
        if (!c.storedText.empty()) {
            // A plain comparison keeps many kilobytes of metadata out of the failure message that
            // EXPECT_EQ would print.
            EXPECT_TRUE(store().getString(responseKey) == c.storedText);
        }
        int entries = 0, pictures = 0;
        // Covers every index that /many offers, so an entry stored beyond the limit would be
        // counted.
        for (int i = 0; i < 200; ++i) {
            entries += static_cast<int>(keys.count(n("moregameName", i)) + keys.count(n("moregamelinkget", i)));
            pictures += static_cast<int>(keys.count(n("ImagePathmoregameName", i, ".jpg")));
        }
        // Each entry writes a name key and a link key, so 16 entries count as 32.
        EXPECT_EQ(entries, 2 * c.entries);
        EXPECT_EQ(pictures, c.pictures);
        if (c.bigBanner) {
            EXPECT_EQ(keys, std::set<std::string>{responseKey});
        }
        // Pending changes have to be on disk before the file is measured.
        store().flush();
        EXPECT_LT(std::filesystem::file_size(writable() + "shared_prefs/settings.xml"), 64u * 1024);
    }
}

TEST_F(PromotionTest, LastInstalledHandlersTakeBothBatches) {
    server.serve("/bb", bigBannerMeta("/slow/p.jpg", "/slow/l.jpg"));
    server.stall("/slow/p.jpg", picture(1));
    server.stall("/slow/l.jpg", picture(2));
    server.serve("/more", moreAppsMeta(11, 11, 11));
    for (int i = 0; i < 11; ++i) server.serve(n("/img/", i), picture(i));
    startServer();
    cake::buildSettings().bigBannerMetaUrl = server.url("/bb");
    cake::buildSettings().moreAppsMetaUrl = server.url("/more");

    promo().callForLinks();
    // Both banner downloads have reached the server but have no answer yet, so they are still open
    // when the second batch installs its handlers.
    ASSERT_TRUE(pumpUntil([&] { return server.hits("/slow/p.jpg") == 1 && server.hits("/slow/l.jpg") == 1; }));
    promo().callforMoreApps();
    ASSERT_TRUE(pumpUntil([&] { return server.hits("/img/0") == 1; }));  // the more-apps batch has started
    server.release();
    idle();

    // 2 banner files plus 11 more-apps pictures: both batches add to the same counter.
    EXPECT_EQ(promo().completionCount, 13);
    EXPECT_EQ(readFile(writable() + "gameName0.jpg"), picture(1));
    EXPECT_EQ(readFile(writable() + "gameName1.jpg"), picture(2));
    // The big-banner files finished under the more-apps handlers.
    EXPECT_FALSE(store().getBool("downloadBigBanner", false));
    // The files are complete on disk, yet their own flags stay unset because the handlers
    // installed later took the completions.
    EXPECT_FALSE(store().getBool("downloadComplete1gameName0", false));
    EXPECT_TRUE(store().getBool("downloadmoreapps", false));
}

TEST_F(PromotionTest, AnErrorFirstResetsBigBannerEvenFromTheMoreAppsBatch) {
    server.serve("/more", moreAppsMeta(11, 11, 11));  // no /img/ route: every picture is a 404
    startServer();
    // Stands for the result of an earlier successful run, so that a reset becomes visible.
    store().setString("rulesloadBiggerBannerResponce", "earlier banner");
    store().setBool("downloadBigBanner", true);
    cake::buildSettings().moreAppsMetaUrl = server.url("/more");
    promo().callforMoreApps();
    idle();

    // Failed downloads count as completions too.
    EXPECT_EQ(promo().completionCount, 11);
    // The reset stores the four-letter text "NULL"; it does not remove the key.
    EXPECT_EQ(store().getString("rulesloadBiggerBannerResponce"), "NULL");
    // With a default of true, a missing key would fail here, so false must really be stored.
    EXPECT_FALSE(store().getBool("downloadBigBanner", true));
    EXPECT_EQ(store().getString("rulesloadMoreAppResponce"), "NULL");
    EXPECT_FALSE(store().getBool("downloadmoreapps", true));
    EXPECT_FALSE(store().getBool("internetoff", false));
}

TEST_F(PromotionTest, AnErrorSecondResetsOnlyMoreApps) {
    server.serve("/more", moreAppsMeta(11, 11, 11));
    server.serve("/img/0", picture(0));
    // Holding the other ten back makes picture 0 the first completion for certain. Which result
    // comes first decides how far a later error resets things.
    for (int i = 1; i < 11; ++i) server.stall(n("/img/", i), "gone", 404);
    startServer();
    store().setString("rulesloadBiggerBannerResponce", "earlier banner");
    cake::buildSettings().moreAppsMetaUrl = server.url("/more");
    promo().callforMoreApps();
    ASSERT_TRUE(pumpUntil([&] { return promo().completionCount == 1; }));
    EXPECT_TRUE(store().getBool("downloadmoreapps", false));
    // Entry 10 is marked although its picture is still held back, since the first success marks
    // the whole batch.
    EXPECT_TRUE(store().getBool("downloadCompletemoregameName10", false));
    server.release();
    idle();

    EXPECT_EQ(promo().completionCount, 11);
    EXPECT_EQ(store().getString("rulesloadMoreAppResponce"), "NULL");
    EXPECT_FALSE(store().getBool("downloadmoreapps", true));
    // A success came first, so the ten errors reset the more-apps keys and leave the banner
    // response alone.
    EXPECT_EQ(store().getString("rulesloadBiggerBannerResponce"), "earlier banner");
    // The reset touches keys only: a picture that has already been saved stays on disk.
    EXPECT_EQ(readFile(writable() + "moregameName0.jpg"), picture(0));
    EXPECT_EQ(readFile(writable() + "moregameName1.jpg"), "");
}

TEST_F(PromotionTest, EngineShutdownResetsTheServiceSafely) {
    server.stall("/more", moreAppsMeta(11, 11, 11));
    server.serve("/bb", bigBannerMeta("/slow/p.jpg", "/slow/l.jpg"));
    server.stall("/slow/p.jpg", picture(1));
    server.stall("/slow/l.jpg", picture(2));
    startServer();
    cake::buildSettings().bigBannerMetaUrl = server.url("/bb");
    cake::buildSettings().moreAppsMetaUrl = server.url("/more");
    promo().callforMoreApps();
    promo().callForLinks();
    ASSERT_TRUE(pumpUntil([&] { return server.hits("/more") == 1 && server.hits("/slow/p.jpg") == 1; }));
    // Reads the pointer directly, as getInstance() would create a missing service and hide the
    // null that is expected after the restart.
    Promotion* before = Promotion::s_instance;
    ASSERT_NE(before, nullptr);

    restartEngine();  // a metadata request and two downloads are still in flight
    EXPECT_EQ(Promotion::s_instance, nullptr);
    // The new store needs its own observer before the stalled replies are released, or a late
    // write from the old requests would go unseen.
    watchStore();
    server.release();
    idle();
    EXPECT_TRUE(writes.empty()) << writes.front();
    // This call creates the next service, which must not have counted completions that belonged to
    // the old one.
    EXPECT_EQ(promo().completionCount, 0);
}

}  // namespace
