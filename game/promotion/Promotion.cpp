/*
 * Fetches metadata for a big banner and for a list of further apps, saves names and links in the
 * settings store and downloads the pictures into the writable folder. A request is sent unless its
 * guard key is already true; its response handler picks out tagged values, limits what is kept and
 * starts a batch of downloads. Files that arrive then set the guard and the done keys. Both kinds
 * share one downloader and one completion counter. The engine must be running for requests, and
 * reset takes the single instance down.
 */
#include "game/promotion/Promotion.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/core/Engine.h"
#include "engine/core/FileUtils.h"
#include "engine/services/Downloader.h"
#include "engine/services/HttpClient.h"
#include "game/common/BuildSettings.h"
#include "game/common/Keys.h"

namespace cake {

namespace {

constexpr const char* kTag = "Promotion";
constexpr int kBigBannerFiles = 2;
constexpr int kMoreAppsFiles = 11;
constexpr int kConnectTimeout = 4;  // seconds

// Bounds on what one response may put into the settings store, which is rewritten whole on every change.
// A real response names 11 pictures in a few kilobytes; beyond these bounds it is dropped (the text) or cut
// (the entries), with one log line.
constexpr size_t kMaxResponseBytes = size_t{32} * 1024;
constexpr size_t kMaxMoreAppsEntries = 16;
constexpr size_t kMaxValueBytes = 2048;

// How many leading values can be kept: at most `cap`, and none from the first overlong one on.
size_t keepable(const std::vector<std::string>& values, size_t cap) {
    // For values of 10, 3000 and 20 bytes the result is 1: the second exceeds 2048 and the third
    // is not looked at. What is kept is thus an unbroken run from index 0, and lists matched by
    // index stay matched.
    size_t n = 0;
    while (n < values.size() && n < cap && values[n].size() <= kMaxValueBytes) ++n;
    return n;
}

std::string indexed(const std::string& prefix, size_t i, const std::string& suffix = "") {
    return prefix + std::to_string(i) + suffix;
}

}  // namespace

Promotion* Promotion::s_instance = nullptr;

Promotion* Promotion::getInstance() {
    if (!s_instance) {
        s_instance = new Promotion();
        // Without a running engine there is nothing to register with, and the instance then lives
        // until reset is called directly.
        if (stage::Engine::running()) stage::Engine::get().atShutdown(&Promotion::reset);
    }
    return s_instance;
}

Promotion::Promotion() : downloader(std::make_shared<stage::Downloader>()) {}

Promotion::~Promotion() = default;

void Promotion::reset() {
    Promotion* old = s_instance;
    // Cleared first, so the old object can no longer be reached through s_instance during its
    // teardown. A second reset finds null and returns.
    s_instance = nullptr;
    if (!old) return;
    // Cut every path back to the instance before it goes: pending request callbacks see the weak
    // reference expire, and the downloader (joined here) drops its queued results with itself.
    old->lifetime_.reset();
    old->downloader.reset();
    delete old;
}

void Promotion::callForLinks() {
    request(keys::downloadBigBanner, buildSettings().bigBannerMetaUrl, &Promotion::onHttpRequestCompletedBigBanner);
}

void Promotion::callforMoreApps() {
    request(keys::downloadmoreapps, buildSettings().moreAppsMetaUrl, &Promotion::onHttpRequestCompletedMoreApps);
}

void Promotion::request(const BoolKey& guard, const std::string& url, Handler handler) {
    // This test has to precede the guard check, because read already goes through the engine to
    // its store.
    if (!stage::Engine::running()) {
        STAGE_LOGE(kTag, "no engine: request for %s skipped", guard.name);
        return;
    }
    // The guard is set when a file arrives, not when a request is sent, so a request that failed
    // does not block the next one.
    if (read(guard)) {
        STAGE_LOGD(kTag, "1 %s already downloaded in this run", guard.name);
        return;
    }
    auto req = std::make_shared<stage::HttpRequest>();
    req->type = stage::HttpRequest::Type::GET;
    req->url = url;
    req->tag = "Get Response";
    // The callback carries a plain this pointer, so the expiry test must stay its first statement.
    // Capturing a shared pointer here instead would keep lifetime_ alive and the test could never
    // succeed.
    std::weak_ptr<int> alive = lifetime_;
    req->callback = [this, alive, handler](stage::HttpClient* sender, stage::HttpResponse* response) {
        if (alive.expired()) return;
        (this->*handler)(sender, response);
    };
    stage::HttpClient& http = stage::Engine::get().http();
    http.send(req);
    http.setTimeoutForConnect(kConnectTimeout);  // after queuing: a property of the client, not of this request
    STAGE_LOGD(kTag, "2 requested \"%s\"", url.c_str());
}

std::string Promotion::acceptResponse(stage::HttpResponse* response, const StringKey& responseKey) {
    std::vector<char>* data = response->getResponseData();
    // The string constructor below reads up to a zero byte and would run past the buffer without
    // this one. It also turns an empty body into an empty string, which the next test rejects.
    data->push_back('\0');
    std::string text(data->data());  // ends at the first zero byte
    // Callers recognize failure by an empty result. On this path and the oversize one the
    // previously stored response stays untouched.
    if (!response->isSucceed() || text.empty()) {
        STAGE_LOGD(kTag, "3 %s: no usable response (%s)", responseKey.name, response->getErrorBuffer().c_str());
        return {};
    }
    // The length is taken after the cut at the first zero byte, and a text of exactly 32768 bytes
    // still passes.
    if (text.size() > kMaxResponseBytes) {
        STAGE_LOGW(kTag, "3 %s: response of %zu bytes dropped (at most %zu)", responseKey.name, text.size(),
                   kMaxResponseBytes);
        return {};
    }
    write(responseKey, text);
    return read(responseKey);
}

void Promotion::onHttpRequestCompletedBigBanner(stage::HttpClient*, stage::HttpResponse* response) {
    std::string text = acceptResponse(response, keys::rulesloadBiggerBannerResponce);
    if (text.empty()) return;
    // Each tag is collected over the whole text on its own, so values from different lists belong
    // together only through their index.
    bigBannerPortraitUrls = getData(text, "portrait");
    bigBannerLandscapeUrls = getData(text, "landscape");
    bigBannerLinks = getData(text, "link");
    if (bigBannerPortraitUrls.empty() || bigBannerLandscapeUrls.empty() || bigBannerLinks.empty()) {
        STAGE_LOGD(kTag, "4 big-banner metadata incomplete");
        return;
    }
    // With a cap of 1 keepable returns 1 or 0, so this checks that each list's first value fits.
    // Later values may be longer, since only index 0 is used.
    if (!keepable(bigBannerPortraitUrls, 1) || !keepable(bigBannerLandscapeUrls, 1) || !keepable(bigBannerLinks, 1)) {
        STAGE_LOGW(kTag, "4 big-banner metadata dropped: a value is longer than %zu bytes", kMaxValueBytes);
        return;
    }
    write(keys::BiggBannerlinkget(0), bigBannerLinks[0]);
    write(keys::downloadBigBanner, false);
    // The order fixes the key indexes: the portrait picture gets index 0 and the landscape picture
    // index 1 in the done and path keys.
    downloadImageFromUrlForNewClient({bigBannerPortraitUrls[0], bigBannerLandscapeUrls[0]},
                                     {"gameName0.jpg", "gameName1.jpg"});
}

void Promotion::onHttpRequestCompletedMoreApps(stage::HttpClient*, stage::HttpResponse* response) {
    std::string text = acceptResponse(response, keys::rulesloadMoreAppResponce);
    if (text.empty()) return;
    moreAppNames = getData(text, "name");
    moreAppImageUrls = getData(text, "image");
    moreAppLinks = getData(text, "link");
    if (moreAppNames.empty() || moreAppImageUrls.empty() || moreAppLinks.empty()) {
        STAGE_LOGD(kTag, "5 more-apps metadata incomplete");
        return;
    }
    // An entry is a name with its link; a name without one (or a link without a name) is left out.
    // Up to 11 pictures, only those the metadata names.
    size_t entries = std::min(moreAppNames.size(), moreAppLinks.size());
    size_t pictures = std::min(moreAppImageUrls.size(), static_cast<size_t>(kMoreAppsFiles));
    // Taking the smaller run keeps the pairs whole: if five names pass but the third link is too
    // long, 2 entries are kept, and each written index has both a name and a link.
    size_t keptEntries =
        std::min(keepable(moreAppNames, kMaxMoreAppsEntries), keepable(moreAppLinks, kMaxMoreAppsEntries));
    size_t keptPictures = keepable(moreAppImageUrls, kMoreAppsFiles);
    if (keptEntries == 0 || keptPictures == 0) {
        STAGE_LOGW(kTag, "5 more-apps metadata dropped: its first value is longer than %zu bytes", kMaxValueBytes);
        return;
    }
    if (keptEntries < entries || keptPictures < pictures) {
        STAGE_LOGW(kTag,
                   "5 more-apps metadata cut to %zu of %zu entries and %zu of %zu pictures (at most %zu "
                   "entries, %zu bytes a value)",
                   keptEntries, entries, keptPictures, pictures, kMaxMoreAppsEntries, kMaxValueBytes);
    }
    for (size_t i = 0; i < keptEntries; ++i) {
        write(keys::moregameName(static_cast<int>(i)), moreAppNames[i]);
        write(keys::moregamelinkget(static_cast<int>(i)), moreAppLinks[i]);
    }
    std::vector<std::string> urls;
    std::vector<std::string> names;
    // Pictures are limited separately from entries, so their number can differ: 16 entries may go
    // with 11 pictures. Picture 0 is saved as "moregameName0.jpg", so the file number follows the
    // position in the metadata.
    for (size_t i = 0; i < keptPictures; ++i) {
        urls.push_back(moreAppImageUrls[i]);
        names.push_back(indexed("moregameName", i, ".jpg"));
    }
    write(keys::downloadmoreapps, false);
    downloadImageMoreAppFromUrl(urls, names);
}

// Collects the text between opening and closing tags by plain forward search. For the tag "link",
// the text "<link>a</link><link>b</link>" gives "a" and "b". Attributes are skipped up to the next
// '>', entities such as &amp; are not decoded, and an element without content yields an empty
// string. If a piece is missing, the scan ends and returns the values found so far, so a text
// without the tag gives an empty list.
std::vector<std::string> Promotion::getData(const std::string& text, const std::string& tag) {
    std::vector<std::string> values;
    const std::string open = "<" + tag;
    const std::string close = "</" + tag;
    size_t p = 0;
    for (;;) {
        size_t start = text.find(open, p);
        if (start == std::string::npos) break;
        size_t gt = text.find('>', start);
        if (gt == std::string::npos) break;
        size_t value = gt + 1;
        size_t end = text.find(close, value);
        if (end == std::string::npos) break;
        values.push_back(text.substr(value, end - value));
        // Continues at the closing tag, not behind it: "</link" cannot match "<link", so the same
        // element is not found twice and each round moves forward.
        p = end;
    }
    return values;
}

void Promotion::downloadImageFromUrlForNewClient(const std::vector<std::string>& urls,
                                                 const std::vector<std::string>& names) {
    startBatch(urls, names, &keys::downloadComplete1gameName, &keys::ImagePathgameNamePng);
    if (!downloader) return;
    downloader->onFileTaskSuccess = [this](const stage::DownloadTask& task) {
        STAGE_LOGD(kTag, "6 big-banner file %s", task.storagePath.c_str());
        onBigBannerFileSuccess();
    };
    downloader->onTaskError = [this](const stage::DownloadTask&, int, int, const std::string&) { onFileError(); };
}

void Promotion::downloadImageMoreAppFromUrl(const std::vector<std::string>& urls,
                                            const std::vector<std::string>& names) {
    startBatch(urls, names, &keys::downloadCompletemoregameName, &keys::ImagePathmoregameNameJpg);
    if (!downloader) return;
    downloader->onFileTaskSuccess = [this](const stage::DownloadTask& task) {
        STAGE_LOGD(kTag, "7 more-apps file %s", task.storagePath.c_str());
        onMoreAppsFileSuccess();
    };
    downloader->onTaskError = [this](const stage::DownloadTask&, int, int, const std::string&) { onFileError(); };
}

// Serves both kinds of batch; the two function pointers choose the key family. File i uses index i
// in both families: for the big banner, i = 1 writes false to "downloadComplete1gameName1" and the
// path to "ImagePathgameName1.png".
void Promotion::startBatch(const std::vector<std::string>& urls, const std::vector<std::string>& names,
                           BoolKey (*doneKey)(int), StringKey (*pathKey)(int)) {
    if (!downloader) return;
    write(keys::laodingImages, true);
    const std::string dir = stage::Engine::get().files().writablePath();
    // A surplus address or name without a partner is ignored, and empty lists start no task.
    size_t count = std::min(urls.size(), names.size());
    for (size_t i = 0; i < count; ++i) {
        const std::string path = dir + names[i];
        // The done flag is lowered and the path stored before the task exists, so a reader of the
        // keys does not see an earlier run's result for a file just requested.
        write(doneKey(static_cast<int>(i)), false);
        write(pathKey(static_cast<int>(i)), path);
        downloader->createDownloadFileTask(urls[i], path, "");
    }
}

void Promotion::onBigBannerFileSuccess() {
    // Successes and errors of both batches advance the same counter, which onFileError uses as the
    // position of its event.
    ++completionCount;
    for (int i = 0; i < kBigBannerFiles; ++i) write(keys::downloadComplete1gameName(i), true);
    write(keys::internetoff, true);
    write(keys::downloadBigBanner, true);
}

void Promotion::onMoreAppsFileSuccess() {
    ++completionCount;
    write(keys::downloadmoreapps, true);
    for (int i = 0; i < kMoreAppsFiles; ++i) write(keys::downloadCompletemoregameName(i), true);
    write(keys::internetoff, true);
}

// Blind to the batch: only the run's first and second completion events can reset metadata.
void Promotion::onFileError() {
    ++completionCount;
    STAGE_LOGD(kTag, "8 file error, completion %d", completionCount);
    // An error as the very first event resets the big-banner keys, and one as the second event
    // resets the more-apps keys. After two earlier events, an error is number 3 and is only
    // logged.
    if (completionCount == 1) {
        // This is the four-letter text, not a null or empty value, so a reader that tests for an
        // empty response will not match it.
        write(keys::rulesloadBiggerBannerResponce, "NULL");
        write(keys::downloadBigBanner, false);
    } else if (completionCount == 2) {
        write(keys::rulesloadMoreAppResponce, "NULL");
        write(keys::downloadmoreapps, false);
    }
}

}  // namespace cake
