#include "engine/core/TextureCache.h"

#include <libdeflate.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/base/Log.h"
#include "engine/core/FileUtils.h"

namespace stage {

// One image's decode, shared by its texture (which may wait for it, or do it itself) and the workers. Its
// own lock, so that a texture that outlives the cache and its workers can still finish it. Its buffers are
// made when it is queued, on the thread that asks for the image, so a worker allocates nothing.
struct DecodeJob {
    enum class State { Queued, Running, Done };
    std::mutex mutex;
    std::condition_variable finished;
    State state = State::Queued;
    bool abandoned = false;  // the texture is gone: nobody wants the pixels
    std::string bytes;       // the file, kept for the texture (which may decode it again)
    DecodeBuffers buffers;
    DecodedImage result;
    std::string error;

    // Takes the job if nobody has; the caller then runs it.
    bool claim() {
        std::lock_guard lock(mutex);
        if (state != State::Queued || abandoned) return false;
        state = State::Running;
        return true;
    }
    void run(libdeflate_decompressor* inflater) {
        DecodedImage pixels;
        std::string why;
        if (buffers.pixels) decodePng(bytes, buffers, inflater, pixels, why);
        else why = "out of memory";
        std::lock_guard lock(mutex);
        result = std::move(pixels);
        error = std::move(why);
        state = State::Done;
        finished.notify_all();
    }
};

// A few threads that decode queued images in order. Stopping leaves queued jobs queued: whoever needs one
// later decodes it on its own thread. Each worker inflates with a decompressor made for it here.
class DecodePool {
public:
    DecodePool() {
        unsigned cores = std::thread::hardware_concurrency();
        // Leave a core to the main thread; a handful of workers is all one scene's images can use.
        workers_ = static_cast<int>(std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 4u));
    }
    ~DecodePool() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        work_.notify_all();
        for (auto& t : threads_) t.join();
        for (libdeflate_decompressor* d : inflaters_) libdeflate_free_decompressor(d);
    }
    void submit(std::shared_ptr<DecodeJob> job) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(job));
            if (threads_.size() < size_t(workers_) && threads_.size() < queue_.size()) {
                if (libdeflate_decompressor* d = libdeflate_alloc_decompressor()) {
                    inflaters_.push_back(d);
                    threads_.emplace_back([this, d] { work(d); });
                }
            }
        }
        work_.notify_one();
    }

private:
    void work(libdeflate_decompressor* inflater) {
        for (;;) {
            std::shared_ptr<DecodeJob> job;
            {
                std::unique_lock lock(mutex_);
                work_.wait(lock, [this] { return stop_ || !queue_.empty(); });
                if (stop_) return;
                job = std::move(queue_.front());
                queue_.pop_front();
            }
            if (job->claim()) job->run(inflater);
        }
    }

    int workers_ = 1;
    std::mutex mutex_;
    std::condition_variable work_;
    std::deque<std::shared_ptr<DecodeJob>> queue_;
    bool stop_ = false;
    std::vector<std::thread> threads_;
    std::vector<libdeflate_decompressor*> inflaters_;
};

Texture::Texture(std::string path, DecodedImage pixels) : path_(std::move(path)) {
    width_ = pixels.width;
    height_ = pixels.height;
    adopt(std::move(pixels));
}

Texture::Texture(std::string path, ImageSize size, std::shared_ptr<DecodeJob> job)
    : path_(std::move(path)), width_(size.width), height_(size.height), job_(std::move(job)) {}

Texture::~Texture() {
    if (job_) {
        std::lock_guard lock(job_->mutex);
        job_->abandoned = true;
    }
}

void Texture::adopt(DecodedImage pixels) const {
    if (!pixels.rgba) return;
    opaque_ = pixels.opaque;
    pixels_ = std::move(pixels);
}

