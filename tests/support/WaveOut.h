// What the speakers would get, through OpenAL Soft's wave writer: a configuration file (named by ALSOFT_CONF)
// that sends every device to a WAV file, 16-bit stereo at 44.1 kHz without dither (silence is all zeros),
// written in real time as the sound plays.
// OpenAL reads its configuration once per process, at its first call: set it up before anything opens sound.
// Also the tones' analysis, shared by the tests that listen.
#pragma once

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class WaveOut {
public:
    static constexpr double kRate = 44100;
    static constexpr size_t kFrameBytes = 4;  // 16-bit stereo

    // Writes DIR/alsoft.conf for DIR/out.wav.
    explicit WaveOut(const std::string& dir) : config_(dir + "/alsoft.conf"), wav_(dir + "/out.wav") {
        std::ofstream(config_) << "drivers = wave\nfrequency = 44100\nchannels = stereo\nsample-type = int16\n"
                                  "dither = false\n"
                                  "[wave]\nfile = "
                               << wav_ << "\n";
    }
    const std::string& config() const { return config_; }  // the value for ALSOFT_CONF
    const std::string& file() const { return wav_; }

    static size_t framesFor(double seconds) { return static_cast<size_t>(seconds * kRate); }

    // Sample frames written so far (the header, whose sizes are filled in only at the end, left out).
    size_t frames() const {
        const size_t start = dataStart();
        std::error_code ec;
        const auto size = static_cast<size_t>(std::filesystem::file_size(wav_, ec));
        return ec || start == 0 || size < start ? 0 : (size - start) / kFrameBytes;
    }

    // Waits (up to `limit`) until `count` frames are written; false if the writer stalls.
    bool waitForFrames(size_t count, std::chrono::seconds limit = std::chrono::seconds(30)) const {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (frames() < count) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    // The left channel of frames [from, from + count), as written so far.
    std::vector<double> left(size_t from, size_t count) const {
        std::vector<double> out;
        const size_t start = dataStart();
        if (start == 0) return out;
        std::ifstream in(wav_, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(start + from * kFrameBytes));
        std::vector<char> raw(count * kFrameBytes);
        in.read(raw.data(), static_cast<std::streamsize>(raw.size()));
        for (size_t i = 0; i + kFrameBytes <= static_cast<size_t>(in.gcount()); i += kFrameBytes) {
            int16_t v;
            std::memcpy(&v, raw.data() + i, sizeof v);
            out.push_back(v);
        }
        return out;
    }

    // Every byte of the samples, for "nothing was heard at all".
    std::string samples() const {
        const size_t start = dataStart();
        std::ifstream in(wav_, std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return start == 0 || all.size() < start ? std::string() : all.substr(start);
    }

private:
    // Where the samples begin: after the "data" chunk's tag and size. 0 while there is no header yet.
    size_t dataStart() const {
        std::ifstream in(wav_, std::ios::binary);
        char head[128] = {};
        in.read(head, sizeof head);
        const auto n = static_cast<size_t>(in.gcount());
        for (size_t i = 12; i + 8 <= n;) {
            if (std::memcmp(head + i, "data", 4) == 0) return i + 8;
            uint32_t size;
            std::memcpy(&size, head + i + 4, sizeof size);
            i += 8 + size;
        }
        return 0;
    }

    std::string config_, wav_;
};

// The amplitude of one frequency in the samples (Goertzel), in sample units.
inline double amplitude(const std::vector<double>& s, double hz) {
    const double w = 2 * M_PI * hz / WaveOut::kRate, c = 2 * std::cos(w);
    double a = 0, b = 0;
    for (double x : s) {
        const double n = x + c * a - b;
        b = a;
        a = n;
    }
    const double re = a - b * std::cos(w), im = b * std::sin(w);
    return s.empty() ? 0 : 2 * std::sqrt(re * re + im * im) / static_cast<double>(s.size());
}

inline double peak(const std::vector<double>& s) {
    double m = 0;
    for (double x : s) m = std::max(m, std::fabs(x));
    return m;
}

}  // namespace testsupport
