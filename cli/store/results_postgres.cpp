// The results table on a PostgreSQL server, on a connection of its own. Two
// runs may import the same rows at once: the server takes one INSERT of a
// race's result, and the other run finds it there and compares.
#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>

#include "cli/l10n/l10n.h"
#include "cli/store/results.h"

namespace qodds {
namespace {

constexpr const char* kConnectTimeout = "10";
// Held while one run makes the results tables.
constexpr long long kResultsSchemaLock = 0x514F6472;

// libpq ends its messages with a line break and may put several lines in one; this joins them into
// one line with spaces. Null gives an empty text.
std::string Trim(const char* text) {
    std::string s = text ? text : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    for (char& c : s)
        if (c == '\n') c = ' ';
    return s;
}

// Owns one PGresult and clears it once, which is why copying is deleted. It may hold null, as
// libpq returns when it could not make a result; PQclear accepts that and Expect treats it as a
// failure.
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

// One connection and one transaction, from the constructor to Commit or the closing. Once a
// statement has failed, the server refuses further ones in that transaction, so a caller has to
// stop at the first DbError and not call Commit, as ImportResults does.
class PostgresResultsDb final : public ResultsDb {
public:
    PostgresResultsDb(const std::string& url, const std::string& shown, DbMode mode)
        : shown_(shown) {
        const char* env = std::getenv("PGCONNECT_TIMEOUT");
        const char* keys[] = {"connect_timeout", "client_encoding", "fallback_application_name",
                              "dbname", nullptr};
        // An empty value makes libpq fall back to its own default, here the PGCONNECT_TIMEOUT of
        // the environment; without that the limit is 10 seconds. dbname comes last and is expanded
        // as a connection string, so settings in the url override those before it.
        const char* values[] = {env && *env ? "" : kConnectTimeout, "UTF8", "quillora-odds",
                                url.c_str(), nullptr};
        conn_ = PQconnectdbParams(keys, values, 1);
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
            // The message belongs to the connection, so it is copied before PQfinish frees it.
            // PQfinish also takes null.
            const std::string why = conn_ ? Trim(PQerrorMessage(conn_)) : "out of memory";
            PQfinish(conn_);
            conn_ = nullptr;
            throw DbError(shown_ + ": " + why);
        }
        try {
            // A reading run keeps one snapshot over its statements, so the version check and the
            // rows come from the same state. A writing run does not: at the server's usual READ
            // COMMITTED each statement sees what other runs have committed by then, which the
            // second looks in CheckOrMake and ImportResults rely on.
            Command(mode == DbMode::Write ? "BEGIN"
                                          : "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
            inTransaction_ = true;
            Command("SET LOCAL client_min_messages = error");
            has_ = CheckOrMake(mode);
        } catch (...) {
            // The destructor does not run for an object whose constructor threw, so the connection
            // is closed here.
            Close();
            throw;
        }
    }
    ~PostgresResultsDb() override { Close(); }

    long long RaceId(const RaceKey& k) override {
        const std::string course = std::to_string(k.course), meeting = std::to_string(k.meeting),
                          day = std::to_string(k.day), race = std::to_string(k.raceNo),
                          date = IsoDate(CalendarDate{k.year, k.month, k.dayOfMonth});
        const char* v[] = {course.c_str(), meeting.c_str(), day.c_str(), race.c_str(),
                           date.c_str()};
        // Parameters go as text with no types given, so the server takes each type from the column
        // it is compared with.
        Result r(PQexecParams(conn_,
                              "SELECT race_id FROM races WHERE course = $1 AND meeting = $2 AND "
                              "day = $3 AND race = $4 AND race_date = $5",
                              5, nullptr, v, nullptr, nullptr, 0));
        Expect(r, PGRES_TUPLES_OK, "finding the race");
        return PQntuples(r.get()) ? std::atoll(PQgetvalue(r.get(), 0, 0)) : 0;
    }

    std::optional<ResultRow> Stored(long long raceId) override {
        const std::string id = std::to_string(raceId);
        const char* v[] = {id.c_str()};
        Result r(PQexecParams(conn_,
                              "SELECT void_race, first, second, third FROM results WHERE "
                              "race_id = $1",
                              1, nullptr, v, nullptr, nullptr, 0));
        Expect(r, PGRES_TUPLES_OK, "reading the stored result");
        if (PQntuples(r.get()) == 0) return std::nullopt;
        ResultRow row;
        row.isVoid = std::string(PQgetvalue(r.get(), 0, 0)) == "t";
        for (int p = 0; p < 3; ++p) row.places[p] = PQgetvalue(r.get(), 0, 1 + p);
        return row;
    }

    bool Add(long long raceId, const ResultRow& row, const std::string& file,
             long long line) override {
        const std::string id = std::to_string(raceId), n = std::to_string(line);
        const char* v[] = {id.c_str(),
                           row.isVoid ? "t" : "f",
                           row.places[0].c_str(),
                           row.places[1].c_str(),
                           row.places[2].c_str(),
                           file.c_str(),
                           n.c_str()};
        // An INSERT for a race that another open transaction has inserted waits for that one to
        // end. If it commits, this one does nothing and returns no row, hence false; if it rolls
        // back, this one stores its row and gets the 1.
        Result r(PQexecParams(conn_,
                              "INSERT INTO results (race_id, void_race, first, second, third, "
                              "file, line) VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT "
                              "(race_id) DO NOTHING RETURNING 1",
                              7, nullptr, v, nullptr, nullptr, 0));
        Expect(r, PGRES_TUPLES_OK, "storing a result");
        return PQntuples(r.get()) == 1;
    }

