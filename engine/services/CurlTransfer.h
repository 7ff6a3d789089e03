// One blocking GET through libcurl with the rules both network services share: http(s) only (redirects
// included, at most kMaxRedirects), HTTP status >= 400 is a failure, a size cap, time limits, and an abort
// flag that is polled while connecting and transferring so that shutdown never waits for a slow server.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace stage::net {

// A server that accepts and then never answers, or answers a byte at a time, must not hold a transfer
// for the whole run: both limits end it as a network failure. Zero: no limit.
struct TimeLimits {
    std::chrono::milliseconds stall{0};  // no byte (header or body) for this long
    std::chrono::milliseconds total{0};  // the whole transfer, connecting included
};

struct TransferOptions {
    long connectTimeoutSeconds = 0;  // <= 0: libcurl's default
    size_t maxBytes = 0;             // body larger than this is an error
    TimeLimits limits;
    const std::atomic<bool>* abort = nullptr;
};

enum class TransferStatus { Ok, BadUrl, Network, HttpError, TooLarge, SinkFailed, Aborted };

struct TransferResult {
    TransferStatus status = TransferStatus::Network;
    long httpCode = 0;  // last response's status, 0 when none arrived
    int curlCode = 0;   // CURLcode of the transfer
    std::string error;  // human-readable, empty on success
    bool ok() const { return status == TransferStatus::Ok; }
};

// Receives the body in pieces; returning false stops the transfer (SinkFailed).
using BodySink = std::function<bool(const char* data, size_t size)>;

TransferResult transfer(const std::string& url, const TransferOptions& options, const BodySink& sink);

}  // namespace stage::net
