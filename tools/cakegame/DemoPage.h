// The demo's index.html: a contact sheet and a trace timeline for each activity, plain HTML and CSS.
#pragma once

#include <string>
#include <vector>

namespace cakegame {

struct DemoShot {
    std::string file;     // beside the page
    double time = 0;      // game seconds
    std::string caption;  // what just happened
};

struct DemoActivity {
    std::string name;   // file prefix, "cake-making"
    std::string title;  // heading, "Cake making"
    bool finished = false;
    std::vector<DemoShot> shots;
    std::string trace;  // the run's trace file beside the page; empty when it could not be written
    std::string photo;  // the photo the game saved, copied beside the page; empty when there is none
};

// Writes DIR/index.html; false with the reason. The page links only files in DIR.
bool writeDemoPage(const std::string& dir, const std::vector<DemoActivity>& activities, std::string& error);

// Text made safe for HTML element content and attribute values.
std::string htmlEscape(const std::string& text);

}  // namespace cakegame
