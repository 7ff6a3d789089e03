#include "engine/services/CurlTransfer.h"

#include <mutex>

#include <curl/curl.h>

#include "engine/services/UrlPolicy.h"

namespace stage::net {

namespace {

struct Context {
    const TransferOptions* options;
    const BodySink* sink;
    size_t received = 0;
    bool tooLarge = false;
    bool sinkFailed = false;
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* ctx = static_cast<Context*>(user);
    size_t n = size * count;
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

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* ctx = static_cast<Context*>(user);
    return ctx->options->abort && ctx->options->abort->load() ? 1 : 0;
}

void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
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
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &ctx);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &ctx);
    if (options.connectTimeoutSeconds > 0) {
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSeconds);
    }

    CURLcode code = curl_easy_perform(curl);
    result.curlCode = static_cast<int>(code);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.httpCode);
    curl_easy_cleanup(curl);

    if (code == CURLE_OK) {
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
    } else if (code == CURLE_ABORTED_BY_CALLBACK) {
        result.status = TransferStatus::Aborted;
        result.error = "shutting down";
    } else {
        result.status = TransferStatus::Network;
        result.error = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
    }
    return result;
}

}  // namespace stage::net
