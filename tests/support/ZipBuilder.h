// Writes zip archives byte by byte, so that a test can make sound ones (stored or deflated, a pack copied
// into one, an APK's layout) and broken ones (a wrong CRC, a size that lies, a directory that does not add
// up). ZIP64 end records are written when there are more than 65535 entries.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct ZipEntry {
    std::string name;
    std::string data;
    bool deflate = false;
    std::optional<uint32_t> crc;           // what the headers declare; default the data's own
    std::optional<uint32_t> declaredSize;  // the uncompressed size declared; default the data's own
    std::optional<uint16_t> method;        // the method declared; default stored or deflated
};

// Where the end records sit, for tests that damage them.
struct ZipLayout {
    size_t centralOffset = 0;
    size_t centralSize = 0;
    size_t endOffset = 0;  // the classic end-of-directory record
};

inline std::string rawDeflate(const std::string& data) {
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

class ZipBuilder {
public:
    void add(ZipEntry e) { entries_.push_back(std::move(e)); }
    void add(const std::string& name, const std::string& data, bool deflate = false) {
        add(ZipEntry{name, data, deflate, {}, {}, {}});
    }
    // Every file below `dir`, named `prefix` + its path relative to dir, in a stable order.
    void addFolder(const std::filesystem::path& dir, const std::string& prefix, bool deflate) {
        std::vector<std::filesystem::path> files;
        for (const auto& f : std::filesystem::recursive_directory_iterator(dir))
            if (f.is_regular_file()) files.push_back(f.path());
        std::sort(files.begin(), files.end());
        for (const auto& f : files) {
            std::ifstream in(f, std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            add(prefix + std::filesystem::relative(f, dir).generic_string(), bytes, deflate);
        }
    }

    std::string bytes(ZipLayout* layout = nullptr) const {
        std::string out, central;
        for (const ZipEntry& e : entries_) {
            const std::string stored = e.deflate ? rawDeflate(e.data) : e.data;
            const uint32_t crc = e.crc.value_or(static_cast<uint32_t>(
                crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size()))));
            const uint32_t size = e.declaredSize.value_or(static_cast<uint32_t>(e.data.size()));
            const uint16_t method = e.method.value_or(e.deflate ? 8 : 0);
            const uint32_t offset = static_cast<uint32_t>(out.size());
            put32(out, 0x04034b50);
            put16(out, 20), put16(out, 0), put16(out, method), put16(out, 0), put16(out, 0x21);
            put32(out, crc), put32(out, static_cast<uint32_t>(stored.size())), put32(out, size);
            put16(out, static_cast<uint16_t>(e.name.size())), put16(out, 0);
            out += e.name;
            out += stored;
            put32(central, 0x02014b50);
            put16(central, 20), put16(central, 20), put16(central, 0), put16(central, method);
            put16(central, 0), put16(central, 0x21);
            put32(central, crc), put32(central, static_cast<uint32_t>(stored.size())), put32(central, size);
            put16(central, static_cast<uint16_t>(e.name.size())), put16(central, 0), put16(central, 0);
            put16(central, 0), put16(central, 0), put32(central, 0), put32(central, offset);
            central += e.name;
        }
        const size_t centralOffset = out.size();
        out += central;
        const uint64_t n = entries_.size();
        if (n > 0xffff) {
            const size_t record = out.size();
            put32(out, 0x06064b50), put64(out, 44), put16(out, 45), put16(out, 45), put32(out, 0), put32(out, 0);
            put64(out, n), put64(out, n), put64(out, central.size()), put64(out, centralOffset);
            put32(out, 0x07064b50), put32(out, 0), put64(out, record), put32(out, 1);
        }
        if (layout) *layout = {centralOffset, central.size(), out.size()};
        const uint16_t count = n > 0xffff ? 0xffff : static_cast<uint16_t>(n);
        put32(out, 0x06054b50), put16(out, 0), put16(out, 0), put16(out, count), put16(out, count);
        put32(out, static_cast<uint32_t>(central.size())), put32(out, static_cast<uint32_t>(centralOffset));
        put16(out, 0);
        return out;
    }

    void write(const std::filesystem::path& file) const { std::ofstream(file, std::ios::binary) << bytes(); }

    static void put16(std::string& s, uint16_t v) { s += char(v & 0xff), s += char(v >> 8); }
    static void put32(std::string& s, uint32_t v) { put16(s, uint16_t(v & 0xffff)), put16(s, uint16_t(v >> 16)); }
    static void put64(std::string& s, uint64_t v) { put32(s, uint32_t(v)), put32(s, uint32_t(v >> 32)); }
    // Overwrites a little-endian field in place.
    static void set16(std::string& s, size_t at, uint16_t v) { s[at] = char(v & 0xff), s[at + 1] = char(v >> 8); }
    static void set32(std::string& s, size_t at, uint32_t v) {
        set16(s, at, uint16_t(v & 0xffff)), set16(s, at + 2, uint16_t(v >> 16));
    }

private:
    std::vector<ZipEntry> entries_;
};

}  // namespace testing_support
