// The snapshot database on a PostgreSQL server, through libpq: one
// transaction a run, which the server rolls back by itself when the run is
// killed. Records are taken in batches: one question tells which of a
// batch's races and snapshots are stored, and only the new rows go in, by
// COPY, with identity values drawn for them alone.
//
// Every round trip waits for the server a bounded time (a server that has
// stopped answering ends the run), so the connection is used without
// blocking and each wait is a poll() of its socket.
#include <arpa/inet.h>
#include <libpq-fe.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "cli/intake/input.h"
#include "cli/l10n/l10n.h"
#include "cli/store/database.h"
#include "cli/store/schema.h"

namespace qodds {
namespace {

using Clock = std::chrono::steady_clock;

// Seconds to wait for a server that does not answer, unless the URL or
// PGCONNECT_TIMEOUT says otherwise; a server that sends nothing for three
// times as long during a request is taken for lost.
constexpr const char* kConnectTimeout = "10";
constexpr int kAnswerFactor = 3;
// Held by the run that writes, from before it looks at the tables to its
// end: one run at a time makes the tables, and stores, so that runs never
// wait for each other's rows in an order that deadlocks, and the rows a run
// found missing are still missing when it adds them.
constexpr long long kWriteLock = db::kSqliteApplicationId;
// How often a waiting run asks for the lock again.
constexpr int kLockPollMs = 100;
// Records asked about and added together.
constexpr std::size_t kBatch = 1000;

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

class Result {
public:
    explicit Result(PGresult* r = nullptr) : r_(r) {}
    Result(Result&& o) noexcept : r_(o.r_) { o.r_ = nullptr; }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    ~Result() { PQclear(r_); }
    PGresult* get() const { return r_; }
    ExecStatusType status() const { return PQresultStatus(r_); }

private:
    PGresult* r_;
};

std::uint32_t Be32(const char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return ntohl(v);
}

std::int64_t Be64(const char* p) {
    std::uint64_t v = 0;
    for (int k = 0; k < 8; ++k) v = v << 8 | static_cast<unsigned char>(p[k]);
    return std::int64_t(v);
}

// A value in COPY's text form.
void CopyText(std::string& out, const std::string& s) {
    for (const char c : s) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
}

// An array literal of texts that hold no quote or backslash (dates, times,
// keys), or of numbers.
template <class T>
std::string ArrayOf(const std::vector<T>& values) {
    std::string s = "{";
    for (const T& v : values) {
        if (s.size() > 1) s += ',';
        if constexpr (std::is_same_v<T, std::string>)
            s += '"' + v + '"';
        else
            s += std::to_string(v);
    }
    return s + "}";
}

// A record waiting in the batch, with what its rows are made of.
struct Pending {
    odds::RaceRecord record;
    Source source;
    db::RaceRow race;
    db::SnapshotRow snapshot;
    long long raceId = 0;
    std::string key;  // the snapshot's key, its race's id first
    Added added = Added::New;
};

class PostgresDb final : public SnapshotDb {
public:
    PostgresDb(const std::string& target, DbMode mode, const DbSettings& settings)
        : shown_(ShownTarget(target)), settings_(settings) {
        Connect(target);
        try {
            Command(mode == DbMode::Write ? "BEGIN"
                                          : "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
            inTransaction_ = true;
            // Server messages at warning level and below are not ours to print.
            Command("SET LOCAL client_min_messages = error");
            if (mode == DbMode::Write) {
                Lock();
                // A run's questions are its keys against the unique indexes.
                // Tables made or filled in this transaction have no
                // statistics, with which the planner takes them for small
                // and reads them whole for every batch: a store of a season
                // into a new database then grows with the square of it.
                Command("SET LOCAL enable_seqscan = off");
                Command("SET LOCAL enable_hashjoin = off");
                Command("SET LOCAL enable_mergejoin = off");
            }
            CheckOrCreate(mode);
        } catch (...) {
            Close();
            throw;
        }
    }

    ~PostgresDb() override { Close(); }

    const std::string& Shown() const override { return shown_; }

    void Add(const odds::RaceRecord& record, const Source& source) override {
        Pending& p = batch_.emplace_back();
        p.record = record;
        p.source = source;
        p.source.file = NameText(source.file);
        const RaceKey key = KeyOf(record);
        p.race = db::RaceOf(key);
        p.snapshot = db::SnapshotOf(ReadRaceFields(record, key, std::string()));
        if (batch_.size() >= kBatch) FlushBatch();
    }

    void Commit() override {
        FlushBatch();
        Command("COMMIT");
        inTransaction_ = false;
    }

    void ForEach(const RaceSelection& selection, const SnapshotVisitor& visit,
                 const DbReport& report) override {
        const db::SnapshotQuery query = db::SelectSnapshots(selection);
        std::vector<std::string> texts;
        for (const db::Param& p : query.params)
            texts.push_back(p.isText ? p.text : std::to_string(p.number));
        std::vector<const char*> values;
        for (const std::string& t : texts) values.push_back(t.c_str());
        if (!PQsendQueryParams(conn_, query.sql.c_str(), int(values.size()), nullptr, values.data(),
                               nullptr, nullptr, 1) ||
            !PQsetSingleRowMode(conn_))
            Fail("reading the snapshots", PQerrorMessage(conn_));
        odds::RaceRecord record;
        std::string failed;
        for (;;) {
            Result r(Next());
            if (!r.get()) break;
            if (r.status() == PGRES_TUPLES_OK) continue;
            if (r.status() != PGRES_SINGLE_TUPLE) {
                failed = PQresultErrorMessage(r.get());
                continue;
            }
            PGresult* row = r.get();
            const long long id = Be64(PQgetvalue(row, 0, 0));
            const int size = PQgetlength(row, 0, 1);
            if (const std::string wrong = db::WrongSizeMessage(shown_, id, size); !wrong.empty()) {
                report(wrong);
                continue;
            }
            std::memcpy(record.bytes, PQgetvalue(row, 0, 1), odds::kRecordSize);
            const auto text = [&](int column) {
                return std::string(PQgetvalue(row, 0, column),
                                   std::size_t(PQgetlength(row, 0, column)));
            };
            visit(record, Source{text(2), text(3), (long long)(Be32(PQgetvalue(row, 0, 4)))});
        }
        if (!failed.empty()) Fail("reading the snapshots", failed.c_str());
    }

private:
    void Connect(const std::string& target) {
        // A password written in a URL as it is, with a character that ends
        // it early for libpq's parser, would be read as a host, a port or a
        // database and come back in libpq's messages.
        const std::size_t scheme = target.find("://");
        if (target.rfind("postgres", 0) == 0 && scheme != std::string::npos) {
            const std::string rest = target.substr(scheme + 3);
            const std::size_t at = rest.rfind('@'), colon = rest.find(':');
            if (at != std::string::npos && colon < at &&
                rest.substr(colon + 1, at - colon - 1).find_first_of("/?#@[]") != std::string::npos)
                throw DbError(Arg(L10n::tr("%1: the password in the URL holds a character that "
                                           "must be percent-encoded (/ ? # @ [ ]); better, give "
                                           "it in PGPASSWORD or a password file (~/.pgpass)"),
                                  {shown_}));
        }
        char* error = nullptr;
        PQconninfoOption* parsed = PQconninfoParse(target.c_str(), &error);
        if (!parsed) {
            // libpq's reason quotes what it could not read, which may be a
            // password.
            PQfreemem(error);
            throw DbError(
                Arg(L10n::tr("%1: not a connection URL or string that libpq can read"), {shown_}));
        }
        PQconninfoFree(parsed);
        const char* env = std::getenv("PGCONNECT_TIMEOUT");
        // An empty value lets libpq take the variable; the target's own
        // settings come last and win. Keepalives find a lost server over TCP
        // while the run waits for it.
        const char* keys[] = {"connect_timeout",  "client_encoding", "fallback_application_name",
                              "keepalives",       "keepalives_idle", "keepalives_interval",
                              "keepalives_count", "dbname",          nullptr};
        const char* values[] = {env && *env ? "" : kConnectTimeout,
                                "UTF8",
                                "quillora-odds",
                                "1",
                                "10",
                                "5",
                                "3",
                                target.c_str(),
                                nullptr};
        conn_ = PQconnectdbParams(keys, values, 1);
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
            const std::string why = conn_ ? Trim(PQerrorMessage(conn_)) : "out of memory";
            PQfinish(conn_);
            conn_ = nullptr;
            throw DbError(shown_ + ": " + why);
        }
        int timeout = std::atoi(kConnectTimeout);
        if (PQconninfoOption* used = PQconninfo(conn_)) {
            for (const PQconninfoOption* o = used; o->keyword; ++o)
                if (std::strcmp(o->keyword, "connect_timeout") == 0 && o->val && *o->val)
                    timeout = std::atoi(o->val);
            PQconninfoFree(used);
        }
        if (timeout <= 0) timeout = std::atoi(kConnectTimeout);
        answerSeconds_ = kAnswerFactor * timeout;
        if (PQsetnonblocking(conn_, 1) != 0) Fail("connecting", PQerrorMessage(conn_));
    }

