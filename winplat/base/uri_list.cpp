/*
 * Picks the names of local files out of a URI list, as drag and drop or the clipboard carries it.
 * One walker splits the list into lines, decodes each file URI of this machine and hands the name
 * to a callback, whose answer decides whether to go on. One caller collects all the names, the
 * other stops at the first.
 */
#include "winplat/base/uri_list.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>

namespace winplat {
namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool isThisMachine(std::string_view host) {
    if (host.empty() || equalsIgnoringCase(host, "localhost")) return true;
    // Zeroed and filled to one byte less than its size, so a name cut short still ends in a
    // terminator.
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0) return false;
    return equalsIgnoringCase(host, name);
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The file-system bytes a file URI of this machine names.
bool localFileName(std::string_view uri, std::string* name) {
    const std::size_t colon = uri.find(':');
    if (colon == std::string_view::npos || !equalsIgnoringCase(uri.substr(0, colon), "file"))
        return false;
    std::string_view rest = uri.substr(colon + 1);
    // Cut before decoding, so an encoded %23 or %3F stays in the name as '#' or '?'.
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        // Without a slash the whole rest is the host, which leaves no path and is refused below.
        const std::size_t slash = std::min(rest.find('/'), rest.size());
        if (!isThisMachine(rest.substr(0, slash))) return false;
        rest.remove_prefix(slash);
    }
    if (rest.empty() || rest.front() != '/') return false;
    name->clear();
    for (std::size_t k = 0; k < rest.size(); ++k) {
        int hi = -1, lo = -1;
        // A '%' without two hex digits after it is kept as it stands: "a%20b" gives "a b", but
        // "50%" stays "50%".
        if (rest[k] == '%' && k + 2 < rest.size() && (hi = hexValue(rest[k + 1])) >= 0 &&
            (lo = hexValue(rest[k + 2])) >= 0) {
            name->push_back(char(hi * 16 + lo));
            k += 2;
        } else {
            name->push_back(rest[k]);
        }
    }
    // An encoded %00 would end the name early in system calls, so such a URI is refused.
    return name->find('\0') == std::string::npos;
}

// Calls take with each local name of the list until it returns false.
template <typename Take>
void forEachLocalName(std::string_view list, Take take) {
    std::string name;
    while (!list.empty()) {
        const std::size_t end = std::min(list.find('\n'), list.size());
        std::string_view line = list.substr(0, end);
        // The last line may lack its newline; the limit keeps the step within the list.
        list.remove_prefix(std::min(end + 1, list.size()));
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Lines starting with '#' are comments in a URI list.
        if (line.empty() || line.front() == '#') continue;
        // A line that names no local file is skipped and does not end the walk.
        if (localFileName(line, &name) && !take(name)) return;
    }
}

}  // namespace

std::vector<std::string> localNamesOfUriList(std::string_view list) {
    std::vector<std::string> names;
    forEachLocalName(list, [&](const std::string& name) {
        names.push_back(name);
        return true;
    });
    return names;
}

bool uriListHasLocalName(std::string_view list) {
    bool found = false;
    forEachLocalName(list, [&](const std::string&) {
        found = true;
        return false;
    });
    return found;
}

}  // namespace winplat