void Texture::finishDecode() const {
    if (!job_) return;
    std::shared_ptr<DecodeJob> job = std::move(job_);
    job_.reset();
    if (job->claim()) job->run(threadInflater());
    DecodedImage pixels;
    std::string error;
    {
        std::unique_lock lock(job->mutex);
        job->finished.wait(lock, [&] { return job->state == DecodeJob::State::Done; });
        pixels = std::move(job->result);
        error = std::move(job->error);
        bytes_ = std::move(job->bytes);
    }
    if (pixels.rgba && (pixels.width != width_ || pixels.height != height_)) {
        error = "size differs from its header";
        pixels = {};
    }
    if (!pixels.rgba) {
        STAGE_LOGW("TEXTURE", "cannot decode %s: %s", path_.c_str(), error.c_str());
        bytes_ = {};  // damaged: it stays without pixels
    }
    adopt(std::move(pixels));
}

const DecodedImage* Texture::pixels() const {
    finishDecode();
    if (!pixels_.rgba && !bytes_.empty()) {
        // Released after an upload and wanted again (another renderer): decoded once more from the file.
        DecodedImage again;
        std::string error;
        if (decodePng(bytes_, again, error) && again.width == width_ && again.height == height_) {
            adopt(std::move(again));
        } else {
            STAGE_LOGW("TEXTURE", "cannot decode %s again: %s", path_.c_str(), error.c_str());
            bytes_ = {};
        }
    }
    return pixels_.rgba ? &pixels_ : nullptr;
}

void Texture::releasePixels() const {
    // Only what can be decoded again goes.
    if (pixels_.rgba && !bytes_.empty()) pixels_.rgba.reset();
}

std::shared_ptr<Texture> decodeImage(const std::string& bytes, const std::string& label, std::string* error) {
    DecodedImage pixels;
    std::string why;
    if (!decodePng(bytes, pixels, why)) {
        if (error) *error = why;
        return nullptr;
    }
    return std::make_shared<Texture>(label, std::move(pixels));
}

TextureCache::TextureCache(const FileUtils& files) : files_(files), pool_(std::make_unique<DecodePool>()) {}

TextureCache::~TextureCache() = default;

std::shared_ptr<Texture> TextureCache::addImage(const std::string& name) {
    std::string path = files_.fullPathFor(name);
    if (path.empty()) {
        STAGE_LOGW("TEXTURE", "image not found: %s", name.c_str());
        return nullptr;
    }
    if (auto it = cache_.find(path); it != cache_.end()) return it->second;
    auto bytes = files_.readFile(path);
    if (!bytes) return nullptr;  // the reader said why, in one line
    // The header decides at once: refused files never reach the decoder, and the size is known now.
    ImageSize size;
    std::string error;
    if (!readPngSize(*bytes, size, error)) {
        STAGE_LOGW("TEXTURE", "cannot decode %s: %s", name.c_str(), error.c_str());
        return nullptr;
    }
    auto job = std::make_shared<DecodeJob>();
    job->bytes = std::move(*bytes);
    prepareDecode(job->bytes, size, job->buffers);  // here, not on the worker; none made: "out of memory" later
    auto tex = std::make_shared<Texture>(path, size, job);
    pool_->submit(std::move(job));
    cache_[path] = tex;
    return tex;
}

void TextureCache::keepImage(const std::string& name) {
    if (files_.fullPathFor(name).empty()) return;  // said when the image is asked for
    auto tex = addImage(name);
    if (tex && std::find(kept_.begin(), kept_.end(), tex) == kept_.end()) kept_.push_back(std::move(tex));
}

void TextureCache::removeUnusedTextures() {
    std::erase_if(cache_, [](const auto& kv) { return kv.second.use_count() == 1; });
}

void TextureCache::removeAllTextures() {
    cache_.clear();
    kept_.clear();
}

size_t TextureCache::pixelBytes() const {
    size_t bytes = 0;
    for (const auto& [path, tex] : cache_)
        if (tex->holdsPixels()) bytes += size_t(tex->width()) * size_t(tex->height()) * 4;
    return bytes;
}

void TextureCache::finishDecoding() {
    for (auto& [path, tex] : cache_) tex->finishDecode();
}

}  // namespace stage
