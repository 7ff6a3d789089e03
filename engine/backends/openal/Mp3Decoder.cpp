#include "engine/backends/openal/Mp3Decoder.h"

#include <mpg123.h>

#include <mutex>
#include <utility>

namespace stage {

namespace {

void initOnce() {
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });  // a no-op on recent versions, required on older ones
}

}  // namespace

Mp3Stream::~Mp3Stream() { close(); }

void Mp3Stream::close() {
    if (handle_) mpg123_delete(handle_);
    handle_ = nullptr;
    rate_ = 0;
    channels_ = 0;
}

bool Mp3Stream::open(std::string bytes, std::string& error) {
    close();
    bytes_ = std::move(bytes);
    initOnce();
    int err = MPG123_OK;
    handle_ = mpg123_new(nullptr, &err);
    if (!handle_) {
        error = mpg123_plain_strerror(err);
        return false;
    }
    mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // Signed 16-bit at whatever rate and channel count the file has: OpenAL resamples.
    mpg123_format_none(handle_);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        mpg123_format(handle_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (!start(error)) {
        close();
        return false;
    }
    return true;
}

bool Mp3Stream::start(std::string& error) {
    // The whole file is fed at once: it is in memory already, and a decoder that has everything never waits.
    if (mpg123_open_feed(handle_) != MPG123_OK ||
        mpg123_feed(handle_, reinterpret_cast<const unsigned char*>(bytes_.data()), bytes_.size()) != MPG123_OK) {
        error = mpg123_strerror(handle_);
        return false;
    }
    long rate = 0;
    int channels = 0, encoding = 0;
    const int got = mpg123_getformat(handle_, &rate, &channels, &encoding);
    if (got != MPG123_OK || rate <= 0 || channels < 1 || channels > 2) {
        error = got == MPG123_NEED_MORE || got == MPG123_OK ? "no MP3 frame in it" : mpg123_strerror(handle_);
        return false;
    }
    rate_ = rate;
    channels_ = channels;
    return true;
}

bool Mp3Stream::rewind() {
    if (!handle_) return false;
    std::string error;
    const long rate = rate_;
    const int channels = channels_;
    return start(error) && rate_ == rate && channels_ == channels;
}

size_t Mp3Stream::read(std::vector<int16_t>& out, size_t frames) {
    if (!handle_ || frames == 0) return 0;
    const size_t at = out.size();
    const size_t want = frames * static_cast<size_t>(channels_);
    out.resize(at + want);
    size_t filled = 0;
    while (filled < want) {
        size_t done = 0;
        const int rc = mpg123_read(handle_, reinterpret_cast<unsigned char*>(out.data() + at + filled),
                                   (want - filled) * sizeof(int16_t), &done);
        filled += done / sizeof(int16_t);
        if (rc == MPG123_OK) continue;
        if (rc == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0, encoding = 0;
            mpg123_getformat(handle_, &rate, &channels, &encoding);
            if (rate == rate_ && channels == channels_) continue;
        }
        break;  // the end (all was fed, so "need more" is the end too), an error, or a change of format
    }
    // Whole frames only.
    filled -= filled % static_cast<size_t>(channels_);
    out.resize(at + filled);
    return filled / static_cast<size_t>(channels_);
}

std::optional<Pcm> decodeMp3(std::string bytes, std::string& error) {
    const size_t size = bytes.size();
    Mp3Stream stream;
    if (!stream.open(std::move(bytes), error)) return std::nullopt;
    Pcm pcm;
    pcm.rate = stream.rate();
    pcm.channels = stream.channels();
    // About 10:1 for the pack's MP3s; reserving a guess saves most of the regrowth.
    pcm.samples.reserve(size * 6);
    while (stream.read(pcm.samples, 16384) > 0) {
    }
    if (pcm.samples.empty()) {
        error = "no sound in it";
        return std::nullopt;
    }
    return pcm;
}

}  // namespace stage
