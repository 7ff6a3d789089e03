#include "engine/services/ScreenCapture.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/core/Director.h"
#include "engine/core/Engine.h"
#include "engine/core/FileUtils.h"
#include "engine/core/MainQueue.h"
#include "engine/platform/Platform.h"
#include "engine/render/Image.h"
#include "engine/render/Offscreen.h"
#include "engine/render/Renderer.h"
#include "engine/services/AtomicFile.h"

namespace stage {

namespace {

constexpr const char* kTag = "CAPTURE";

struct Request {
    CaptureHandler done;
    std::string fileName;
};

// One thread that compresses and writes pictures in the order they were drawn.
class Worker {
public:
    ~Worker() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable()) thread_.join();  // pictures already drawn are still written
    }

    void post(std::function<void()> job) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!thread_.joinable()) {
                try {
                    thread_ = std::thread([this] { run(); });
                } catch (const std::system_error&) {
                    thread_ = std::thread();
                }
            }
            if (thread_.joinable()) {
                jobs_.push_back(std::move(job));
                job = nullptr;
            }
        }
        if (job) {
            job();  // no thread to be had: the picture is written here, its result still comes at a boundary
            return;
        }
        wake_.notify_one();
    }

private:
    void run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
            if (jobs_.empty()) return;
            auto job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stop_ = false;
    std::thread thread_;
};

// State of the running engine, dropped with it (its handlers belong to objects that are gone).
struct Captures {
    std::vector<Request> waiting;  // for the next drawn frame
    size_t writing = 0;            // drawn, on the worker, not yet delivered
    std::unique_ptr<Worker> worker;
    // Results posted by the worker check this: after shutdown they are dropped.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
Captures* g_captures = nullptr;
CaptureWriting g_mode = CaptureWriting::Automatic;

bool onWorker() {
    if (g_mode != CaptureWriting::Automatic) return g_mode == CaptureWriting::OnWorker;
    return Engine::get().platform().interactive();
}

void traceResult(const Request& req, bool ok) { trace::emit("capture", {{"file", req.fileName}, {"ok", ok}}); }

// Compresses and writes one picture; any thread. False (one log line naming the file) on failure.
bool writePicture(const Image& frame, const std::string& path) {
    // Pictures of one name are written one after the other, so what is left beside it was cut short by a kill.
    removeStrayTemporaries(path);
    const std::vector<unsigned char> png = encodePNG(frame);
    std::string error = "the frame could not be drawn";
    if (!png.empty() &&
        replaceFileAtomically(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), 0644,
                              false, error))
        return true;
    STAGE_LOGW(kTag, "screen capture to %s failed: %s", path.c_str(), error.c_str());
    return false;
}

// Runs inside the frame, after the updates: draws the frame once for every capture waiting on it.
void drawPending() {
    Captures& c = *g_captures;
    if (c.waiting.empty()) return;
    auto requests = std::move(c.waiting);
    c.waiting.clear();
    Renderer* r = offscreenRenderer();
    auto frame = std::make_shared<Image>();
    if (r && r->renderFrame()) *frame = r->readPixels();
    const std::string dir = Engine::get().files().writablePath();
    const bool background = onWorker();
    for (Request& req : requests) {
        std::string path = dir + req.fileName;
        if (!background || !frame->valid()) {
            const bool ok = frame->valid() && writePicture(*frame, path);
            traceResult(req, ok);
            if (req.done) mainQueue().post([done = std::move(req.done), ok, path] { done(ok, path); });
            continue;
        }
        if (!c.worker) c.worker = std::make_unique<Worker>();
        ++c.writing;
        c.worker->post([frame, path, req = std::move(req), alive = std::weak_ptr<bool>(c.alive)]() mutable {
            const bool ok = writePicture(*frame, path);
            mainQueue().post([req = std::move(req), ok, path, alive] {
                if (alive.expired()) return;  // the engine that asked is gone
                --g_captures->writing;
                traceResult(req, ok);
                if (req.done) req.done(ok, path);
            });
        });
    }
}

void appendBE32(std::vector<unsigned char>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(v >> shift));
}

void appendChunk(std::vector<unsigned char>& out, const char type[4], const unsigned char* data, size_t size) {
    appendBE32(out, static_cast<uint32_t>(size));
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    const uLong crc = crc32(0, out.data() + typeAt, static_cast<uInt>(size + 4));
    appendBE32(out, static_cast<uint32_t>(crc));
}

// One piece of a zlib stream: raw deflate of raw[begin, end), primed with the 32 KiB before it so that the
// cut costs almost nothing in size, ended on a byte boundary (or the stream's end for the last piece).
bool deflatePiece(const std::vector<unsigned char>& raw, size_t begin, size_t end, bool last,
                  std::vector<unsigned char>& out) {
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    constexpr size_t kWindow = 32768;
    const size_t dictFrom = begin > kWindow ? begin - kWindow : 0;
    bool ok = begin == dictFrom ||
              deflateSetDictionary(&z, raw.data() + dictFrom, static_cast<uInt>(begin - dictFrom)) == Z_OK;
    out.resize(deflateBound(&z, static_cast<uLong>(end - begin)) + 16);
    z.next_in = const_cast<unsigned char*>(raw.data() + begin);  // zlib's API is not const
    z.avail_in = static_cast<uInt>(end - begin);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int status = ok ? deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH) : Z_STREAM_ERROR;
    ok = ok && (last ? status == Z_STREAM_END : status == Z_OK) && z.avail_in == 0;
    out.resize(z.total_out);
    deflateEnd(&z);
    return ok;
}

