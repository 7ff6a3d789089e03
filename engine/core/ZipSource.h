// The pack read in place from a zip archive (a pack.zip, or an APK and its assets/ folder), through libzip.
//
// The central directory is read and indexed once, when the archive is opened; a file is then found by a
// hash lookup and read (stored or deflated) on demand, never extracted to disk. Outside input throughout:
// an archive that libzip cannot read, or that holds more than kMaxEntries entries, is refused; entries
// with names that could climb out of the pack ("..", absolute) and names held by two entries are left out
// of the index (one log line each at opening); an entry declaring more than kMaxEntryBytes, using another
// compression method or encryption, declaring more than its compressed bytes can inflate to, inflating to
// more than it declares, or failing its CRC gives no bytes and one log line. So reading allocates at most
// what one entry declares, within the cap and within about 1032 times its compressed size.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/AssetSource.h"

struct zip;

namespace stage {

class ZipSource final : public AssetSource {
public:
    static constexpr uint64_t kMaxEntryBytes = 64ull << 20;
    static constexpr uint64_t kMaxEntries = 1u << 18;

    // The archive file at `archive` (absolute), its entries below `folder` ("" for the whole archive). Null
    // with the reason when the file is not a zip libzip can read, is refused, or has no such folder.
    static std::unique_ptr<ZipSource> open(const std::string& archive, const std::string& folder, std::string& error);
    // The same from bytes in memory (tests, the fuzz harness); `label` stands for the file in messages.
    static std::unique_ptr<ZipSource> fromBytes(std::string bytes, const std::string& folder,
                                                const std::string& label, std::string& error);
    ~ZipSource() override;
    ZipSource(const ZipSource&) = delete;
    ZipSource& operator=(const ZipSource&) = delete;

    bool contains(const std::string& name) const override;
    std::optional<std::string> read(const std::string& name) const override;
    std::vector<std::string> list() const override;
    const std::string& location() const override { return location_; }
    bool archived() const override { return true; }

private:
    ZipSource(zip* archive, std::string label, std::string folder);
    bool openBuffer(const void* data, size_t size, std::string& error);
    bool index(std::string& error);

    zip* zip_;
    std::string label_;  // the archive, as messages name it
    std::string folder_;
    std::string location_;
    std::string bytes_;    // what fromBytes reads from: it must outlive zip_
    void* map_ = nullptr;  // what open reads from: the archive file, mapped
    size_t mapSize_ = 0;
    std::unordered_map<std::string, uint64_t> entries_;  // name below the folder -> entry index
    mutable std::mutex mutex_;  // one reader of the archive at a time: libzip's handle is not shared safely
};

}  // namespace stage