    void Close() {
        if (!conn_) return;
        // The server rolls back by itself what a lost connection began.
        if (inTransaction_ && PQstatus(conn_) == CONNECTION_OK && !lost_) {
            try {
                Command("ROLLBACK");
            } catch (const DbError&) {
            }
        }
        inTransaction_ = false;
        PQfinish(conn_);
        conn_ = nullptr;
    }

    [[noreturn]] void Fail(const std::string& doing, const char* why) {
        throw DbError(shown_ + ": " + doing + ": " + Trim(why));
    }
    void Expect(const Result& r, ExecStatusType wanted, const std::string& doing) {
        if (r.status() != wanted)
            Fail(doing, r.get() ? PQresultErrorMessage(r.get()) : PQerrorMessage(conn_));
    }

    // Waits for the socket, up to the time a server has to answer.
    void Wait(short events) {
        pollfd p{PQsocket(conn_), events, 0};
        for (;;) {
            const int n = ::poll(&p, 1, answerSeconds_ * 1000);
            if (n > 0) return;
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) Fail("waiting for the server", std::strerror(errno));
            lost_ = true;
            throw DbError(Arg(L10n::tr("%1: the server has not answered for %2 s; the run "
                                       "is given up"),
                              {shown_, std::to_string(answerSeconds_)}));
        }
    }
    void Flush() {
        for (;;) {
            const int r = PQflush(conn_);
            if (r == 0) return;
            if (r < 0) Fail("sending to the server", PQerrorMessage(conn_));
            Wait(POLLIN | POLLOUT);
            if (!PQconsumeInput(conn_)) Fail("reading from the server", PQerrorMessage(conn_));
        }
    }
    // The next result of what was sent, null after the last.
    PGresult* Next() {
        Flush();
        while (PQisBusy(conn_)) {
            Wait(POLLIN);
            if (!PQconsumeInput(conn_)) Fail("reading from the server", PQerrorMessage(conn_));
        }
        return PQgetResult(conn_);
    }
    // The first result of what was sent; the rest are read and let go.
    Result Answer(int sent, const std::string& doing) {
        if (!sent) Fail(doing, PQerrorMessage(conn_));
        Result first(Next());
        if (first.status() == PGRES_COPY_IN) return first;
        while (PGresult* more = Next()) PQclear(more);
        return first;
    }
    Result Query(const std::string& sql, const std::string& doing, int n = 0,
                 const char* const* values = nullptr, int format = 0) {
        return Answer(
            PQsendQueryParams(conn_, sql.c_str(), n, nullptr, values, nullptr, nullptr, format),
            doing);
    }
    void Command(const std::string& sql, const std::string& doing = {}) {
        const Result r = Query(sql, doing.empty() ? sql : doing);
        Expect(r, PGRES_COMMAND_OK, doing.empty() ? sql : doing);
    }
    std::string Value(const std::string& sql, const std::string& doing = "reading the tables") {
        const Result r = Query(sql, doing);
        Expect(r, PGRES_TUPLES_OK, doing);
        if (PQntuples(r.get()) == 0) return {};
        return PQgetvalue(r.get(), 0, 0);
    }
    void Copy(const std::string& table, const std::string& columns, const std::string& data,
              const std::string& doing) {
        const Result start = Query("COPY " + table + " (" + columns + ") FROM STDIN", doing);
        Expect(start, PGRES_COPY_IN, doing);
        for (std::size_t at = 0; at < data.size();) {
            const std::size_t n = std::min<std::size_t>(data.size() - at, 1 << 20);
            const int r = PQputCopyData(conn_, data.data() + at, int(n));
            if (r < 0) Fail(doing, PQerrorMessage(conn_));
            if (r == 0) {
                Wait(POLLOUT);
                continue;
            }
            at += n;
            Flush();
        }
        for (;;) {
            const int r = PQputCopyEnd(conn_, nullptr);
            if (r < 0) Fail(doing, PQerrorMessage(conn_));
            if (r == 1) break;
            Wait(POLLOUT);
        }
        Result end(Next());
        while (PGresult* more = Next()) PQclear(more);
        Expect(end, PGRES_COMMAND_OK, doing);
    }

