// The cross-promotion service: fetches the big-banner and more-apps metadata, stores it and the values it
// names in the settings store, and downloads the promoted pictures into the writable directory for the
// host side. One instance per run (s_instance); the engine's shutdown resets it so tests start fresh.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace stage {
class Downloader;
class HttpClient;
class HttpResponse;
}  // namespace stage

namespace cake {

struct BoolKey;
struct StringKey;

class Promotion {
public:
    static Promotion* s_instance;
    static Promotion* getInstance();  // creates the instance on first use

    void callForLinks();     // big-banner metadata request
    void callforMoreApps();  // more-apps metadata request

    void onHttpRequestCompletedBigBanner(stage::HttpClient* sender, stage::HttpResponse* response);
    void onHttpRequestCompletedMoreApps(stage::HttpClient* sender, stage::HttpResponse* response);

    // Values of every element named tag (matched as a prefix), in document order.
    static std::vector<std::string> getData(const std::string& text, const std::string& tag);

    // Image batches: urls[i] is stored as writable path + names[i].
    void downloadImageFromUrlForNewClient(const std::vector<std::string>& urls,
                                          const std::vector<std::string>& names);
    void downloadImageMoreAppFromUrl(const std::vector<std::string>& urls, const std::vector<std::string>& names);

    std::shared_ptr<stage::Downloader> downloader;
    int completionCount = 0;  // success and error events of every batch
    std::vector<std::string> bigBannerPortraitUrls;
    std::vector<std::string> bigBannerLandscapeUrls;
    std::vector<std::string> bigBannerLinks;
    std::vector<std::string> moreAppNames;
    std::vector<std::string> moreAppImageUrls;
    std::vector<std::string> moreAppLinks;

    Promotion(const Promotion&) = delete;
    Promotion& operator=(const Promotion&) = delete;

private:
    Promotion();
    ~Promotion();
    static void reset();

    using Handler = void (Promotion::*)(stage::HttpClient*, stage::HttpResponse*);
    void request(const BoolKey& guard, const std::string& url, Handler handler);
    // Common start of both handlers: the stored text, or "" when the response is to be ignored.
    std::string acceptResponse(stage::HttpResponse* response, const StringKey& responseKey);
    void startBatch(const std::vector<std::string>& urls, const std::vector<std::string>& names,
                    BoolKey (*doneKey)(int), StringKey (*pathKey)(int));
    void onBigBannerFileSuccess();
    void onMoreAppsFileSuccess();
    void onFileError();

    // Request callbacks hold a weak reference: once the instance is gone they do nothing.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

}  // namespace cake
