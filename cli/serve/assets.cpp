/*
 * Hands out the three built-in page files by request path, and fills the language code into the
 * one marked for it.
 */
#include "cli/serve/assets.h"

// Made by the build from cli/serve/page (page/embed.cmake).
#include "cli/serve/page_bytes.h"

namespace qodds::serve {

const std::vector<Asset>& Assets() {
    static const std::vector<Asset> assets = {
        {"/", "text/html; charset=utf-8", {kIndexHtml, sizeof kIndexHtml}, true},
        {"/page.js", "text/javascript; charset=utf-8", {kPageJs, sizeof kPageJs}, false},
        {"/page.css", "text/css; charset=utf-8", {kPageCss, sizeof kPageCss}, false},
    };
    return assets;
}

std::string Localise(std::string_view page, Language lang) {
    std::string s(page);
    const std::string_view mark = "{{lang}}";
    // The search resumes at the code just put in; neither code holds the mark, so the loop ends.
    for (std::size_t at = s.find(mark); at != std::string::npos; at = s.find(mark, at))
        s.replace(at, mark.size(), lang == Language::Japanese ? "ja" : "en");
    return s;
}

}  // namespace qodds::serve
