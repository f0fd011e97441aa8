// The watch's tables on a PostgreSQL server. Watches on several machines may
// store into one database: an alert is given by the watch whose INSERT of it
// the server took, the others' waiting on it and then finding it there.
#include <libpq-fe.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "cli/store/alerts.h"
#include "cli/store/alerts_schema.h"

namespace qodds {
namespace {

// Seconds, kept as text because libpq takes its settings as strings; used when PGCONNECT_TIMEOUT
// is unset or empty.
constexpr const char* kConnectTimeout = "10";
// Held while one watch makes the watch's tables.
constexpr long long kWatchSchemaLock = 0x514F6477;

// Makes a libpq message fit on one line: line feeds and spaces at the end go, inner line feeds
// become spaces, so "a\nb\n" gives "a b". Null gives an empty string.
std::string Trim(const char* text) {
    std::string s = text ? text : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    for (char& c : s)
        if (c == '\n') c = ' ';
    return s;
}

// The URL without its password, as the snapshot store shows it.
std::string Hidden(const std::string& url) {
    std::string s = url;
    const std::size_t scheme = s.find("://");
    if (scheme == std::string::npos) return s;
    const std::size_t start = scheme + 3;
    // The user, password and host end at the first / or ?, or at the end of the string when there
    // is neither.
    const std::size_t end = std::min(s.find_first_of("/?", start), s.size());
    const std::size_t at = s.rfind('@', end);
    if (at != std::string::npos && at >= start) {
        const std::size_t colon = s.find(':', start);
        if (colon < at) s.replace(colon + 1, at - colon - 1, "***");
    }
    return s;
}

// Owns one PGresult and clears it on every way out, a throw from Expect included. Not copyable, as
// two owners would clear it twice; text from PQgetvalue lives only as long as this does.
class Result {
public:
    explicit Result(PGresult* r) : r_(r) {}
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    ~Result() { PQclear(r_); }
    PGresult* get() const { return r_; }

private:
    PGresult* r_;
};

class PostgresWatchStore final : public WatchStore {
public:
    explicit PostgresWatchStore(const std::string& url) : shown_(Hidden(url)) {
        const char* env = std::getenv("PGCONNECT_TIMEOUT");
        // With the last argument of PQconnectdbParams at 1, dbname is expanded as a connection
        // string. It stands last so that settings in the URL win over the ones before it.
        const char* keys[] = {"connect_timeout", "client_encoding", "fallback_application_name",
                              "dbname", nullptr};
        // An empty value counts as not given, which lets libpq take PGCONNECT_TIMEOUT itself.
        const char* values[] = {env && *env ? "" : kConnectTimeout, "UTF8", "quillora-odds watch",
                                url.c_str(), nullptr};
        conn_ = PQconnectdbParams(keys, values, 1);
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
            // Copied before PQfinish, which frees the connection's message.
            const std::string why = conn_ ? Trim(PQerrorMessage(conn_)) : "out of memory";
            PQfinish(conn_);
            conn_ = nullptr;
            throw DbError(shown_ + ": " + why);
        }
        try {
            Command("SET client_min_messages = error");
            // One transaction around the check and the making: the advisory lock is held until
            // Commit, when the new tables can be seen by others.
            Begin();
            MakeOrCheck();
            Commit();
            // Only after the tables exist, since the server resolves their names when it prepares
            // a statement.
            Prepare();
        } catch (...) {
            // The destructor does not run for a constructor that throws, so the connection is
            // closed here.
            Close();
            throw;
        }
    }
    ~PostgresWatchStore() override { Close(); }

    void Begin() override {
        Command("BEGIN");
        // Set only once BEGIN has succeeded; after a failure there is nothing to roll back.
        inTransaction_ = true;
    }
    void Commit() override {
        // Cleared first: a COMMIT that throws has ended the transaction too, and Close need not
        // send a ROLLBACK.
        inTransaction_ = false;
        Command("COMMIT");
    }
    // Does not throw and ignores the server's answer, since Close calls it from the destructor and
    // while another error is on its way.
    void Rollback() override {
        if (inTransaction_ && PQstatus(conn_) == CONNECTION_OK) PQclear(PQexec(conn_, "ROLLBACK"));
        inTransaction_ = false;
    }

