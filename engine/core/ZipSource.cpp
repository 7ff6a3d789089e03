/*
 * Turns a zip archive, mapped from disk or held in memory, into a table from file name to entry
 * index and serves single files from it. Both factories build the object first, then attach libzip
 * to the bytes, then fill the table; a failure at any step destroys the half-built object, which
 * releases what it already holds. Lookups normalize the requested name so that it matches the form
 * of the table's keys. Reading takes the lock for its whole length, checks what the entry declares
 * before allocating, and returns either all the bytes or nothing.
 */
#include "engine/core/ZipSource.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "engine/base/Log.h"

namespace stage {

namespace {

constexpr const char* kTag = "ZIP";

// A name that stays inside its folder: relative, and no empty, "." or ".." segment.
bool safeName(std::string_view name) {
    if (name.empty() || name.front() == '/') return false;
    size_t start = 0;
    // The bound is <= so that a trailing slash is caught: for "a/" the second round starts at 2,
    // the size of the name, finds an empty part and refuses it.
    while (start <= name.size()) {
        size_t slash = name.find('/', start);
        if (slash == std::string_view::npos) slash = name.size();
        std::string_view part = name.substr(start, slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = slash + 1;
    }
    return true;
}

// A name as the game writes it, lexically: "a/./b" and "a/x/../b" are "a/b"; "" when it climbs out.
std::string normalName(const std::string& name) {
    // The views point into the caller's string, so nothing is copied until the parts are joined. A
    // leading slash only yields an empty part and is skipped, so "/a" becomes "a".
    std::vector<std::string_view> parts;
    std::string_view rest = name;
    while (!rest.empty()) {
        size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // Nothing left to go up from: "a/../../b" drops "a" at the first ".." and ends here at
            // the second. The empty result matches no file, since the index never stores an empty
            // name.
            if (parts.empty()) return "";
            parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string out;
    for (std::string_view p : parts) {
        if (!out.empty()) out += '/';
        out += p;
    }
    return out;
}

}  // namespace

ZipSource::ZipSource(zip* archive, std::string label, std::string folder)
    : zip_(archive), label_(std::move(label)), folder_(std::move(folder)) {
    location_ = label_ + "!/" + folder_;
}

ZipSource::~ZipSource() {
    // The archive handle goes before the memory it reads from. The same holds for bytes_, a member
    // destroyed only after this body has run.
    if (zip_) zip_discard(zip_);
    if (map_) ::munmap(map_, mapSize_);
}

std::unique_ptr<ZipSource> ZipSource::open(const std::string& archive, const std::string& folder,
                                           std::string& error) {
    // Mapped rather than read through libzip's file source, which looks the file up by its path once per
    // entry while it reads the directory (a millisecond for the bundled pack, more for an APK), and seeks
    // and reads for every file. Only the pages touched come into memory.
    const int fd = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "cannot open " + archive + ": " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return nullptr;
    }
    const size_t size = static_cast<size_t>(st.st_size);
    // mmap refuses a length of zero, so an empty file goes on with a null map and size 0, and the
    // destructor then has nothing to unmap.
    void* map = size ? ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0) : nullptr;
    // Saved at once, because the close that follows may overwrite errno. The mapping itself stays
    // valid without the descriptor.
    const int mapErrno = errno;
    ::close(fd);
    if (map == MAP_FAILED) {
        error = "cannot map " + archive + ": " + std::strerror(mapErrno);
        return nullptr;
    }
    // From here the object owns the mapping, so the early return below unmaps it. MAP_FAILED had
    // to be ruled out first: it is not null, and the destructor would try to unmap it.
    std::unique_ptr<ZipSource> src(new ZipSource(nullptr, archive, folder));
    src->map_ = map;
    src->mapSize_ = size;
    if (!src->openBuffer(map, size, error) || !src->index(error)) return nullptr;
    return src;
}

std::unique_ptr<ZipSource> ZipSource::fromBytes(std::string bytes, const std::string& folder,
                                                const std::string& label, std::string& error) {
    // The buffer moves into the source before libzip sees it, so that its address stays put.
    std::unique_ptr<ZipSource> src(new ZipSource(nullptr, label, folder));
    src->bytes_ = std::move(bytes);
    if (!src->openBuffer(src->bytes_.data(), src->bytes_.size(), error) || !src->index(error)) return nullptr;
    return src;
}

bool ZipSource::openBuffer(const void* data, size_t size, std::string& error) {
    zip_error_t e;
    zip_error_init(&e);
    // The 0 tells libzip not to free the data, which stays owned by this object.
    zip_source_t* buffer = zip_source_buffer_create(data, size, 0, &e);
    zip_ = buffer ? zip_open_from_source(buffer, ZIP_RDONLY, &e) : nullptr;
    if (!zip_) {
        error = label_ + " is not a zip archive that can be read (" + zip_error_strerror(&e) + ")";
        // Opening takes over the buffer source only when it succeeds; after a failure it is still
        // ours to free.
        if (buffer) zip_source_free(buffer);
    }
    zip_error_fini(&e);
    return zip_ != nullptr;
}

bool ZipSource::index(std::string& error) {
    const zip_int64_t count = zip_get_num_entries(zip_, 0);
    if (count < 0 || static_cast<uint64_t>(count) > kMaxEntries) {
        error = label_ + " holds " + std::to_string(count) + " entries, more than the " +
                std::to_string(kMaxEntries) + " a pack may have";
        return false;
    }
    // The slash keeps sibling folders out: with "assets", the entry "assets/img/a.png" is stored
    // as "img/a.png", while "assets2/b.png" does not match.
    const std::string prefix = folder_.empty() ? "" : folder_ + "/";
    // The whole archive needs no folder to be found, so one without entries still passes.
    bool folderSeen = prefix.empty();
    size_t unsafe = 0;
    std::string firstUnsafe;
    std::vector<std::string> doubled;
    entries_.reserve(static_cast<size_t>(count));
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        const char* raw = zip_get_name(zip_, i, ZIP_FL_ENC_RAW);
        if (!raw) continue;
        std::string_view name = raw;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        folderSeen = true;
        name.remove_prefix(prefix.size());
        if (name.empty() || name.back() == '/') continue;  // folders: only files are looked up
        // A name that passes is already in the form normalName gives, so a lookup can reach it; a
        // key such as "a//b" never could be.
        if (!safeName(name)) {
            if (unsafe++ == 0) firstUnsafe = raw;
            continue;
        }
        auto [it, fresh] = entries_.emplace(std::string(name), i);
        // The mark stays in the table until the loop ends. Were the name erased at once, a third
        // entry of that name would look new and be served; with the mark it is skipped and the
        // name is listed just once. No real index equals the mark, as the count is capped far
        // below it.
        if (!fresh && it->second != UINT64_MAX) {
            doubled.push_back(it->first);
            it->second = UINT64_MAX;  // held by two entries: neither is served
        }
    }
    if (!folderSeen) {
        error = "no folder " + folder_ + " in " + label_;
        return false;
    }
    if (unsafe)
        STAGE_LOGW(kTag, "%s: %zu entries with names that leave their folder left out (the first: %s)",
                   label_.c_str(), unsafe, firstUnsafe.c_str());
    for (const std::string& name : doubled) {
        STAGE_LOGW(kTag, "%s: two entries named %s: neither is read", label_.c_str(), name.c_str());
        entries_.erase(name);
    }
    return true;
}

