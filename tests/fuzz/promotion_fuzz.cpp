// Promotion metadata as a server may send it: either response handler parses it, stores what it keeps and
// starts the downloads it names. Every transfer is sent to a closed local port, so nothing leaves the machine.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/services/HttpClient.h"
#include "engine/services/SettingsStore.h"
#include "game/promotion/Promotion.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    for (const char* var : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
        setenv(var, "http://127.0.0.1:9", 1);
    unsetenv("no_proxy");
    unsetenv("NO_PROXY");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the handler; the rest is the body.
    const bool bigBanner = data[0] & 1;
    fuzz::startEngine();
    auto request = std::make_shared<stage::HttpRequest>();
    request->url = "http://127.0.0.1:9/meta.xml";
    stage::HttpResponse response(request);
    response.setSucceed(true);
    response.setResponseCode(200);
    response.getResponseData()->assign(data + 1, data + size);
    cake::Promotion* promotion = cake::Promotion::getInstance();
    if (bigBanner) promotion->onHttpRequestCompletedBigBanner(nullptr, &response);
    else promotion->onHttpRequestCompletedMoreApps(nullptr, &response);
    fuzz::frames(1);
    if (!stage::Engine::get().store().flush()) std::abort();
    stage::Engine::shutdown();
    return 0;
}
