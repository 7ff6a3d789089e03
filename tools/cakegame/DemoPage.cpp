// The demo's index.html. Everything it shows sits beside it (screenshots, traces, the photo), and it
// needs no script and no network, so it opens from a folder on any machine.
#include "tools/cakegame/DemoPage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/services/AtomicFile.h"

namespace cakegame {

namespace {

// Builds the demo's report as one HTML string and writes it to disk in a single step. For each
// activity, writeDemoPage reads the trace file back from the output folder with readTimeline,
// which sorts its events into the lists of a Timeline. timelineSvg then draws those lists and the
// screenshots on a shared time scale, and the screenshots follow as captioned figures. The traces
// and images must therefore be in the folder before the page is written. The chart's screenshot
// marks link to the figures through ids that both sides derive with baseName.
struct Mark {
    double t = 0;
    std::string label;
};

// The lists keep the order of the trace lines. The chart relies on this for scenes, since each
// scene lasts until the next entry begins. The end is the latest time on any accepted line,
// including events that go into none of the lists.
struct Timeline {
    std::vector<Mark> scenes, drops, sounds, photos;
    double end = 0;
};

// The trace names scenes by their layer class; the page says where the child is.
std::string sceneLabel(const std::string& layer) {
    static const std::pair<const char*, const char*> kNames[] = {
        {"Splash", "loading"},
        {"MainMenu", "main menu"},
        {"GamePlaySceneCakeSelection", "flavours"},
        {"GamePlayScenceSelection", "board"},
        {"GamePlaySceneShopping", "shopping"},
        {"GamePlaySceneCakeMaking", "cake making"},
        {"GamePlaySceneCupCakeMaking", "cupcakes and juice"},
        {"GamePlaySceneCakeDecoration", "decoration"},
    };
    for (const auto& [cls, label] : kNames)
        if (layer == cls) return label;
    // A layer missing from the table keeps its trace name, so a new scene still appears on the
    // chart, only with a less friendly label.
    return layer;
}

// Searching backwards from position 0 can match only at the very start, so the rest of the string
// is not scanned.
bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Drops the folders and the last extension: "sounds/pop.mp3" gives "pop", and "cake-making-03.png"
// gives "cake-making-03". The second form serves as a figure's id, so a change here affects the
// links and their targets together.
std::string baseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// A file that cannot be opened yields no lines, and so an empty timeline rather than an error.
Timeline readTimeline(const std::string& file) {
    Timeline tl;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        // With exceptions turned off, a malformed line comes back as a discarded value and is
        // skipped, so one bad line does not cost the rest of the trace.
        auto j = nlohmann::json::parse(line, nullptr, false);
        // The object test must come before the lookups, because indexing by key throws on other
        // kinds of value. On this non-const object a missing key is inserted as null, which then
        // fails the type test.
        if (j.is_discarded() || !j.is_object() || !j["t"].is_number() || !j["ev"].is_string()) continue;
        double t = j["t"].get<double>();
        tl.end = std::max(tl.end, t);
        const std::string ev = j["ev"].get<std::string>();
        // A missing or non-string field reads as empty text, so the event still gets its mark.
        auto text = [&](const char* key) { return j[key].is_string() ? j[key].get<std::string>() : std::string(); };
        if (ev == "scene") {
            tl.scenes.push_back({t, sceneLabel(text("name"))});
        } else if (ev == "anim") {
            std::string name = text("name");
            // an item going into the bowl, the trolley, the jug or onto the cake
            if (startsWith(name, "itemDrop") || startsWith(name, "juiceitemDrop"))
                tl.drops.push_back({t, name + " (" + text("file") + ")"});
        } else if (ev == "effect" || ev == "music") {
            tl.sounds.push_back({t, baseName(text("file"))});
        } else if (ev == "capture") {
            tl.photos.push_back({t, text("file")});
        }
    }
    return tl;
}

// Rounds to a fixed number of decimals, one unless told otherwise, which keeps coordinates short:
// 502.04 becomes "502.0".
std::string num(double v, int decimals = 1) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// One row a kind of event, game time left to right; hovering a mark names it.
std::string timelineSvg(const Timeline& tl, const std::vector<DemoShot>& shots) {
    const double left = 92, width = 820, height = 136;
    double end = tl.end;
    for (const DemoShot& s : shots) end = std::max(end, s.time);
    // Every x position divides by the end, so a minimum of one second keeps an activity with no
    // trace and no screenshots from dividing by zero.
    end = std::max(end, 1.0);
    // Maps game time onto the plot area right of the row names. With an end of 100 s, 50 s lands
    // at 92 + 820 * 50 / 100 = 502.
    auto x = [&](double t) { return num(left + width * t / end); };
    std::ostringstream o;
    o << "<svg class=\"timeline\" viewBox=\"0 0 " << num(left + width + 8, 0) << ' ' << num(height, 0)
      << "\" role=\"img\" aria-label=\"trace timeline\">\n";
    const char* rows[] = {"scenes", "drops", "sounds", "shots"};
    // Baselines fall at 22, 46, 70 and 94. The marks below use fixed heights to match, so moving a
    // row means changing both.
    for (int r = 0; r < 4; ++r)
        o << "<text class=\"row\" x=\"4\" y=\"" << 22 + 24 * r << "\">" << rows[r] << "</text>\n";
    // Colours repeat after five scenes, and neighbouring bands always differ.
    static const char* kBands[] = {"#f8b5c8", "#bfe3f5", "#ffe9a0", "#bdebd5", "#d9c8f0"};
    for (size_t i = 0; i < tl.scenes.size(); ++i) {
        double t0 = tl.scenes[i].t, t1 = i + 1 < tl.scenes.size() ? tl.scenes[i + 1].t : end;
        // A scene shorter than one unit is widened to one, so that it stays visible and can be
        // hovered.
        double w = std::max(1.0, width * (t1 - t0) / end);
        o << "<g><title>" << htmlEscape(tl.scenes[i].label) << " from " << num(t0) << " s</title><rect x=\"" << x(t0)
          << "\" y=\"8\" width=\"" << num(w) << "\" height=\"20\" rx=\"4\" fill=\"" << kBands[i % 5] << "\"/>";
        // Allows about 7 units a character, so "shopping" needs a band wider than 56. Narrower
        // bands go without text, and their name is still in the hover title.
        if (w > 7.0 * tl.scenes[i].label.size())
            o << "<text class=\"band\" x=\"" << num(left + width * t0 / end + 4) << "\" y=\"22\">"
              << htmlEscape(tl.scenes[i].label) << "</text>";
        o << "</g>\n";
    }
    for (const Mark& m : tl.drops)
        o << "<circle cx=\"" << x(m.t) << "\" cy=\"42\" r=\"5\" fill=\"#f080a0\"><title>" << num(m.t, 2) << " s "
          << htmlEscape(m.label) << "</title></circle>\n";
    // Photos share the drops row: the square spans 36 to 48, centred on the circles' 42. The 5
    // taken off centres its width of 10 on the moment of capture.
    for (const Mark& m : tl.photos)
        o << "<rect x=\"" << num(left + width * m.t / end - 5) << "\" y=\"36\" width=\"10\" height=\"12\" "
          << "fill=\"#6b4a5a\"><title>" << num(m.t, 2) << " s photo " << htmlEscape(m.label) << "</title></rect>\n";
    for (const Mark& m : tl.sounds)
        o << "<line x1=\"" << x(m.t) << "\" x2=\"" << x(m.t) << "\" y1=\"58\" y2=\"74\" stroke=\"#7a9cc6\" "
          << "stroke-width=\"2\"><title>" << num(m.t, 2) << " s " << htmlEscape(m.label) << "</title></line>\n";
    // Each triangle has its tip at the screenshot's time and jumps to the figure whose id is the
    // same base name.
    for (size_t i = 0; i < shots.size(); ++i)
        o << "<a href=\"#" << htmlEscape(baseName(shots[i].file)) << "\"><path d=\"M" << x(shots[i].time)
          << " 82 l-5 12 h10 z\" fill=\"#8cc878\"><title>screenshot " << i + 1 << " at " << num(shots[i].time)
          << " s</title></path></a>\n";
    // the time axis: a tick every 10 s (every 5 s for a short run)
    double step = end > 60 ? 10 : 5;
    o << "<line x1=\"" << num(left) << "\" x2=\"" << num(left + width) << "\" y1=\"104\" y2=\"104\" "
      << "stroke=\"#6b4a5a\"/>\n";
    // The small tolerance keeps a tick that falls right at the end. A 60 s run gets 13 ticks, from
    // 0 to 60 in steps of 5, while a 61 s run gets 7 in steps of 10.
    for (double t = 0; t <= end + 1e-9; t += step)
        o << "<line x1=\"" << x(t) << "\" x2=\"" << x(t) << "\" y1=\"104\" y2=\"110\" stroke=\"#6b4a5a\"/>"
          << "<text class=\"tick\" x=\"" << x(t) << "\" y=\"124\">" << num(t, 0) << " s</text>\n";
    o << "</svg>\n";
    return o.str();
}

// The class names here must match those written by timelineSvg and writeDemoPage. The 920px limit
// equals the chart's viewBox width, 92 + 820 + 8.
const char* kStyle = R"(
body { font-family: "DejaVu Sans", Verdana, sans-serif; margin: 0; background: #fff7f0; color: #4a3340; }
header { background: #f8b5c8; padding: 18px 32px; }
header h1 { margin: 0 0 6px; font-size: 28px; }
header p { margin: 2px 0; }
nav a { margin-right: 14px; color: #6b4a5a; }
main { padding: 8px 32px 40px; }
section.activity { background: #fff; border-radius: 16px; box-shadow: 0 2px 6px rgba(107, 74, 90, 0.2);
  margin: 24px 0; padding: 8px 20px 20px; }
section.activity h2 { margin: 10px 0 4px; }
p.status { margin: 0 0 10px; color: #7a5a6a; }
p.status.failed { color: #c0303a; font-weight: bold; }
svg.timeline { width: 100%; max-width: 920px; height: auto; display: block; margin: 6px 0 14px;
  background: #fdf4f7; border-radius: 8px; }
svg.timeline text { font-size: 11px; fill: #6b4a5a; }
svg.timeline text.row { font-weight: bold; }
svg.timeline text.tick { text-anchor: middle; }
.sheet { display: grid; grid-template-columns: repeat(auto-fill, minmax(210px, 1fr)); gap: 12px; }
figure { margin: 0; background: #fdf4f7; border-radius: 10px; padding: 6px; }
figure img { width: 100%; height: auto; display: block; border-radius: 6px; }
figcaption { font-size: 12px; margin-top: 4px; line-height: 1.3; }
figcaption .t { font-weight: bold; margin-right: 6px; }
figure.photo { max-width: 440px; margin-top: 14px; border: 3px solid #f080a0; }
)";

}  // namespace

// Works in one pass over the input, so the ampersands it adds are not escaped again. Bytes of
// multi-byte UTF-8 characters match none of the cases and pass through unchanged.
std::string htmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

bool writeDemoPage(const std::string& dir, const std::vector<DemoActivity>& activities, std::string& error) {
    // Counted ahead of the main loop because the header, which states the total, is written before
    // the sections.
    int finished = 0;
    for (const DemoActivity& a : activities) finished += a.finished ? 1 : 0;
    std::ostringstream o;
    o << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      << "<title>Cake game demo</title>\n<style>" << kStyle << "</style>\n</head>\n<body>\n<header>\n"
      << "<h1>Cake game demo</h1>\n<p>Every activity played headless from a fresh install, "
      << "from the loading screen to its end; screenshots in the order they were taken, with the game time.</p>\n"
      << "<p>" << finished << " of " << activities.size() << " activities played to their end.</p>\n<nav>";
    for (const DemoActivity& a : activities)
        o << "<a href=\"#" << htmlEscape(a.name) << "\">" << htmlEscape(a.title) << "</a>";
    o << "</nav>\n</header>\n<main>\n";
    for (const DemoActivity& a : activities) {
        // An empty trace name means there is no file to read. The chart is then drawn from the
        // screenshots alone.
        Timeline tl = a.trace.empty() ? Timeline() : readTimeline(dir + "/" + a.trace);
        double end = tl.end;
        // A screenshot can be later than the last trace event, so the stated play time takes
        // whichever is later. Unlike the chart, it has no one-second minimum.
        for (const DemoShot& s : a.shots) end = std::max(end, s.time);
        o << "<section class=\"activity\" id=\"" << htmlEscape(a.name) << "\">\n<h2>" << htmlEscape(a.title)
          << "</h2>\n<p class=\"status" << (a.finished ? "" : " failed") << "\">"
          << (a.finished ? "Played to its end" : "Did not play to its end") << " in " << num(end)
          << " s of game time; " << a.shots.size() << " screenshots; " << tl.drops.size() << " drops, "
          << tl.sounds.size() << " sounds; "
          << (a.trace.empty() ? "no trace" : "<a href=\"" + htmlEscape(a.trace) + "\">trace</a>") << "</p>\n"
          << timelineSvg(tl, a.shots) << "<div class=\"sheet\">\n";
        for (size_t i = 0; i < a.shots.size(); ++i) {
            const DemoShot& s = a.shots[i];
            // The width and height give the browser the picture's proportions before it loads,
            // while the stylesheet scales it to its grid cell.
            o << "<figure id=\"" << htmlEscape(baseName(s.file)) << "\"><img src=\"" << htmlEscape(s.file)
              << "\" alt=\"" << htmlEscape(s.caption) << "\" width=\"960\" height=\"640\">"
              << "<figcaption><span class=\"t\">" << i + 1 << ". " << num(s.time) << " s</span>"
              << htmlEscape(s.caption) << "</figcaption></figure>\n";
        }
        o << "</div>\n";
        if (!a.photo.empty())
            o << "<figure class=\"photo\"><img src=\"" << htmlEscape(a.photo)
              << "\" alt=\"the photo of the cake\" width=\"960\" height=\"640\"><figcaption>The photo the game saved "
              << "(" << htmlEscape(a.photo) << ")</figcaption></figure>\n";
        o << "</section>\n";
    }
    o << "</main>\n</body>\n</html>\n";
    // Whole or not at all: a full disk leaves the last page, never a torn one.
    std::string path = dir + "/index.html";
    std::string why;
    // The error text is set only on failure; on success the caller's string is left as it was.
    if (!stage::replaceFileAtomically(path, o.str(), 0644, false, why)) {
        error = "cannot write " + path + ": " + why;
        return false;
    }
    return true;
}

}  // namespace cakegame