    // The write lock, waited for while another run holds it.
    void Lock() {
        const std::string ask =
            "SELECT pg_try_advisory_xact_lock(" + std::to_string(kWriteLock) + ")";
        const Clock::time_point start = Clock::now();
        for (bool told = false;; told = true) {
            if (Value(ask, "taking the write lock") == "t") return;
            const double waited = std::chrono::duration<double>(Clock::now() - start).count();
            if (settings_.waitSeconds && waited >= *settings_.waitSeconds)
                throw DbError(Arg(L10n::tr("%1: another program kept storing into it; gave up "
                                           "waiting after %2 s (see --wait)"),
                                  {shown_, std::to_string(int(waited + 0.5))}));
            if (!told && settings_.notice)
                settings_.notice(Arg(
                    L10n::tr("%1: waiting for another program that is storing into it"), {shown_}));
            std::this_thread::sleep_for(std::chrono::milliseconds(kLockPollMs));
        }
    }

    // How many of our tables the database has, and whether the version
    // table is among them. Read from the catalogue itself, as this
    // transaction's statement sees it now.
    int OurTables(bool& meta) {
        std::vector<std::string> names(std::begin(db::kSchemaTables), std::end(db::kSchemaTables));
        const std::string list = ArrayOf(names);
        const char* v[] = {list.c_str()};
        const Result r = Query(
            "SELECT count(*), count(*) FILTER (WHERE relname = 'quillora_meta') FROM pg_class "
            "WHERE relname = ANY ($1::text[]) AND relkind IN ('r', 'p') AND "
            "pg_table_is_visible(oid)",
            "reading the tables", 1, v);
        Expect(r, PGRES_TUPLES_OK, "reading the tables");
        meta = std::atoi(PQgetvalue(r.get(), 0, 1)) > 0;
        return std::atoi(PQgetvalue(r.get(), 0, 0));
    }

