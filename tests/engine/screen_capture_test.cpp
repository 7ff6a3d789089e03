#include "engine/services/ScreenCapture.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/core/FileUtils.h"
#include "engine/render/Image.h"
#include "engine/scene/Scene.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/Files.h"

using namespace stage;

namespace {

// Decodes a PNG file's bytes with SDL_image into RGBA pixels.
Image decode(const std::string& bytes) {
    Image img;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_Surface* raw = rw ? IMG_LoadPNG_RW(rw) : nullptr;
    if (rw) SDL_RWclose(rw);
    if (!raw) return img;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    img.width = s->w;
    img.height = s->h;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x)
            img.pixels.push_back(reinterpret_cast<Color*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x]);
    SDL_FreeSurface(s);
    return img;
}

bool samePixels(const Image& a, const Image& b) {
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) return false;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        const Color &p = a.pixels[i], &q = b.pixels[i];
        if (p.r != q.r || p.g != q.g || p.b != q.b || p.a != q.a) return false;
    }
    return true;
}

TEST(EncodePNG, EveryPixelAndAlphaComesBackExactly) {
    std::mt19937 rng(7);
    for (auto [w, h] : {std::pair{1, 1}, {3, 5}, {960, 640}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        Image img;
        img.width = w;
        img.height = h;
        for (int i = 0; i < w * h; ++i) {
            const uint32_t v = rng();
            img.pixels.push_back({uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
        }
        for (unsigned threads : {1u, 3u, 0u}) {
            const std::vector<unsigned char> png = encodePNG(img, threads);
            ASSERT_FALSE(png.empty());
            EXPECT_TRUE(samePixels(decode(std::string(png.begin(), png.end())), img)) << threads << " threads";
        }
    }
    EXPECT_TRUE(encodePNG(Image{}).empty());
}

class ScreenCaptureTest : public testing_support::EngineFixture {
protected:
    void SetUp() override {
        startEngine();
        Engine::get().director().runWithScene(Scene::create());
        path_ = Engine::get().files().writablePath() + "GalleryImageName.png";
        std::filesystem::create_directories(Engine::get().files().writablePath());
    }
    void TearDown() override {
        setCaptureWriting(CaptureWriting::Automatic);
        stopEngine();
    }

    // Frames until the handler has run (a worker needs real time), at most a few seconds.
    int framesUntil(const std::vector<bool>& results, size_t count) {
        int n = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (results.size() < count && std::chrono::steady_clock::now() < deadline) {
            frames(1);
            ++n;
            if (results.size() < count) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return n;
    }

    std::vector<std::string> strayFiles() const {
        std::vector<std::string> out;
        for (auto& e : std::filesystem::directory_iterator(Engine::get().files().writablePath()))
            if (e.path().filename().string().find(".tmp") != std::string::npos) out.push_back(e.path().string());
        return out;
    }

    std::string path_;
};

// A full disk (the file size limit, as the kernel reports it) while the picture is written: the earlier
// photo stays, the failure reaches the trace and the handler, and no temporary file is left.
TEST_F(ScreenCaptureTest, AFullDiskKeepsTheEarlierPhotoAndReportsFailure) {
    for (CaptureWriting mode : {CaptureWriting::InFrame, CaptureWriting::OnWorker}) {
        SCOPED_TRACE(mode == CaptureWriting::InFrame ? "in the frame" : "on the worker");
        setCaptureWriting(mode);
        std::ofstream(path_, std::ios::binary) << "the earlier photo";
        trace_.clear();

        struct rlimit old {};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        small.rlim_cur = 200;  // well under any picture of the screen
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        std::vector<bool> results;
        captureScreen([&](bool ok, const std::string&) { results.push_back(ok); }, "GalleryImageName.png");
        framesUntil(results, 1);
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);

        EXPECT_EQ(results, std::vector<bool>{false});
        ASSERT_EQ(events("capture").size(), 1u);
        EXPECT_NE(events("capture")[0].find(R"("ok":false)"), std::string::npos);
        EXPECT_EQ(testsupport::readFile(path_), "the earlier photo");
        EXPECT_TRUE(strayFiles().empty());
        EXPECT_EQ(pendingCaptures(), 0u);

        // With room again the next photo replaces it.
        results.clear();
        captureScreen([&](bool ok, const std::string&) { results.push_back(ok); }, "GalleryImageName.png");
        framesUntil(results, 1);
        EXPECT_EQ(results, std::vector<bool>{true});
        EXPECT_EQ(decode(testsupport::readFile(path_)).width, 960);
    }
}

// On the worker the drawn frame does not wait for the file: the trace line and the handler come on the main
// thread at a later frame boundary, once the whole file is in place.
TEST_F(ScreenCaptureTest, OnTheWorkerTheResultComesAtAFrameBoundaryAfterTheFileIsWritten) {
    setCaptureWriting(CaptureWriting::OnWorker);
    const auto mainThread = std::this_thread::get_id();
    std::vector<bool> results;
    bool sawFileComplete = false, onMainThread = false, tracedFirst = false;
    captureScreen(
        [&](bool ok, const std::string& p) {
            results.push_back(ok);
            onMainThread = std::this_thread::get_id() == mainThread;
            sawFileComplete = p == path_ && decode(testsupport::readFile(p)).width == 960;
            tracedFirst = events("capture").size() == 1;
        },
        "GalleryImageName.png");
    frames(1);  // drawn here; the file is written meanwhile
    EXPECT_TRUE(events("capture").empty());
    EXPECT_EQ(pendingCaptures(), 1u);
    framesUntil(results, 1);
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_TRUE(onMainThread);
    EXPECT_TRUE(sawFileComplete);
    EXPECT_TRUE(tracedFirst);
    EXPECT_EQ(pendingCaptures(), 0u);
    EXPECT_TRUE(strayFiles().empty());
}

TEST_F(ScreenCaptureTest, APhotoRemovesWhatAKilledWriteOfItLeftBehind) {
    const std::string dir = Engine::get().files().writablePath();
    std::ofstream(path_ + ".tmp-Ab12Cd", std::ios::binary) << "half a picture";
    std::ofstream(dir + "other.png.tmp-Ab12Cd", std::ios::binary) << "not ours";
    std::vector<bool> results;
    captureScreen([&](bool ok, const std::string&) { results.push_back(ok); }, "GalleryImageName.png");
    framesUntil(results, 1);
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_EQ(strayFiles(), std::vector<std::string>{dir + "other.png.tmp-Ab12Cd"});
}

// An engine that ends while a picture is on the worker still gets the whole file; the handler, whose
// owner is gone, is not called.
TEST_F(ScreenCaptureTest, ShutdownFinishesThePictureAndDropsTheHandler) {
    setCaptureWriting(CaptureWriting::OnWorker);
    bool called = false;
    captureScreen([&](bool, const std::string&) { called = true; }, "GalleryImageName.png");
    frames(1);
    const std::string path = path_;
    stopEngine();
    EXPECT_FALSE(called);
    EXPECT_EQ(decode(testsupport::readFile(path)).width, 960);
    startEngine();  // for the fixture's own tear-down
}

}  // namespace
