// Addresses from promotion metadata: the policy never crashes and lets through only http and https.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/services/UrlPolicy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string url(reinterpret_cast<const char*>(data), size);
    std::string problem = stage::net::urlProblem(url);
    if (problem.empty()) {
        std::string scheme = url.substr(0, url.find(':'));
        for (char& c : scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (scheme != "http" && scheme != "https") std::abort();
    }
    return 0;
}
