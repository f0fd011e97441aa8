#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <set>

#include "qt_private.h"

namespace {

std::set<HDROP>& liveDrops() {
    static std::set<HDROP> drops;
    return drops;
}

}  // namespace

namespace winplat {

HDROP makeDrop(std::vector<std::string> names) {
    HDROP h = new HDROP__{std::move(names)};
    liveDrops().insert(h);
    return h;
}

bool isLiveDrop(HDROP h) { return liveDrops().count(h) != 0; }

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool isThisMachine(std::string_view host) {
    if (host.empty() || equalsIgnoringCase(host, "localhost")) return true;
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

// The file-system bytes a file URI of this machine names. A percent sign
// without two hex digits stands for itself; a name with a zero byte names no
// file, since the open would take only the part before it.
bool localFileName(std::string_view uri, std::string* name) {
    const std::size_t colon = uri.find(':');
    if (colon == std::string_view::npos || !equalsIgnoringCase(uri.substr(0, colon), "file"))
        return false;
    std::string_view rest = uri.substr(colon + 1);
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        const std::size_t slash = std::min(rest.find('/'), rest.size());
        if (!isThisMachine(rest.substr(0, slash))) return false;
        rest.remove_prefix(slash);
    }
    if (rest.empty() || rest.front() != '/') return false;
    name->clear();
    for (std::size_t k = 0; k < rest.size(); ++k) {
        int hi = -1, lo = -1;
        if (rest[k] == '%' && k + 2 < rest.size() && (hi = hexValue(rest[k + 1])) >= 0 &&
            (lo = hexValue(rest[k + 2])) >= 0) {
            name->push_back(char(hi * 16 + lo));
            k += 2;
        } else {
            name->push_back(rest[k]);
        }
    }
    return name->find('\0') == std::string::npos;
}

// Calls take with each local name of the list until it returns false.
template <typename Take>
void forEachLocalName(std::string_view list, Take take) {
    std::string name;
    while (!list.empty()) {
        const std::size_t end = std::min(list.find('\n'), list.size());
        std::string_view line = list.substr(0, end);
        list.remove_prefix(std::min(end + 1, list.size()));
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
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

UINT DragQueryFile(HDROP hDrop, UINT iFile, LPTSTR lpszFile, UINT cch) {
    if (!winplat::isLiveDrop(hDrop)) return 0;
    if (iFile == 0xFFFFFFFFu) return UINT(hDrop->names.size());
    if (iFile >= hDrop->names.size()) return 0;
    const std::string& name = hDrop->names[iFile];
    if (!lpszFile) return UINT(name.size());
    if (cch == 0) return 0;
    const std::size_t n = std::min<std::size_t>(name.size(), cch - 1);
    std::copy(name.begin(), name.begin() + std::ptrdiff_t(n), lpszFile);
    lpszFile[n] = '\0';
    return UINT(n);
}

void DragFinish(HDROP hDrop) {
    if (liveDrops().erase(hDrop)) delete hDrop;
}
