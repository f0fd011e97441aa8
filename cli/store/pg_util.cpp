#include "cli/store/pg_util.h"

#include <cstdlib>
#include <cstring>

#include "cli/intake/names.h"
#include "cli/store/database.h"

namespace qodds::pg {
namespace {

bool IsSecret(const PQconninfoOption& o) { return o.dispchar && o.dispchar[0] == '*'; }

// Whether libpq takes a keyword=value pair of a URL's query, or of a
// string of keywords, for a secret: its own parser decides, with its
// decoding ("%70assword" is a password too).
bool IsSecretPair(const std::string& pair, bool url) {
    char* error = nullptr;
    PQconninfoOption* options =
        PQconninfoParse((url ? "postgresql:///?" + pair : pair).c_str(), &error);
    PQfreemem(error);
    if (!options) return true;  // not readable: shown as a secret, to be safe
    bool secret = false;
    for (const PQconninfoOption* o = options; o->keyword; ++o)
        if (o->val && IsSecret(*o)) secret = true;
    PQconninfoFree(options);
    return secret;
}

}  // namespace

// The database as messages show it, without a secret: in a URL the part
// between :// and the last @ is a user and a password, however the password
// is written (it may hold / ? or @ that a parser takes for the end of it);
// a query's or a string's keyword that libpq takes for a secret keeps its
// name only.
std::string ShownTarget(const std::string& target) {
    const std::size_t scheme = target.find("://");
    std::string shown;
    if (target.rfind("postgres", 0) == 0 && scheme != std::string::npos) {
        const std::string rest = target.substr(scheme + 3);
        const std::size_t at = rest.rfind('@');
        std::string tail = rest;
        shown = target.substr(0, scheme + 3);
        if (at != std::string::npos) {
            const std::string head = rest.substr(0, at);
            const std::size_t colon = head.find(':');
            shown += colon == std::string::npos ? head : head.substr(0, colon) + ":***";
            shown += '@';
            tail = rest.substr(at + 1);
        }
        const std::size_t query = tail.find('?');
        shown += tail.substr(0, query);
        if (query != std::string::npos) {
            shown += '?';
            std::size_t start = query + 1;
            for (bool firstPair = true;; firstPair = false) {
                const std::size_t end = std::min(tail.find('&', start), tail.size());
                const std::string pair = tail.substr(start, end - start);
                if (!firstPair) shown += '&';
                shown += IsSecretPair(pair, true) ? pair.substr(0, pair.find('=')) + "=***" : pair;
                if (end == tail.size()) break;
                start = end + 1;
            }
        }
    } else {
        // keyword = value pairs, a value perhaps quoted; libpq reads them.
        char* error = nullptr;
        PQconninfoOption* options = PQconninfoParse(target.c_str(), &error);
        PQfreemem(error);
        if (!options) return "...";
        for (const PQconninfoOption* o = options; o->keyword; ++o) {
            if (!o->val) continue;
            if (!shown.empty()) shown += ' ';
            shown += std::string(o->keyword) + "=" + (IsSecret(*o) ? "***" : o->val);
        }
        PQconninfoFree(options);
    }
    return DisplayName(shown);
}

// libpq's messages end in a line feed and may run over several lines, and
// hold what the server was given (names among it): one line, no control
// character left as it is.
std::string Trim(const char* text) {
    std::string s = text ? text : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (std::size_t k = 0; k < s.size(); ++k) {
        const char c = s[k];
        const auto b = static_cast<unsigned char>(c);
        // A line break and the indent of libpq's next line are its layout.
        if (c == '\n') {
            out += ' ';
            while (k + 1 < s.size() && (s[k + 1] == '\t' || s[k + 1] == ' ')) ++k;
        } else if (c == '\t')
            out += "\\t";
        else if (b < 0x20 || b == 0x7F)
            out += {'\\', 'x', kHex[b >> 4], kHex[b & 15]};
        else
            out += c;
    }
    return out;
}

PGconn* Connect(const std::string& target, const std::string& shown, const char* application,
                bool keepalives) {
    const char* env = std::getenv("PGCONNECT_TIMEOUT");
    // An empty value lets libpq take the variable; the target's own
    // settings come last and win.
    std::vector<const char*> keys = {"connect_timeout", "client_encoding",
                                     "fallback_application_name"};
    std::vector<const char*> values = {env && *env ? "" : kConnectTimeout, "UTF8", application};
    if (keepalives) {
        keys.insert(keys.end(),
                    {"keepalives", "keepalives_idle", "keepalives_interval", "keepalives_count"});
        values.insert(values.end(), {"1", "10", "5", "3"});
    }
    keys.insert(keys.end(), {"dbname", nullptr});
    values.insert(values.end(), {target.c_str(), nullptr});
    PGconn* conn = PQconnectdbParams(keys.data(), values.data(), 1);
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
        const std::string why = conn ? Trim(PQerrorMessage(conn)) : "out of memory";
        PQfinish(conn);
        throw DbError(shown + ": " + why);
    }
    return conn;
}

Session::Session(const std::string& target, std::string shown, const char* application)
    : shown_(std::move(shown)) {
    conn_ = Connect(target, shown_, application);
}

void Session::Close() {
    if (!conn_) return;
    if (inTransaction_ && PQstatus(conn_) == CONNECTION_OK) PQclear(PQexec(conn_, "ROLLBACK"));
    inTransaction_ = false;
    PQfinish(conn_);
    conn_ = nullptr;
}

void Session::Fail(const std::string& doing, const char* why) const {
    throw DbError(shown_ + ": " + doing + ": " + Trim(why));
}

void Session::Expect(const Result& r, ExecStatusType wanted, const std::string& doing) const {
    if (r.status() != wanted)
        Fail(doing, r.get() ? PQresultErrorMessage(r.get()) : PQerrorMessage(conn_));
}

void Session::Command(const char* sql) {
    Result r(PQexec(conn_, sql));
    Expect(r, PGRES_COMMAND_OK, sql);
}

std::string Session::Value(const char* sql) {
    Result r(PQexec(conn_, sql));
    Expect(r, PGRES_TUPLES_OK, "reading the tables");
    return PQntuples(r.get()) ? PQgetvalue(r.get(), 0, 0) : std::string();
}

// Read from pg_class itself, by the statement's snapshot: to_regclass looks
// in the session's catalog cache, which an advisory lock does not bring up
// to date, and so misses tables another session made meanwhile.
bool Session::HasTable(const char* table) {
    return Value(("SELECT EXISTS (SELECT 1 FROM pg_catalog.pg_class c JOIN "
                  "pg_catalog.pg_namespace n ON n.oid = c.relnamespace WHERE c.relname = '" +
                  std::string(table) + "' AND n.nspname = current_schema())")
                     .c_str()) == "t";
}

Tables Session::MakeUnlessThere(const char* meta, long long lock,
                                const std::vector<std::string>& statements, bool make) {
    if (HasTable(meta)) return Tables::There;
    if (!make) return Tables::Missing;
    Value(("SELECT pg_advisory_xact_lock(" + std::to_string(lock) + ")").c_str());
    if (HasTable(meta)) return Tables::There;
    for (const std::string& sql : statements) Command(sql.c_str());
    return Tables::Made;
}

std::string Session::SchemaVersion(const char* meta) {
    return Value(
        ("SELECT value FROM " + std::string(meta) + " WHERE name = 'schema_version'").c_str());
}

}  // namespace qodds::pg
