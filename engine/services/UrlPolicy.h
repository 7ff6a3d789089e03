// Which addresses the network services agree to fetch: http and https only, checked before a transfer
// starts and again by libcurl on every redirect.
#pragma once

#include <cstddef>
#include <string>

namespace stage::net {

inline constexpr const char* kAllowedProtocols = "http,https";  // libcurl's PROTOCOLS_STR form
inline constexpr long kMaxRedirects = 5;
inline constexpr size_t kMaxResponseBytes = 8u << 20;  // HttpClient: 8 MiB in memory
inline constexpr size_t kMaxFileBytes = 32u << 20;     // Downloader: 32 MiB on disk

// Empty when url is an absolute http(s) address with a host; otherwise why it is refused.
std::string urlProblem(const std::string& url);

}  // namespace stage::net