    std::optional<long long> SeenUntil(const std::string& folder) override {
        const char* v[] = {folder.c_str()};
        Result r(PQexecPrepared(conn_, "seen", 1, v, nullptr, nullptr, 0));
        Expect(r, PGRES_TUPLES_OK, "reading how far the folder was taken");
        // No row means the folder has no mark yet, which differs from a mark of 0.
        if (PQntuples(r.get()) == 0) return std::nullopt;
        return std::atoll(PQgetvalue(r.get(), 0, 0));
    }

    void SetSeenUntil(const std::string& folder, long long ns) override {
        const std::string n = std::to_string(ns);
        const char* v[] = {folder.c_str(), n.c_str()};
        Result r(PQexecPrepared(conn_, "set_seen", 2, v, nullptr, nullptr, 0));
        Expect(r, PGRES_COMMAND_OK, "keeping how far the folder was taken");
    }

    std::optional<StoredSnapshot> Find(const odds::RaceRecord& record) override {
        const db::RaceRow r = db::RaceOf(KeyOf(record));
        const std::string course = std::to_string(r.course), meeting = std::to_string(r.meeting),
                          day = std::to_string(r.day), race = std::to_string(r.race);
        const char* v[] = {course.c_str(), meeting.c_str(), day.c_str(), race.c_str(),
                           r.date.c_str()};
        // The last argument, 1, asks for binary results, so the record's bytes arrive unescaped;
        // the parameters are still sent as text.
        Result q(PQexecPrepared(conn_, "snapshots", 5, v, nullptr, nullptr, 1));
        Expect(q, PGRES_TUPLES_OK, "reading the race's snapshots");
        std::vector<db::StoredRow> rows;
        for (int k = 0; k < PQntuples(q.get()); ++k) {
            // Rows of another length are passed over, so the memcpy below copies exactly one
            // record.
            if (PQgetlength(q.get(), k, 1) != int(odds::kRecordSize)) continue;
            db::StoredRow row{0, {}};
            const auto* id = reinterpret_cast<const unsigned char*>(PQgetvalue(q.get(), k, 0));
            // A binary integer comes high byte first: bytes ending in 1, 2 after six zeros give 1
            // * 256 + 2 = 258. They are read as unsigned, or a byte from 0x80 up would spread its
            // sign over the id.
            for (int b = 0; b < 8; ++b) row.id = row.id << 8 | id[b];
            std::memcpy(row.raw.bytes, PQgetvalue(q.get(), k, 1), odds::kRecordSize);
            rows.push_back(row);
        }
        return db::FindAmong(rows, record);
    }

    bool Claim(const StoredSnapshot& at, const Alert& a, const std::string& givenAt) override {
        const std::string rules = db::RulesText(a);
        const auto num = [](double d) {
            char buf[64];
            // 17 significant digits bring a double back to the same value when read again.
            std::snprintf(buf, sizeof buf, "%.17g", d);
            return std::string(buf);
        };
        const std::string after = std::to_string(at.id), before = std::to_string(at.beforeId),
                          first = std::to_string(a.first), second = std::to_string(a.second),
                          ob = num(a.oddsBefore), on = num(a.oddsNow), ch = num(a.changePct),
                          sp = num(a.sharePoints);
        // In the order of $1 to $11 in the "claim" statement. The pointers lead into the strings
        // above, which must outlive the call.
        const char* v[] = {after.c_str(),  before.c_str(), TableKey(a.table), first.c_str(),
                           second.c_str(), rules.c_str(),  ob.c_str(),        on.c_str(),
                           ch.c_str(),     sp.c_str(),     givenAt.c_str()};
        Result r(PQexecPrepared(conn_, "claim", 11, v, nullptr, nullptr, 0));
        Expect(r, PGRES_TUPLES_OK, "keeping an alert");
        // RETURNING gives one row if this INSERT was taken and none if the alert was there
        // already; both are PGRES_TUPLES_OK.
        return PQntuples(r.get()) == 1;
    }

