// A text/uri-list of any bytes, as a drag's source may send it. The names
// read from it must be those the rule gives, worked out here line by line
// with the C library: lines end in LF, one CR before it dropped; blank lines
// and comments skipped; a file URI without a host, of "localhost" or of this
// machine; its path up to ? or #, each % with two hex digits that byte; no
// name with a zero byte. Whether the list has a name must agree.
#include "winplat/base/uri_list.h"

#include <strings.h>
#include <sys/utsname.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"

namespace {

bool SameIgnoringCase(const std::string& a, const char* b) {
    return a.size() == std::strlen(b) && ::strncasecmp(a.data(), b, a.size()) == 0;
}

bool LocalHost(const std::string& host) {
    static const std::string self = [] {
        utsname u{};
        return ::uname(&u) == 0 ? std::string(u.nodename) : std::string();
    }();
    return host.empty() || SameIgnoringCase(host, "localhost") ||
           (!self.empty() && SameIgnoringCase(host, self.c_str()));
}

bool NameOfLine(std::string line, std::string& name) {
    if (line.size() < 5 || ::strncasecmp(line.data(), "file:", 5) != 0) return false;
    std::string rest = line.substr(5);
    for (std::size_t k = 0; k < rest.size(); ++k)
        if (rest[k] == '?' || rest[k] == '#') {
            rest.resize(k);
            break;
        }
    if (rest.compare(0, 2, "//") == 0) {
        const std::size_t slash = rest.find('/', 2);
        const std::string host =
            rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
        if (!LocalHost(host)) return false;
        rest = slash == std::string::npos ? std::string() : rest.substr(slash);
    }
    if (rest.empty() || rest[0] != '/') return false;
    name.clear();
    for (std::size_t k = 0; k < rest.size(); ++k) {
        const auto hex = [&](std::size_t at) {
            return at < rest.size() && std::isxdigit(static_cast<unsigned char>(rest[at]));
        };
        if (rest[k] == '%' && hex(k + 1) && hex(k + 2)) {
            const char pair[3] = {rest[k + 1], rest[k + 2], '\0'};
            name += char(std::strtol(pair, nullptr, 16));
            k += 2;
        } else {
            name += rest[k];
        }
    }
    return name.find('\0') == std::string::npos;
}

std::vector<std::string> Names(const std::string& list) {
    std::vector<std::string> names;
    std::istringstream in(list);
    std::string line, name;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (NameOfLine(line, name)) names.push_back(name);
    }
    return names;
}

// A name as printable text: every byte outside printable ASCII as \xHH.
std::string Shown(const std::string& name) {
    std::string out;
    for (unsigned char c : name) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += char(c);
        } else {
            char esc[5];
            std::snprintf(esc, sizeof esc, "\\x%02X", c);
            out += esc;
        }
    }
    return out;
}

}  // namespace

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    const std::string list(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> got = winplat::localNamesOfUriList(list);
    const std::vector<std::string> want = Names(list);
    FUZZ_CHECK(got.size() == want.size(), "%zu names, want %zu", got.size(), want.size());
    for (std::size_t k = 0; k < got.size(); ++k)
        FUZZ_CHECK(got[k] == want[k], "name %zu is \"%s\", want \"%s\"", k, Shown(got[k]).c_str(),
                   Shown(want[k]).c_str());
    FUZZ_CHECK(winplat::uriListHasLocalName(list) == !want.empty(), "has a name: %d, want %d",
               int(winplat::uriListHasLocalName(list)), int(!want.empty()));
}