    // Ours, of this version; or none of our tables, which a write run makes.
    // A database may hold other programs' tables beside ours.
    void CheckOrCreate(DbMode mode) {
        bool meta = false;
        const int tables = OurTables(meta);
        if (tables == 0 && mode == DbMode::Write) {
            for (const std::string& sql : db::SchemaStatements(db::Dialect::Postgres))
                Command(sql, "making the tables");
            return;
        }
        if (tables == 0) throw DbError(Arg(L10n::tr("%1: holds no snapshots yet"), {shown_}));
        const std::string madeBy =
            meta ? Value("SELECT value FROM quillora_meta WHERE name = 'made_by'") : "";
        if (madeBy != "quillora-odds")
            throw DbError(Arg(L10n::tr("%1: holds tables of the names quillora-odds uses that "
                                       "it did not make; left untouched"),
                              {shown_}));
        const std::string v =
            Value("SELECT value FROM quillora_meta WHERE name = 'schema_version'");
        char* end = nullptr;
        const long version = std::strtol(v.c_str(), &end, 10);
        if (v.empty() || *end != '\0')
            throw DbError(
                Arg(L10n::tr("%1: its schema version is unreadable; left untouched"), {shown_}));
        if (version > db::kSchemaVersion)
            throw DbError(Arg(L10n::tr("%1: made by a newer quillora-odds (schema version %2; "
                                       "this one knows %3); left untouched"),
                              {shown_, v, std::to_string(db::kSchemaVersion)}));
        if (version != db::kSchemaVersion || tables != int(std::size(db::kSchemaTables)))
            throw DbError(
                Arg(L10n::tr("%1: not a whole quillora-odds database; left untouched"), {shown_}));
    }

