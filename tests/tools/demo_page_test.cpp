// The demo's index.html as a parent opens it from the output folder: one section per activity, every
// picture and link present beside it, nothing that runs or reaches out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Files.h"
#include "tests/support/TempAssets.h"
#include "tests/tools/RunCakegame.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> matches(const std::string& text, const std::string& pattern) {
    std::vector<std::string> out;
    std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1].str());
    return out;
}

class DemoPageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new testing_support::TempAssets();
        status_ = cakegame_run::run("demo --out " + dir_->path()).status;
        html_ = testsupport::readFile(fs::path(dir_->path()) / "index.html");
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    // The part of the page that belongs to one activity.
    static std::string section(const std::string& id) {
        size_t a = html_.find("<section class=\"activity\" id=\"" + id + "\"");
        if (a == std::string::npos) return "";
        size_t b = html_.find("</section>", a);
        return html_.substr(a, b == std::string::npos ? std::string::npos : b - a);
    }
    static testing_support::TempAssets* dir_;
    static int status_;
    static std::string html_;
};

testing_support::TempAssets* DemoPageTest::dir_ = nullptr;
int DemoPageTest::status_ = -1;
std::string DemoPageTest::html_;

TEST_F(DemoPageTest, OneSectionPerActivityInPlayOrder) {
    ASSERT_EQ(status_, 0);
    ASSERT_FALSE(html_.empty());
    EXPECT_EQ(matches(html_, "<section class=\"activity\" id=\"([^\"]+)\""),
              (std::vector<std::string>{"cake-making", "shopping", "cupcake-and-juice", "cake-decoration"}));
    for (const char* id : {"cake-making", "shopping", "cupcake-and-juice", "cake-decoration"}) {
        std::string s = section(id);
        EXPECT_NE(s.find("Played to its end"), std::string::npos) << id;
        EXPECT_NE(s.find("<svg class=\"timeline\""), std::string::npos) << id;
        // the trace's drops are drawn: every activity drops something somewhere
        EXPECT_NE(s.find("<circle"), std::string::npos) << id;
        // every screenshot has a caption with its game time, in the order they were taken
        std::vector<std::string> times = matches(s, "<span class=\"t\">\\d+\\. ([0-9.]+) s</span>");
        std::vector<std::string> imgs = matches(s, "<figure id=[^>]*><img src=\"([^\"]+)\"");
        EXPECT_GE(imgs.size(), 5u) << id;
        EXPECT_EQ(times.size(), imgs.size()) << id;
        for (size_t i = 1; i < times.size(); ++i) EXPECT_LE(std::stod(times[i - 1]), std::stod(times[i])) << id;
        for (const std::string& caption : matches(s, "</span>([^<]*)</figcaption>"))
            EXPECT_FALSE(caption.empty()) << id;
    }
}

TEST_F(DemoPageTest, EveryReferencedFileIsBesideThePage) {
    ASSERT_EQ(status_, 0);
    std::vector<std::string> refs = matches(html_, "(?:src|href)=\"([^\"#][^\"]*)\"");
    ASSERT_FALSE(refs.empty());
    for (const std::string& r : refs) {
        EXPECT_EQ(r.find('/'), std::string::npos) << r;
        EXPECT_TRUE(fs::is_regular_file(fs::path(dir_->path()) / r)) << r;
    }
    // in-page links lead to a figure that exists
    for (const std::string& anchor : matches(html_, "href=\"#([^\"]+)\""))
        EXPECT_NE(html_.find("id=\"" + anchor + "\""), std::string::npos) << anchor;
}

TEST_F(DemoPageTest, DecorationShowsTheEndAndThePhoto) {
    ASSERT_EQ(status_, 0);
    std::string s = section("cake-decoration");
    // the photo the game wrote is copied beside the page and shown
    EXPECT_TRUE(fs::is_regular_file(fs::path(dir_->path()) / "GalleryImageName.png"));
    EXPECT_NE(s.find("<figure class=\"photo\"><img src=\"GalleryImageName.png\""), std::string::npos);
    // the screenshots go on past the topping grid: the photo's time is inside the sheet, not after it
    std::vector<std::string> times = matches(s, "<span class=\"t\">\\d+\\. ([0-9.]+) s</span>");
    ASSERT_FALSE(times.empty());
    std::string trace = testsupport::readFile(fs::path(dir_->path()) / "cake-decoration.trace.jsonl");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(trace, m, std::regex("\\{\"t\":([0-9.]+),\"f\":\\d+,\"ev\":\"capture\"")));
    double capture = std::stod(m[1].str());
    auto after =
        std::count_if(times.begin(), times.end(), [&](const std::string& t) { return std::stod(t) >= capture; });
    EXPECT_GE(after, 2) << "a screenshot of the photo moment and of the way home";
}

TEST_F(DemoPageTest, NothingRunsAndNothingReachesOut) {
    ASSERT_EQ(status_, 0);
    std::string lower = html_;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* banned : {"<script", "javascript:", "http://", "https://", "//", "@import", "url("})
        EXPECT_EQ(lower.find(banned), std::string::npos) << banned;
    EXPECT_NE(lower.find("<style>"), std::string::npos);
}

}  // namespace
