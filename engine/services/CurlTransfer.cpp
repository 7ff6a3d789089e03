/*
 * Performs one GET on the calling thread and reduces the ways it can end to a TransferResult.
 * transfer refuses early on abort or a bad address, sets up the easy handle and lets perform drive
 * it, while onHeader and onBody record progress in a shared Context. Afterwards the loop's Ending,
 * the CURLcode and the Context flags decide the status. The callbacks run inside
 * curl_multi_perform on the same thread, so the Context needs no lock.
 */
#include "engine/services/CurlTransfer.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include <curl/curl.h>

#include "engine/services/UrlPolicy.h"

namespace stage::net {

namespace {

using Clock = std::chrono::steady_clock;

// How often the transfer loop wakes while nothing arrives, to check the abort flag and the time limits.
constexpr auto kPollInterval = std::chrono::milliseconds(50);

// State shared by the loop and the callbacks. The two flags tell apart refusals that libcurl
// reports with the same write error.
struct Context {
    const TransferOptions* options;
    const BodySink* sink;
    size_t received = 0;
    bool tooLarge = false;
    bool sinkFailed = false;
    Clock::time_point lastByte{};
};

// Response headers count as progress for the stall limit. Returning less than size * count would
// make libcurl abort the transfer.
size_t onHeader(char*, size_t size, size_t count, void* user) {
    static_cast<Context*>(user)->lastByte = Clock::now();
    return size * count;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* ctx = static_cast<Context*>(user);
    ctx->lastByte = Clock::now();
    size_t n = size * count;
    // Subtracting avoids the overflow that received + n could cause. With maxBytes 100 and 90
    // received, a piece of 10 passes and the next byte is refused; returning 0 for a non-empty
    // piece makes libcurl stop.
    if (n > ctx->options->maxBytes - ctx->received) {  // received never exceeds maxBytes
        ctx->tooLarge = true;
        return 0;
    }
    ctx->received += n;
    if (!(*ctx->sink)(data, n)) {
        ctx->sinkFailed = true;
        return 0;
    }
    return n;
}

// Several workers can arrive here together, and curl_global_init is not thread-safe in every build
// of libcurl.
void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

enum class Ending { Done, Aborted, Stalled, TimedOut };

double seconds(std::chrono::milliseconds ms) { return static_cast<double>(ms.count()) / 1000.0; }

// Runs the transfer on a private multi handle so that the loop, not libcurl, decides how long to wait:
// the abort flag and both time limits are checked at least every kPollInterval.
Ending perform(CURL* curl, Context& ctx, CURLcode& code) {
    const TimeLimits& limits = ctx.options->limits;
    CURLM* multi = curl_multi_init();
    if (!multi || curl_multi_add_handle(multi, curl) != CURLM_OK) {
        if (multi) curl_multi_cleanup(multi);
        code = CURLE_OUT_OF_MEMORY;
        return Ending::Done;
    }
    const Clock::time_point start = Clock::now();
    // The stall clock starts here, so name lookup and connecting count against the stall limit
    // too.
    ctx.lastByte = start;
    Ending ending = Ending::Done;
    code = CURLE_OK;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            code = CURLE_RECV_ERROR;
            break;
        }
        // Checked before the abort flag and the limits: a transfer that finished in this pass
        // keeps its own result even if a deadline has just gone by.
        if (running == 0) {
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                if (msg->msg == CURLMSG_DONE) code = msg->data.result;
            }
            break;
        }
        Clock::time_point now = Clock::now();
        if (ctx.options->abort && ctx.options->abort->load()) {
            ending = Ending::Aborted;
            break;
        }
        if (limits.total.count() > 0 && now - start >= limits.total) {
            ending = Ending::TimedOut;
            break;
        }
        if (limits.stall.count() > 0 && now - ctx.lastByte >= limits.stall) {
            ending = Ending::Stalled;
            break;
        }
        // Sleep until something arrives, the next check is due or a limit runs out, whichever is first.
        auto until = [now](Clock::time_point deadline) {
            return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        };
        std::chrono::milliseconds wait = kPollInterval;
        if (limits.total.count() > 0) wait = std::min(wait, until(start + limits.total));
        if (limits.stall.count() > 0) wait = std::min(wait, until(ctx.lastByte + limits.stall));
        // With a 15 s stall limit and the last byte 14.98 s ago, the wait is 20 ms instead of 50.
        // A remainder below 1 ms truncates to 0, so the floor of 1 keeps the loop from spinning.
        curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::max<long long>(wait.count(), 1)), nullptr);
    }
    // The easy handle is detached before the multi handle goes; it stays open because transfer
    // still reads the response code from it.
    curl_multi_remove_handle(multi, curl);
    curl_multi_cleanup(multi);
    return ending;
}

}  // namespace

TransferResult transfer(const std::string& url, const TransferOptions& options, const BodySink& sink) {
    TransferResult result;
    if (options.abort && options.abort->load()) {
        result.status = TransferStatus::Aborted;
        result.error = "shutting down";
        return result;
    }
    if (std::string problem = urlProblem(url); !problem.empty()) {
        result.status = TransferStatus::BadUrl;
        result.error = problem;
        return result;
    }
    globalInit();
    CURL* curl = curl_easy_init();
    if (!curl) {
        result.error = "curl_easy_init failed";
        return result;
    }
    Context ctx{&options, &sink};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM for DNS time-outs
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
    // Stops early when the server announces a larger length; onBody enforces the cap when no
    // length is announced.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &ctx);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &ctx);
    if (options.connectTimeoutSeconds > 0) {
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSeconds);
    }

    CURLcode code = CURLE_OK;
    Ending ending = perform(curl, ctx, code);
    result.curlCode = static_cast<int>(code);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.httpCode);
    curl_easy_cleanup(curl);

    // Ending is tested before code because a transfer cut short by the loop leaves code at
    // CURLE_OK, which would otherwise pass for success.
    if (ending == Ending::Aborted) {
        result.status = TransferStatus::Aborted;
        result.error = "shutting down";
    } else if (ending != Ending::Done) {
        // A failure like any other network failure, with libcurl's own code for a time-out.
        result.status = TransferStatus::Network;
        result.curlCode = static_cast<int>(CURLE_OPERATION_TIMEDOUT);
        char text[96];
        if (ending == Ending::Stalled) {
            std::snprintf(text, sizeof text, "no data for %.1f s", seconds(options.limits.stall));
        } else {
            std::snprintf(text, sizeof text, "not finished after %.1f s", seconds(options.limits.total));
        }
        result.error = text;
    } else if (code == CURLE_OK) {
        // The body of an error response has already gone to the sink by now, so the caller decides
        // what becomes of it.
        if (result.httpCode >= 400) {
            result.status = TransferStatus::HttpError;
            result.error = "HTTP status " + std::to_string(result.httpCode);
        } else {
            result.status = TransferStatus::Ok;
        }
    } else if (ctx.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        result.status = TransferStatus::TooLarge;
        result.error = "body larger than " + std::to_string(options.maxBytes) + " bytes";
    } else if (ctx.sinkFailed) {
        result.status = TransferStatus::SinkFailed;
        result.error = "could not store the body";
    } else {
        result.status = TransferStatus::Network;
        result.error = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
    }
    return result;
}

}  // namespace stage::net