bool ZipSource::contains(const std::string& name) const {
    std::lock_guard lock(mutex_);
    return entries_.count(normalName(name)) != 0;
}

std::optional<std::string> ZipSource::read(const std::string& name) const {
    const std::string key = normalName(name);
    // Held until the return, inflating included, so reads from several threads take their turn.
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    const char* label = label_.c_str();
    zip_stat_t st;
    zip_stat_init(&st);
    // The size must be known, not just the call succeed: the checks below and the allocation rest
    // on it.
    if (zip_stat_index(zip_, it->second, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
        STAGE_LOGW(kTag, "%s: cannot read the entry of %s: %s", label, key.c_str(), zip_strerror(zip_));
        return std::nullopt;
    }
    if (st.size > kMaxEntryBytes) {
        STAGE_LOGW(kTag, "%s: %s declares %llu bytes, more than the %llu an asset may have: not read", label,
                   key.c_str(), static_cast<unsigned long long>(st.size),
                   static_cast<unsigned long long>(kMaxEntryBytes));
        return std::nullopt;
    }
    if ((st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE) {
        STAGE_LOGW(kTag, "%s: %s is compressed with method %d (only stored and deflated are read)", label,
                   key.c_str(), static_cast<int>(st.comp_method));
        return std::nullopt;
    }
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
        STAGE_LOGW(kTag, "%s: %s is encrypted: not read", label, key.c_str());
        return std::nullopt;
    }
    // Deflate cannot grow data by more than about 1032 times: a size beyond that is a lie, refused before
    // anything is allocated for it.
    if (st.valid & ZIP_STAT_COMP_SIZE) {
        const bool stored = st.comp_method == ZIP_CM_STORE;
        // Stored data must match exactly. For deflate, 100 compressed bytes allow a quotient of up
        // to 101, so 105263 bytes pass and 105264 are refused.
        if (stored ? st.comp_size != st.size : st.size / 1032 > st.comp_size + 1) {
            STAGE_LOGW(kTag, "%s: %s declares %llu bytes from %llu compressed: not read", label, key.c_str(),
                       static_cast<unsigned long long>(st.size), static_cast<unsigned long long>(st.comp_size));
            return std::nullopt;
        }
    }
    zip_file_t* f = zip_fopen_index(zip_, it->second, 0);
    if (!f) {
        STAGE_LOGW(kTag, "%s: cannot open %s: %s", label, key.c_str(), zip_strerror(zip_));
        return std::nullopt;
    }
    // Exactly the declared size, then one more read: it must find the end (where libzip checks the CRC).
    std::string data(static_cast<size_t>(st.size), '\0');
    size_t got = 0;
    std::string failure;
    // One call may return fewer bytes than asked for, so it goes on from where the last one
    // stopped. An empty entry skips the loop but still gets the end check.
    while (got < data.size()) {
        zip_int64_t n = zip_fread(f, data.data() + got, data.size() - got);
        if (n < 0) {
            failure = zip_file_strerror(f);
            break;
        }
        if (n == 0) {
            failure = "shorter than the " + std::to_string(st.size) + " bytes it declares";
            break;
        }
        got += static_cast<size_t>(n);
    }
    if (failure.empty()) {
        char extra;
        zip_int64_t n = zip_fread(f, &extra, 1);
        if (n < 0) failure = zip_file_strerror(f);
        else if (n > 0) failure = "longer than the " + std::to_string(st.size) + " bytes it declares";
    }
    // Closed only now, since the error texts above are taken from the open file; failure holds its
    // own copy.
    zip_fclose(f);
    if (!failure.empty()) {
        STAGE_LOGW(kTag, "%s: %s cannot be read: %s", label, key.c_str(), failure.c_str());
        return std::nullopt;
    }
    return data;
}

std::vector<std::string> ZipSource::list() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    names.reserve(entries_.size());
    for (const auto& [name, index] : entries_) names.push_back(name);
    // The table has no order of its own; sorting makes the list the same for the same set of
    // names.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace stage
