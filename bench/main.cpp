// The benchmarks' entry point. After each benchmark it checks that no EGL context was left current: a context
// left behind sends every later benchmark that draws through the engine (a host's frame) to the GPU, whose
// figures then mean something else. Such a benchmark is named, the context released so the rest measure
// what they say, and the run ends with status 1.
#include <benchmark/benchmark.h>

#include <EGL/egl.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class ContextCheck : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        if (eglGetCurrentContext() == EGL_NO_CONTEXT) return;
        const std::string name = runs.empty() ? "a benchmark" : runs.front().benchmark_name();
        std::fprintf(stderr, "cake_bench: %s left an EGL context current\n", name.c_str());
        eglMakeCurrent(eglGetCurrentDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        leaks_.push_back(name);
    }
    bool clean() const { return leaks_.empty(); }

private:
    std::vector<std::string> leaks_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ContextCheck reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.clean() ? 0 : 1;
}
