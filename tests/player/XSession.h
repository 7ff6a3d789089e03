// A private X display (Xvfb on a free display number) with `cakegame play` running in it, driven by
// xdotool's synthetic mouse and keys, and its trace read back while it plays. A missing Xvfb or xdotool
// fails the test: these tests must not pass by skipping.
#pragma once

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/Files.h"
#include "tests/support/ScratchDir.h"
#include "tests/tools/RunCakegame.h"

extern char** environ;

namespace xsession {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

// Generous: a slow two-core CI machine builds scenes in a debug build while these wait.
inline constexpr std::chrono::seconds kTimeout{45};

inline std::string shellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// A started process, ended (SIGTERM, then SIGKILL) and reaped when it goes.
class Child {
public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { stop(); }

    bool start(const std::vector<std::string>& argv, const std::vector<std::string>& env, int outFd = -1) {
        std::vector<char*> args, envp;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // The given variables replace the inherited ones of the same name.
        auto named = [](const char* entry, const std::string& assignment) {
            size_t eq = assignment.find('=');
            return std::strncmp(entry, assignment.c_str(), eq + 1) == 0;
        };
        for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        for (char** e = environ; *e; ++e) {
            bool replaced = false;
            for (const auto& mine : env) replaced = replaced || named(*e, mine);
            if (!replaced) envp.push_back(*e);
        }
        envp.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        if (outFd >= 0) posix_spawn_file_actions_adddup2(&fa, outFd, 3);
        int rc = posix_spawnp(&pid_, argv[0].c_str(), &fa, nullptr, args.data(), envp.data());
        posix_spawn_file_actions_destroy(&fa);
        if (rc != 0) pid_ = -1;
        return pid_ > 0;
    }
    pid_t pid() const { return pid_; }

    // Waits for the exit; the status, or -1 when it did not end in time (it is then killed) or crashed.
    int wait(std::chrono::seconds limit = kTimeout) {
        if (pid_ <= 0) return status_;
        auto end = Clock::now() + limit;
        int st = 0;
        while (Clock::now() < end) {
            pid_t r = waitpid(pid_, &st, WNOHANG);
            if (r == pid_) {
                pid_ = -1;
                return status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, &st, 0);
        pid_ = -1;
        return status_ = -1;
    }
    // SIGTERM reaches SDL as a quit: the player ends as if its window had been closed.
    int terminate() {
        if (pid_ > 0) kill(pid_, SIGTERM);
        return wait();
    }
    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        wait(std::chrono::seconds(10));
    }

private:
    pid_t pid_ = -1;
    int status_ = -1;
};

// Runs a shell command line; its standard output, and its status in `status`.
inline std::string sh(const std::string& cmd, int* status = nullptr) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    int st = pclose(p);
    if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

// The JSON objects of a trace file written so far (a half-written last line is left for later).
inline std::vector<Json> readTrace(const std::string& file) {
    return cakegame_run::traceLines(testsupport::readFile(file));
}

inline bool waitFor(const std::function<bool()>& cond, std::chrono::seconds limit = kTimeout) {
    auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return cond();
}

// An Xvfb of its own: the server picks a free display number and tells it through a pipe.
class Display {
public:
    bool start(std::string& error) {
        int fds[2];
        if (pipe(fds) != 0) {
            error = "no pipe";
            return false;
        }
        bool ok =
            server_.start({"Xvfb", "-displayfd", "3", "-screen", "0", "1920x1200x24", "-nolisten", "tcp", "-noreset"},
                          {}, fds[1]);
        close(fds[1]);
        if (!ok) {
            close(fds[0]);
            error = "cannot start Xvfb (apt-get install xvfb)";
            return false;
        }
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        auto end = Clock::now() + kTimeout;
        while (Clock::now() < end && number.find('\n') == std::string::npos) {
            if (poll(&p, 1, 200) <= 0) continue;
            char c[16];
            ssize_t n = read(fds[0], c, sizeof c);
            if (n <= 0) break;
            number.append(c, static_cast<size_t>(n));
        }
        close(fds[0]);
        if (number.find('\n') == std::string::npos) {
            error = "Xvfb did not report its display";
            return false;
        }
        name_ = ":" + number.substr(0, number.find('\n'));
        int st = -1;
        sh("command -v xdotool >/dev/null", &st);
        if (st != 0) {
            error = "xdotool is missing (apt-get install xdotool)";
            return false;
        }
        return true;
    }
    const std::string& name() const { return name_; }

