/*
 * Keeps the last requested address and reports each request to the trace and the debug log;
 * nothing is fetched or checked here.
 */
#include "engine/scene/WebView.h"

#include "engine/base/Log.h"
#include "engine/base/Trace.h"

namespace stage {

WebView::WebView() { setAnchorPoint({0.5f, 0.5f}); }

std::shared_ptr<WebView> WebView::create() { return std::make_shared<WebView>(); }

void WebView::loadURL(const std::string& url) {
    url_ = url;
    trace::emit("url", {{"url", url}});
    STAGE_LOGD("WEBVIEW", "load %s", url.c_str());
}

}  // namespace stage
