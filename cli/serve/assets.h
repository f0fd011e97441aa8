// The page's files, compiled into the module from cli/serve/page: the tool
// serves these and nothing of the file system.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/serve/listen.h"

namespace qodds::serve {

struct Asset {
    const char* path;  // as requested: "/", "/page.js"
    const char* type;
    std::string_view bytes;
    bool localise;  // the document names its language
};

const std::vector<Asset>& Assets();

// The document with its language filled in ({{lang}}).
std::string Localise(std::string_view page, Language lang);

}  // namespace qodds::serve