    // xdotool against this display, bounded in time; its output.
    std::string xdo(const std::string& args, int* status = nullptr) const {
        return sh("DISPLAY=" + name_ + " timeout 60 xdotool " + args + " 2>&1", status);
    }

private:
    Child server_;
    std::string name_;
};

// `cakegame play` in a display, its trace in a file.
class Player {
public:
    Player(const Display& d, std::string trace) : display_(d), trace_(std::move(trace)) {}

    bool start(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
        std::vector<std::string> argv = {CAKEGAME_BIN, "play", "--trace", trace_};
        argv.insert(argv.end(), args.begin(), args.end());
        // Under AddressSanitizer the X11, D-Bus and GL libraries of a real window leave allocations at exit
        // that are theirs, not the game's (the same code runs headless under the leak checker everywhere else).
        std::vector<std::string> e = {"DISPLAY=" + display_.name(), "ASAN_OPTIONS=detect_leaks=0"};
        bool audioChosen = false;
        for (const auto& v : env)
            audioChosen = audioChosen || v.rfind("ALSOFT_CONF=", 0) == 0 || v.rfind("ALSOFT_DRIVERS=", 0) == 0;
        if (!audioChosen) e.push_back("ALSOFT_DRIVERS=null");  // no sound card on a build machine
        // A per-user data folder of this player's own: not the user's, and not another player's (a second game
        // on one data folder is refused).
        bool homeChosen = false;
        for (const auto& v : env) homeChosen = homeChosen || v.rfind("XDG_DATA_HOME=", 0) == 0;
        if (!homeChosen) e.push_back("XDG_DATA_HOME=" + dataHome_.path());
        e.insert(e.end(), env.begin(), env.end());
        if (!process_.start(argv, e)) return false;
        std::string id = display_.xdo("search --sync --onlyvisible --pid " + std::to_string(process_.pid()));
        window_ = id.substr(0, id.find('\n'));
        if (window_.empty() || window_.find_first_not_of("0123456789") != std::string::npos) return false;
        display_.xdo("windowfocus --sync " + window_);
        return true;
    }
    const std::string& window() const { return window_; }
    const std::string& dataHome() const { return dataHome_.path(); }
    std::vector<Json> trace() const { return readTrace(trace_); }

    // Waits until the trace holds a line for which `match` is true.
    bool waitForTrace(const std::function<bool(const Json&)>& match) const {
        return waitFor([&] {
            for (const Json& l : trace())
                if (match(l)) return true;
            return false;
        });
    }
    bool waitForScene(const std::string& layer) const {
        return waitForTrace([&](const Json& l) { return l["ev"] == "scene" && l["name"] == layer; });
    }

    // The window's size in pixels.
    bool size(int& w, int& h) const {
        std::string out = display_.xdo("getwindowgeometry " + window_);
        auto at = out.find("Geometry: ");
        return at != std::string::npos && std::sscanf(out.c_str() + at, "Geometry: %dx%d", &w, &h) == 2;
    }
    // The window pixel of a design point under the exact fit.
    std::pair<int, int> pixelOf(double x, double y) const {
        int w = 0, h = 0;
        size(w, h);
        return {static_cast<int>(std::lround(x * w / 960.0)), static_cast<int>(std::lround((640 - y) * h / 640.0))};
    }
    void click(double x, double y) const {
        auto [px, py] = pixelOf(x, y);
        display_.xdo("mousemove --window " + window_ + " " + std::to_string(px) + " " + std::to_string(py) +
                     " click 1");
    }
    void drag(double x1, double y1, double x2, double y2) const {
        auto [ax, ay] = pixelOf(x1, y1);
        auto [bx, by] = pixelOf(x2, y2);
        std::string cmd = "mousemove --window " + window_ + " " + std::to_string(ax) + " " + std::to_string(ay) +
                          " mousedown 1";
        for (int i = 1; i <= 8; ++i) {
            cmd += " sleep 0.03 mousemove --window " + window_ + " " + std::to_string(ax + (bx - ax) * i / 8) + " " +
                   std::to_string(ay + (by - ay) * i / 8);
        }
        display_.xdo(cmd + " mouseup 1");
    }
    void key(const std::string& name) const { display_.xdo("windowfocus --sync " + window_ + " key " + name); }
    // Ends the play as closing its window does; its exit status.
    int quit() { return process_.terminate(); }
    int wait() { return process_.wait(); }

private:
    const Display& display_;
    std::string trace_;
    testsupport::ScratchDir dataHome_;  // before the process: removed once it has ended
    Child process_;
    std::string window_;
};

}  // namespace xsession