    void Announce(const std::string& payload) override {
        const char* v[] = {kSnapshotChannel, payload.c_str()};
        // NOTIFY itself takes no parameters, pg_notify does. Sent within a transaction, the
        // message goes out at its commit and is dropped on a rollback.
        Result r(
            PQexecParams(conn_, "SELECT pg_notify($1, $2)", 2, nullptr, v, nullptr, nullptr, 0));
        Expect(r, PGRES_TUPLES_OK, "announcing a snapshot");
    }

private:
    void Close() {
        if (!conn_) return;
        Rollback();
        PQfinish(conn_);
        conn_ = nullptr;
    }
    [[noreturn]] void Fail(const std::string& doing, const char* why) {
        throw DbError(shown_ + ": " + doing + ": " + Trim(why));
    }
    // libpq gives a null result when it runs out of memory or cannot send; the reason is then on
    // the connection.
    void Expect(const Result& r, ExecStatusType wanted, const std::string& doing) {
        if (PQresultStatus(r.get()) != wanted)
            Fail(doing, r.get() ? PQresultErrorMessage(r.get()) : PQerrorMessage(conn_));
    }
    void Command(const char* sql) {
        Result r(PQexec(conn_, sql));
        Expect(r, PGRES_COMMAND_OK, sql);
    }
    // The first column of the first row as text, or an empty string when there are no rows.
    std::string Value(const char* sql) {
        Result r(PQexec(conn_, sql));
        Expect(r, PGRES_TUPLES_OK, "reading the tables");
        return PQntuples(r.get()) ? PQgetvalue(r.get(), 0, 0) : std::string();
    }

    // Read from pg_class itself, by the statement's snapshot: to_regclass
    // looks in the session's catalog cache, which the advisory lock does not
    // bring up to date, and so misses the tables a watch made meanwhile.
    bool HasMeta() {
        return Value(
                   "SELECT EXISTS (SELECT 1 FROM pg_catalog.pg_class c JOIN "
                   "pg_catalog.pg_namespace n ON n.oid = c.relnamespace WHERE c.relname = "
                   "'watch_meta' AND n.nspname = current_schema())") == "t";
    }

    void MakeOrCheck() {
        if (!HasMeta()) {
            Value(
                ("SELECT pg_advisory_xact_lock(" + std::to_string(kWatchSchemaLock) + ")").c_str());
            // Looked at again under the lock: another watch may have made the tables while this
            // one waited for it.
            if (!HasMeta()) {
                for (const std::string& sql : db::WatchSchemaStatements(db::Dialect::Postgres))
                    Command(sql.c_str());
                return;
            }
        }
        const std::string v = Value("SELECT value FROM watch_meta WHERE name = 'schema_version'");
        db::CheckWatchSchemaVersion(shown_, v);
    }

    void PrepareOne(const char* name, const char* sql) {
        Result r(PQprepare(conn_, name, sql, 0, nullptr));
        Expect(r, PGRES_COMMAND_OK, std::string("preparing ") + name);
    }
    void Prepare() {
        PrepareOne("seen", "SELECT seen_until FROM watch_seen WHERE folder = $1");
        // greatest keeps the later mark, so a watch that is behind cannot move a folder back: 500
        // stored and 300 given leaves 500.
        PrepareOne("set_seen",
                   "INSERT INTO watch_seen (folder, seen_until) VALUES ($1, $2) ON CONFLICT "
                   "(folder) DO UPDATE SET seen_until = greatest(watch_seen.seen_until, "
                   "excluded.seen_until)");
        // Find reads the columns by place, the id as 0 and the bytes as 1.
        PrepareOne("snapshots",
                   "SELECT s.snapshot_id, s.raw FROM races r JOIN snapshots s ON s.race_id = "
                   "r.race_id WHERE r.course = $1 AND r.meeting = $2 AND r.day = $3 AND r.race = "
                   "$4 AND r.race_date = $5");
        PrepareOne(
            "claim",
            "INSERT INTO watch_alerts (after_snapshot, before_snapshot, kind, first, second, "
            "rules, odds_before, odds_now, change_pct, share_points, given_at) VALUES ($1, "
            "$2, $3, $4, $5, $6, $7, $8, $9, $10, $11) ON CONFLICT DO NOTHING RETURNING 1");
    }

    std::string shown_;
    PGconn* conn_ = nullptr;
    // Whether a BEGIN awaits its COMMIT or ROLLBACK; Rollback sends nothing without it.
    bool inTransaction_ = false;
};

}  // namespace

std::unique_ptr<WatchStore> OpenPostgresWatchStore(const std::string& url) {
    return std::make_unique<PostgresWatchStore>(url);
}

}  // namespace qodds
