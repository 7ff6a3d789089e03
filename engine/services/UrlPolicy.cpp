/*
 * Takes an address apart with libcurl's own URL parser and returns the first reason to refuse it,
 * or an empty string, testing syntax, then scheme, then host.
 */
#include "engine/services/UrlPolicy.h"

#include <algorithm>
#include <cctype>

#include <curl/curl.h>

namespace stage::net {

std::string urlProblem(const std::string& url) {
    if (url.empty()) return "empty URL";
    CURLU* handle = curl_url();
    if (!handle) return "out of memory";
    // CURLU_NON_SUPPORT_SCHEME below lets a scheme unknown to libcurl through the parser, so it is
    // reported as unsupported instead of malformed.
    std::string problem;
    // No default scheme: "example.com/x" is malformed here rather than silently http.
    if (curl_url_set(handle, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        problem = "malformed URL";
    } else {
        char* scheme = nullptr;
        char* host = nullptr;
        if (curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK || !scheme) {
            problem = "malformed URL";
        } else {
            std::string s(scheme);
            std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
            if (s != "http" && s != "https") {
                problem = "unsupported scheme \"" + s + "\"";
            } else if (curl_url_get(handle, CURLUPART_HOST, &host, 0) != CURLUE_OK || !host || !*host) {
                problem = "URL without a host";
            }
        }
        // Both strings belong to the caller; host is still null when the scheme was refused, which
        // curl_free accepts.
        curl_free(scheme);
        curl_free(host);
    }
    curl_url_cleanup(handle);
    return problem;
}

}  // namespace stage::net
