// Runs the cakegame command as a person would, and reads its trace back.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/TempAssets.h"

namespace cakegame_run {

struct Result {
    int status = -1;  // the exit status; -1 when it did not exit normally (a crash) or could not start
    std::string out;  // standard output, and standard error unless it was dropped

    // The last part of the output, for a failure message.
    std::string tail(size_t n = 2000) const { return out.size() > n ? out.substr(out.size() - n) : out; }
};

struct Options {
    std::string cwd;         // the working folder; empty: this process's
    std::string env;         // assignments put before the command, e.g. "TMPDIR=/tmp/x"
    bool keepStderr = true;  // false: standard error is dropped, so the output is the trace alone
    std::string bin = CAKEGAME_BIN;
    std::string launcher = CAKE_TEST_LAUNCHER;  // what runs a cross-built bin (qemu), else empty
};

inline Result run(const std::string& args, const Options& o = {}) {
    std::string cmd;
    if (!o.cwd.empty()) cmd += "cd '" + o.cwd + "' && ";
    if (!o.env.empty()) cmd += o.env + " ";
    if (!o.launcher.empty()) cmd += o.launcher + " ";
    cmd += "'" + o.bin + "' " + args + (o.keepStderr ? " 2>&1" : " 2>/dev/null");
    Result r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// The trace lines of an output (JSON objects, one a line); other lines are skipped.
inline std::vector<nlohmann::ordered_json> traceLines(const std::string& out) {
    std::vector<nlohmann::ordered_json> lines;
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        auto j = nlohmann::ordered_json::parse(out.substr(start, end - start), nullptr, false);
        if (!j.is_discarded() && j.is_object()) lines.push_back(std::move(j));
        start = end + 1;
    }
    return lines;
}

// One field of every trace line of one kind, in order ("scene", "name": the scenes entered).
inline std::vector<std::string> fieldOf(const std::vector<nlohmann::ordered_json>& lines, const std::string& ev,
                                        const std::string& field) {
    std::vector<std::string> out;
    for (const auto& l : lines)
        if (l.value("ev", "") == ev && l.contains(field) && l[field].is_string()) out.push_back(l[field]);
    return out;
}

// Tests that hand the command scripts of their own, written into a folder of the test's.
class ScriptTest : public ::testing::Test {
protected:
    // The path of a script file holding `text` (the same file each time, rewritten).
    std::string script(const std::string& text) {
        files_.write("script.txt", text);
        return files_.path() + "/script.txt";
    }
    // The command given `args` refuses them: status 2, and a message holding `says`.
    static void expectRefused(const std::string& args, const std::string& says) {
        Result r = run(args);
        EXPECT_EQ(r.status, 2) << args << " -> " << r.out;
        EXPECT_NE(r.out.find(says), std::string::npos) << args << " -> " << r.out;
    }
    testing_support::TempAssets files_;
};

}  // namespace cakegame_run