    void Commit() override {
        // Cleared first because a COMMIT the server refuses leaves no transaction open either, so
        // Close has nothing to roll back.
        inTransaction_ = false;
        Command("COMMIT");
    }

    std::vector<RaceResult> All(const DbReport& report) override {
        std::vector<RaceResult> out;
        // has_ is false only when a reading run found no results_meta; the SELECT would fail
        // without the tables.
        if (!has_) return out;
        Result r(PQexec(conn_,
                        "SELECT r.course, r.meeting, r.day, r.race, r.race_date, x.void_race, "
                        "x.first, x.second, x.third FROM results x JOIN races r ON r.race_id = "
                        "x.race_id ORDER BY r.race_date, r.course, r.race"));
        Expect(r, PGRES_TUPLES_OK, "reading the results");
        for (int k = 0; k < PQntuples(r.get()); ++k) {
            const auto at = [&](int c) { return PQgetvalue(r.get(), k, c); };
            RaceKey key{};
            key.course = std::atoi(at(0));
            key.meeting = std::atoi(at(1));
            key.day = std::atoi(at(2));
            key.raceNo = std::atoi(at(3));
            std::sscanf(at(4), "%d-%d-%d", &key.year, &key.month, &key.dayOfMonth);
            ResultRow row;
            row.isVoid = std::string(at(5)) == "t";
            for (int p = 0; p < 3; ++p) row.places[p] = at(6 + p);
            RaceResult result;
            if (ResultOf(key, row, result))
                out.push_back(result);
            else
                report(Arg(L10n::tr("%1: the stored result of a race of %2 cannot be read; it "
                                    "is left out"),
                           {shown_, std::string(at(4))}));
        }
        return out;
    }

private:
    void Close() {
        if (!conn_) return;
        if (inTransaction_ && PQstatus(conn_) == CONNECTION_OK) PQclear(PQexec(conn_, "ROLLBACK"));
        PQfinish(conn_);
        conn_ = nullptr;
    }
    [[noreturn]] void Fail(const std::string& doing, const char* why) {
        throw DbError(shown_ + ": " + doing + ": " + Trim(why));
    }
    void Expect(const Result& r, ExecStatusType wanted, const std::string& doing) {
        if (PQresultStatus(r.get()) != wanted)
            Fail(doing, r.get() ? PQresultErrorMessage(r.get()) : PQerrorMessage(conn_));
    }
    void Command(const char* sql) {
        Result r(PQexec(conn_, sql));
        Expect(r, PGRES_COMMAND_OK, sql);
    }
    // The first column of the first row; no row gives an empty text, which CheckResultsVersion
    // refuses as a version.
    std::string Value(const char* sql) {
        Result r(PQexec(conn_, sql));
        Expect(r, PGRES_TUPLES_OK, "reading the tables");
        return PQntuples(r.get()) ? PQgetvalue(r.get(), 0, 0) : std::string();
    }

    // Read from pg_class itself, by the statement's snapshot: to_regclass
    // looks in the session's catalog cache, which an advisory lock does not
    // bring up to date, and so misses tables another run made meanwhile.
    bool HasMeta() {
        return Value(
                   "SELECT EXISTS (SELECT 1 FROM pg_catalog.pg_class c JOIN "
                   "pg_catalog.pg_namespace n ON n.oid = c.relnamespace WHERE c.relname = "
                   "'results_meta' AND n.nspname = current_schema())") == "t";
    }

    bool CheckOrMake(DbMode mode) {
        if (!HasMeta()) {
            if (mode == DbMode::Read) return false;
            // This SELECT returns a row, so it goes through Value; Command would take that for a
            // failure. The lock lasts until the transaction ends, so another run about to make the
            // tables waits until this one has committed or rolled back.
            Value(("SELECT pg_advisory_xact_lock(" + std::to_string(kResultsSchemaLock) + ")")
                      .c_str());
            // Looked for again under the lock: a run that had to wait may find the tables made
            // meanwhile, and making them twice would fail. It then goes on to check their version.
            if (!HasMeta()) {
                for (const std::string& sql : ResultsSchemaStatements()) Command(sql.c_str());
                return true;
            }
        }
        CheckResultsVersion(shown_,
                            Value("SELECT value FROM results_meta WHERE name = 'schema_version'"));
        return true;
    }

    std::string shown_;
    PGconn* conn_ = nullptr;
    bool inTransaction_ = false;
    bool has_ = false;
};

}  // namespace

std::unique_ptr<ResultsDb> OpenPostgresResultsDb(const std::string& url, const std::string& shown,
                                                 DbMode mode) {
    return std::make_unique<PostgresResultsDb>(url, shown, mode);
}

}  // namespace qodds