// The zlib stream of the filtered rows. A picture of the screen is cut into pieces compressed on several
// threads at once: compression is nearly all of a photo's cost, and the frame that waits for it (headless)
// or the player who waits for the buttons to come back (a window) should not wait long.
std::vector<unsigned char> compress(const std::vector<unsigned char>& raw, unsigned threads) {
    constexpr size_t kMinPiece = size_t{256} * 1024;
    const size_t cores = threads ? threads : std::min(8u, std::max(1u, std::thread::hardware_concurrency()));
    const size_t pieces = std::clamp<size_t>(raw.size() / kMinPiece, 1, cores);
    std::vector<std::vector<unsigned char>> parts(pieces);
    std::vector<uLong> checks(pieces);
    std::vector<char> ok(pieces, 0);
    auto work = [&](size_t i) {
        const size_t begin = raw.size() * i / pieces, end = raw.size() * (i + 1) / pieces;
        ok[i] = deflatePiece(raw, begin, end, i + 1 == pieces, parts[i]);
        checks[i] = adler32(adler32(0, nullptr, 0), raw.data() + begin, static_cast<uInt>(end - begin));
    };
    std::vector<std::thread> helpers;
    for (size_t i = 1; i < pieces; ++i) {
        try {
            helpers.emplace_back(work, i);
        } catch (const std::system_error&) {
            work(i);  // no thread to be had: this one does it
        }
    }
    work(0);
    for (std::thread& t : helpers) t.join();
    if (std::find(ok.begin(), ok.end(), 0) != ok.end()) return {};

    std::vector<unsigned char> out = {0x78, 0x9C};  // zlib header: deflate, 32 KiB window, default level
    uLong check = checks[0];
    for (size_t i = 0; i < pieces; ++i) {
        out.insert(out.end(), parts[i].begin(), parts[i].end());
        if (i > 0) {
            const size_t len = raw.size() * (i + 1) / pieces - raw.size() * i / pieces;
            check = adler32_combine(check, checks[i], static_cast<z_off_t>(len));
        }
    }
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(check >> shift));
    return out;
}

}  // namespace

std::vector<unsigned char> encodePNG(const Image& image, unsigned threads) {
    if (!image.valid()) return {};
    const size_t rowBytes = size_t(image.width) * 4;
    // Filter type 0 on every row: the scenes' flat colours repeat whole pixels, which deflate finds by itself;
    // measured smaller and no slower than per-row prediction on the game's frames.
    std::vector<unsigned char> raw(size_t(image.height) * (rowBytes + 1));
    const auto* pixels = reinterpret_cast<const unsigned char*>(image.pixels.data());
    for (int y = 0; y < image.height; ++y) {
        unsigned char* row = raw.data() + size_t(y) * (rowBytes + 1);
        row[0] = 0;
        std::copy(pixels + size_t(y) * rowBytes, pixels + size_t(y + 1) * rowBytes, row + 1);
    }
    const std::vector<unsigned char> idat = compress(raw, threads);
    if (idat.empty()) return {};

    std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> header;
    appendBE32(header, static_cast<uint32_t>(image.width));
    appendBE32(header, static_cast<uint32_t>(image.height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, adaptive filters, no interlace
    appendChunk(out, "IHDR", header.data(), header.size());
    appendChunk(out, "IDAT", idat.data(), idat.size());
    appendChunk(out, "IEND", nullptr, 0);
    return out;
}

void setCaptureWriting(CaptureWriting mode) { g_mode = mode; }

void captureScreen(CaptureHandler done, const std::string& fileName) {
    if (!Engine::running()) {
        STAGE_LOGE(kTag, "no engine to capture %s", fileName.c_str());
        return;
    }
    if (fileName.empty()) {
        // Fails like any other capture: through the handler, on a later frame.
        trace::emit("capture", {{"file", fileName}, {"ok", false}});
        STAGE_LOGW(kTag, "screen capture without a file name");
        if (done) mainQueue().post([done = std::move(done)] { done(false, ""); });
        return;
    }
    if (!g_captures) {
        g_captures = new Captures;
        Engine::get().director().setDrawHook(drawPending);
        Engine::get().atShutdown([] {
            // Pictures already drawn reach their files before the engine goes; their results are dropped.
            delete g_captures;
            g_captures = nullptr;
        });
    }
    g_captures->waiting.push_back({std::move(done), fileName});
}

size_t pendingCaptures() { return g_captures ? g_captures->waiting.size() + g_captures->writing : 0; }

}  // namespace stage
