// An embedded web page. The desktop has no browser to embed: the node records the address it was asked to
// show and the renderer paints a blank page in its place.
#pragma once

#include <memory>
#include <string>

#include "engine/scene/Node.h"

namespace stage {

class WebView : public Node {
public:
    WebView();  // anchored at its centre
    static std::shared_ptr<WebView> create();

    void loadURL(const std::string& url);  // traced as "url"
    const std::string& url() const { return url_; }
    void setScalesPageToFit(bool fit) { scalesPageToFit_ = fit; }
    bool scalesPageToFit() const { return scalesPageToFit_; }

private:
    std::string url_;
    bool scalesPageToFit_ = false;
};

}  // namespace stage
