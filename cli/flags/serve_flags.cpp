/*
 * Takes serve's values into the request as the parser meets them and checks the finished request,
 * each function returning an empty string or the message to show.
 */
#include "cli/flags/serve_flags.h"

#include "cli/l10n/l10n.h"

namespace qodds {

std::string ApplyWatchDir(Request& r, std::string_view v) {
    if (v.empty()) return L10n::tr("--watch: the name of the folder is empty");
    // Each --watch adds a folder, whereas a repeated --listen or --token replaces the earlier one.
    r.watchDirs.emplace_back(v);
    return {};
}

std::string ApplyListen(Request& r, std::string_view v) {
    if (v.empty()) return L10n::tr("--listen: HOST:PORT, such as 127.0.0.1:8080");
    r.listen = v;
    return {};
}

// The permitted characters are those a URL carries without escaping. On an error the request's
// token is left alone.
std::string ApplyToken(Request& r, std::string_view v) {
    // It goes into a URL and a cookie as it is.
    if (v.size() < 8) return L10n::tr("--token: at least 8 characters");
    for (char c : v)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
              c == '-' || c == '_' || c == '.' || c == '~'))
            return L10n::tr("--token: letters, digits and - _ . ~ only");
    r.token = v;
    return {};
}

std::string CheckServe(Request& r, const std::set<std::string>& given) {
    if (!given.count("db")) return L10n::tr("serve needs --db DB, the database to show");
    if (!r.files.empty()) return L10n::tr("serve takes no FILE: --watch DIR follows a folder");
    return {};
}

}  // namespace qodds