    // n identity values of a table, drawn for rows about to be stored.
    std::vector<long long> Ids(const char* table, const char* column, std::size_t n) {
        std::vector<long long> ids;
        if (n == 0) return ids;
        const std::string count = std::to_string(n);
        const char* v[] = {count.c_str()};
        const Result r = Query(std::string("SELECT nextval(pg_get_serial_sequence('") + table +
                                   "', '" + column + "')) FROM generate_series(1, $1::int)",
                               std::string("numbering the ") + table, 1, v);
        Expect(r, PGRES_TUPLES_OK, std::string("numbering the ") + table);
        for (int k = 0; k < PQntuples(r.get()); ++k)
            ids.push_back(std::atoll(PQgetvalue(r.get(), k, 0)));
        return ids;
    }

    // The batch's races: ids of those stored, new ones added.
    void Races() {
        std::vector<db::RaceRow> asked;
        std::unordered_map<std::string, std::size_t> at;  // a race's key: its place in asked
        const auto keyOf = [](const db::RaceRow& r) {
            return std::to_string(r.course) + ' ' + std::to_string(r.meeting) + ' ' +
                   std::to_string(r.day) + ' ' + std::to_string(r.race) + ' ' + r.date;
        };
        for (Pending& p : batch_) {
            if (const long long* id = races_.Find(p.race)) {
                p.raceId = *id;
                continue;
            }
            if (at.emplace(keyOf(p.race), asked.size()).second) asked.push_back(p.race);
        }
        if (asked.empty()) return;
        std::vector<int> course, meeting, day, race;
        std::vector<std::string> date;
        for (const db::RaceRow& r : asked) {
            course.push_back(r.course);
            meeting.push_back(r.meeting);
            day.push_back(r.day);
            race.push_back(r.race);
            date.push_back(r.date);
        }
        const std::string a[] = {ArrayOf(course), ArrayOf(meeting), ArrayOf(day), ArrayOf(race),
                                 ArrayOf(date)};
        const char* v[] = {a[0].c_str(), a[1].c_str(), a[2].c_str(), a[3].c_str(), a[4].c_str()};
        const Result found = Query(
            "SELECT k.n, r.race_id FROM unnest($1::int[], $2::int[], $3::int[], $4::int[], "
            "$5::text[]) WITH ORDINALITY AS k (course, meeting, day, race, race_date, n) "
            "JOIN races r USING (course, meeting, day, race, race_date)",
            "looking up the races", 5, v);
        Expect(found, PGRES_TUPLES_OK, "looking up the races");
        std::vector<long long> ids(asked.size(), 0);
        for (int k = 0; k < PQntuples(found.get()); ++k)
            ids[std::size_t(std::atoll(PQgetvalue(found.get(), k, 0)) - 1)] =
                std::atoll(PQgetvalue(found.get(), k, 1));
        std::size_t missing = 0;
        for (long long id : ids) missing += id == 0;
        const std::vector<long long> drawn = Ids("races", "race_id", missing);
        std::string copy;
        std::size_t next = 0;
        for (std::size_t k = 0; k < asked.size(); ++k) {
            if (ids[k] != 0) continue;
            ids[k] = drawn[next++];
            const db::RaceRow& r = asked[k];
            copy += std::to_string(ids[k]) + '\t' + std::to_string(r.course) + '\t';
            if (r.courseName)
                CopyText(copy, r.courseName);
            else
                copy += "\\N";
            copy += '\t' + std::to_string(r.meeting) + '\t' + std::to_string(r.day) + '\t' +
                    std::to_string(r.race) + '\t';
            CopyText(copy, r.date);
            copy += '\n';
        }
        if (!copy.empty())
            Copy("races", "race_id, course, course_name, meeting, day, race, race_date", copy,
                 "storing the races");
        for (std::size_t k = 0; k < asked.size(); ++k) races_.Put(asked[k], ids[k]);
        for (Pending& p : batch_)
            if (p.raceId == 0) p.raceId = ids[at[keyOf(p.race)]];
    }

