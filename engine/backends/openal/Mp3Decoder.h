// MP3 to 16-bit PCM with mpg123, from the file's bytes in memory: the decoder never sees a path, so a
// sound decodes the same wherever the pack is read from. Whole sounds for effects, a stream for the music.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct mpg123_handle_struct;

namespace stage {

struct Pcm {
    std::vector<int16_t> samples;  // interleaved
    long rate = 0;
    int channels = 0;
};

// The whole sound; nullopt (and why in `error`) when the bytes hold no MP3 frame.
std::optional<Pcm> decodeMp3(std::string bytes, std::string& error);

// A sound decoded a piece at a time, over bytes it keeps; rewind() starts it again for a loop.
class Mp3Stream {
public:
    Mp3Stream() = default;
    ~Mp3Stream();
    Mp3Stream(const Mp3Stream&) = delete;
    Mp3Stream& operator=(const Mp3Stream&) = delete;

    // False (and why) when the bytes hold no MP3 frame; then rate() and channels() are 0.
    bool open(std::string bytes, std::string& error);
    void close();
    bool rewind();
    // Up to `frames` sample frames appended to `out`; 0 at the end (or on an error in the middle).
    size_t read(std::vector<int16_t>& out, size_t frames);

    long rate() const { return rate_; }
    int channels() const { return channels_; }

private:
    bool start(std::string& error);

    std::string bytes_;
    mpg123_handle_struct* handle_ = nullptr;
    long rate_ = 0;
    int channels_ = 0;
};

}  // namespace stage