    void FlushBatch() {
        if (batch_.empty()) return;
        Races();
        // The snapshots asked about: each key once, as the batch first has it.
        std::unordered_map<std::string, std::size_t> first;
        std::vector<std::size_t> asked;
        for (std::size_t k = 0; k < batch_.size(); ++k) {
            Pending& p = batch_[k];
            p.key = std::to_string(p.raceId) + ' ' + p.snapshot.oddsKind + ' ' +
                    p.snapshot.announced + ' ' + p.snapshot.created;
            if (first.emplace(p.key, k).second) asked.push_back(k);
        }
        std::vector<long long> race;
        std::vector<std::string> kind, announced, created;
        for (std::size_t k : asked) {
            race.push_back(batch_[k].raceId);
            kind.push_back(batch_[k].snapshot.oddsKind);
            announced.push_back(batch_[k].snapshot.announced);
            created.push_back(batch_[k].snapshot.created);
        }
        const std::string a[] = {ArrayOf(race), ArrayOf(kind), ArrayOf(announced),
                                 ArrayOf(created)};
        const char* v[] = {a[0].c_str(), a[1].c_str(), a[2].c_str(), a[3].c_str()};
        const Result found = Query(
            "SELECT k.n, s.raw FROM unnest($1::bigint[], $2::text[], $3::text[], $4::text[]) "
            "WITH ORDINALITY AS k (race_id, odds_kind, announced, created, n) "
            "JOIN snapshots s USING (race_id, odds_kind, announced, created)",
            "looking up the snapshots", 4, v, 1);
        Expect(found, PGRES_TUPLES_OK, "looking up the snapshots");
        // The record stored under each key asked about, if any.
        std::vector<std::string> stored(batch_.size());
        std::vector<char> isStored(batch_.size(), 0);
        for (int k = 0; k < PQntuples(found.get()); ++k) {
            const std::size_t n = asked[std::size_t(Be64(PQgetvalue(found.get(), k, 0)) - 1)];
            isStored[n] = 1;
            stored[n].assign(PQgetvalue(found.get(), k, 1),
                             std::size_t(PQgetlength(found.get(), k, 1)));
        }
        std::vector<std::size_t> fresh;
        for (std::size_t k = 0; k < batch_.size(); ++k) {
            Pending& p = batch_[k];
            // A key met earlier in the batch and not stored is about to be,
            // with the record that met it first.
            const std::size_t f = first[p.key];
            const std::string_view against =
                isStored[f]
                    ? std::string_view(stored[f])
                    : std::string_view(reinterpret_cast<const char*>(batch_[f].record.bytes),
                                       odds::kRecordSize);
            if (f == k && !isStored[f]) {
                fresh.push_back(k);
                continue;
            }
            p.added = against == std::string_view(reinterpret_cast<const char*>(p.record.bytes),
                                                  odds::kRecordSize)
                          ? Added::Known
                          : Added::Conflict;
        }
        AddSnapshots(fresh);
        for (const Pending& p : batch_) settings_.added(p.added, p.source);
        batch_.clear();
    }

    void AddSnapshots(const std::vector<std::size_t>& fresh) {
        if (fresh.empty()) return;
        const std::vector<long long> ids = Ids("snapshots", "snapshot_id", fresh.size());
        static const char kHex[] = "0123456789abcdef";
        std::string rows;
        std::string cells[3];
        db::CellRow cell[odds::kQuinellaPairs];
        char line[96];
        for (std::size_t k = 0; k < fresh.size(); ++k) {
            const Pending& p = batch_[fresh[k]];
            const std::string id = std::to_string(ids[k]);
            const db::SnapshotRow& s = p.snapshot;
            rows += id + '\t' + std::to_string(p.raceId) + '\t' + s.oddsKind + '\t';
            CopyText(rows, s.announced);
            rows += '\t';
            CopyText(rows, s.created);
            rows += '\t' + std::to_string(s.entered) + '\t' + std::to_string(s.scratched) + '\t';
            CopyText(rows, p.source.file);
            rows += '\t';
            if (p.source.member.empty())
                rows += "\\N";
            else
                CopyText(rows, p.source.member);
            rows += '\t' + std::to_string(p.source.record) + "\t\\\\x";
            for (const unsigned char b : p.record.bytes) {
                rows += kHex[b >> 4];
                rows += kHex[b & 15];
            }
            rows += '\n';
            for (int t = 0; t < 3; ++t) {
                const odds::OddsTable table = kTables[t];
                db::CellsOf(p.record, table, cell);
                std::string& out = cells[t];
                for (int c = 0; c < CellCount(table); ++c) {
                    const db::CellRow& r = cell[c];
                    const int n =
                        table == odds::OddsTable::Win
                            ? std::snprintf(line, sizeof line, "%s\t%d\t", id.c_str(), r.a)
                            : std::snprintf(line, sizeof line, "%s\t%d\t%d\t", id.c_str(), r.a,
                                            r.b);
                    out.append(line, std::size_t(n));
                    if (r.marker) {
                        out += "\\N\t";
                        out += r.marker;
                        out += '\n';
                    } else {
                        out.append(line, std::size_t(std::snprintf(line, sizeof line, "%.1f\t\\N\n",
                                                                   r.odds)));
                    }
                }
            }
        }
        Copy("snapshots",
             "snapshot_id, race_id, odds_kind, announced, created, entered, scratched, file, "
             "member, record_no, raw",
             rows, "storing the snapshots");
        for (int t = 0; t < 3; ++t)
            Copy(TableKey(kTables[t]), db::CellColumns(kTables[t]), cells[t],
                 std::string("storing the ") + TableKey(kTables[t]) + " odds");
    }

    std::string shown_;
    DbSettings settings_;
    PGconn* conn_ = nullptr;
    bool inTransaction_ = false;
    bool lost_ = false;
    int answerSeconds_ = 30;
    std::vector<Pending> batch_;
    db::RaceCache<long long> races_;
};

}  // namespace

std::unique_ptr<SnapshotDb> OpenPostgresDb(const std::string& target, DbMode mode,
                                           const DbSettings& settings) {
    return std::make_unique<PostgresDb>(target, mode, settings);
}

}  // namespace qodds
