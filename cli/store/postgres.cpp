// The snapshot database on a PostgreSQL server, through libpq: one
// transaction a run, which the server rolls back by itself when the run is
// killed; the odds go in by COPY, the snapshots by prepared statements.
#include <arpa/inet.h>
#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <tuple>

#include "cli/intake/input.h"
#include "cli/l10n/l10n.h"
#include "cli/store/database.h"
#include "cli/store/schema.h"

namespace qodds {
namespace {

// Seconds to wait for a server that does not answer, unless the URL or
// PGCONNECT_TIMEOUT says otherwise.
constexpr const char* kConnectTimeout = "10";
// Held while one run makes the tables, so that two first runs do not both try.
constexpr long long kSchemaLock = db::kSqliteApplicationId;
// Odds wait in memory for their COPY up to about this many bytes.
constexpr std::size_t kCopyBatch = 4 << 20;

// The URL as messages show it: a password in it is not repeated.
std::string HidePassword(const std::string& url) {
    std::string s = url;
    const std::size_t scheme = s.find("://");
    if (scheme != std::string::npos) {
        const std::size_t start = scheme + 3;
        const std::size_t end = std::min(s.find_first_of("/?", start), s.size());
        const std::size_t at = s.rfind('@', end);
        if (at != std::string::npos && at >= start) {
            const std::size_t colon = s.find(':', start);
            if (colon < at) s.replace(colon + 1, at - colon - 1, "***");
        }
    }
    for (std::size_t p = s.find("password="); p != std::string::npos;
         p = s.find("password=", p + 1)) {
        const std::size_t v = p + 9;
        s.replace(v, std::min(s.find('&', v), s.size()) - v, "***");
    }
    return s;
}

// libpq's messages end in a line feed and may run over several lines.
std::string Trim(const char* text) {
    std::string s = text ? text : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    for (char& c : s)
        if (c == '\n') c = ' ';
    return s;
}

class Result {
public:
    explicit Result(PGresult* r = nullptr) : r_(r) {}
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

class PostgresDb final : public SnapshotDb {
public:
    PostgresDb(const std::string& url, DbMode mode) : shown_(HidePassword(url)) {
        const char* env = std::getenv("PGCONNECT_TIMEOUT");
        // An empty value lets libpq take the variable; the URL's own
        // settings come last and win.
        const char* keys[] = {"connect_timeout", "client_encoding", "fallback_application_name",
                              "dbname", nullptr};
        const char* values[] = {env && *env ? "" : kConnectTimeout, "UTF8", "quillora-odds",
                                url.c_str(), nullptr};
        conn_ = PQconnectdbParams(keys, values, 1);
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
            const std::string why = conn_ ? Trim(PQerrorMessage(conn_)) : "out of memory";
            PQfinish(conn_);
            conn_ = nullptr;
            throw DbError(shown_ + ": " + why);
        }
        try {
            Command(mode == DbMode::Write ? "BEGIN"
                                          : "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
            inTransaction_ = true;
            // Server messages at warning level and below are not ours to print.
            Command("SET LOCAL client_min_messages = error");
            CheckOrCreate(mode);
            if (mode == DbMode::Write) Prepare();
        } catch (...) {
            Close();
            throw;
        }
    }

    ~PostgresDb() override { Close(); }

    const std::string& Shown() const override { return shown_; }

    Added Add(const odds::RaceRecord& record, const Source& source) override {
        const std::string race = std::to_string(RaceId(db::RaceOf(record)));
        const db::SnapshotRow s = db::SnapshotOf(record);
        const std::string entered = std::to_string(s.entered);
        const std::string scratched = std::to_string(s.scratched);
        const std::string pos = std::to_string(source.record);
        const std::string file = db::NameText(source.file);
        const char* v[] = {
            race.c_str(),        s.oddsKind,
            s.announced.c_str(), s.created.c_str(),
            entered.c_str(),     scratched.c_str(),
            file.c_str(),        source.member.empty() ? nullptr : source.member.c_str(),
            pos.c_str(),         reinterpret_cast<const char*>(record.bytes)};
        const int lengths[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, int(odds::kRecordSize)};
        const int formats[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
        Result added(PQexecPrepared(conn_, "add_snapshot", 10, v, lengths, formats, 0));
        Expect(added, PGRES_TUPLES_OK, "storing a snapshot");
        if (PQntuples(added.get()) == 0) {
            Result found(PQexecPrepared(conn_, "find_snapshot", 4, v, nullptr, nullptr, 1));
            Expect(found, PGRES_TUPLES_OK, "looking up a snapshot");
            if (PQntuples(found.get()) != 1) Fail("looking up a snapshot", "it is gone");
            const bool same =
                PQgetlength(found.get(), 0, 0) == int(odds::kRecordSize) &&
                std::memcmp(PQgetvalue(found.get(), 0, 0), record.bytes, odds::kRecordSize) == 0;
            return same ? Added::Known : Added::Conflict;
        }
        const std::string snapshot = PQgetvalue(added.get(), 0, 0);
        db::CellRow cells[odds::kQuinellaPairs];
        for (int t = 0; t < 3; ++t) {
            const odds::OddsTable table = kTables[t];
            db::CellsOf(record, table, cells);
            std::string& out = copy_[t];
            for (int k = 0; k < CellCount(table); ++k) {
                const db::CellRow& c = cells[k];
                char line[96];
                const int n =
                    table == odds::OddsTable::Win
                        ? std::snprintf(line, sizeof line, "%s\t%d\t", snapshot.c_str(), c.a)
                        : std::snprintf(line, sizeof line, "%s\t%d\t%d\t", snapshot.c_str(), c.a,
                                        c.b);
                out.append(line, std::size_t(n));
                if (c.marker) {
                    out += "\\N\t";
                    out += c.marker;
                    out += '\n';
                } else {
                    out.append(
                        line, std::size_t(std::snprintf(line, sizeof line, "%.1f\t\\N\n", c.odds)));
                }
            }
        }
        if (copy_[0].size() + copy_[1].size() + copy_[2].size() > kCopyBatch) FlushCopies();
        return Added::New;
    }

    void Commit() override {
        FlushCopies();
        Command("COMMIT");
        inTransaction_ = false;
    }

    void ForEach(const SnapshotVisitor& visit, const DbReport& report) override {
        if (!PQsendQueryParams(conn_,
                               "SELECT snapshot_id, raw, file, member, record_no FROM snapshots "
                               "ORDER BY snapshot_id",
                               0, nullptr, nullptr, nullptr, nullptr, 1) ||
            !PQsetSingleRowMode(conn_))
            Fail("reading the snapshots", PQerrorMessage(conn_));
        odds::RaceRecord record;
        std::string failed;
        for (;;) {
            Result r(PQgetResult(conn_));
            if (!r.get()) break;
            if (r.status() == PGRES_TUPLES_OK) continue;
            if (r.status() != PGRES_SINGLE_TUPLE) {
                failed = PQresultErrorMessage(r.get());
                continue;
            }
            PGresult* row = r.get();
            std::uint64_t id = 0;
            for (int k = 0; k < 8; ++k)
                id = id << 8 | static_cast<unsigned char>(PQgetvalue(row, 0, 0)[k]);
            const int size = PQgetlength(row, 0, 1);
            if (size != int(odds::kRecordSize)) {
                report(Arg(L10n::tr("%1: snapshot %2: its record is %3 bytes, not %4; it is "
                                    "left out"),
                           {shown_, std::to_string(id), std::to_string(size),
                            std::to_string(odds::kRecordSize)}));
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
        if (r.status() != wanted)
            Fail(doing, r.get() ? PQresultErrorMessage(r.get()) : PQerrorMessage(conn_));
    }
    void Command(const std::string& sql, const std::string& doing = {}) {
        Result r(PQexec(conn_, sql.c_str()));
        Expect(r, PGRES_COMMAND_OK, doing.empty() ? sql : doing);
    }

    std::string Value(const char* sql, int row = 0, int column = 0) {
        Result r(PQexec(conn_, sql));
        Expect(r, PGRES_TUPLES_OK, "reading the tables");
        if (PQntuples(r.get()) <= row) return {};
        return PQgetvalue(r.get(), row, column);
    }

    // How many of our tables the database has, the version table first.
    int OurTables(bool& meta) {
        std::string list;
        for (const char* t : db::kSchemaTables)
            list += std::string(list.empty() ? "" : ",") + "'" + t + "'";
        meta = Value("SELECT to_regclass('quillora_meta') IS NOT NULL") == "t";
        return std::stoi(Value(
            ("SELECT count(*) FROM unnest(ARRAY[" + list + "]) t WHERE to_regclass(t) IS NOT NULL")
                .c_str()));
    }

    // Ours, of this version; or none of our tables, which a write run makes.
    // A database may hold other programs' tables beside ours.
    void CheckOrCreate(DbMode mode) {
        bool meta = false;
        int tables = OurTables(meta);
        if (tables == 0 && mode == DbMode::Write) {
            Value(("SELECT pg_advisory_xact_lock(" + std::to_string(kSchemaLock) + ")").c_str());
            tables = OurTables(meta);
            if (tables == 0) {
                for (const std::string& sql : db::SchemaStatements(db::Dialect::Postgres))
                    Command(sql, "making the tables");
                return;
            }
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

    void PrepareOne(const char* name, const char* sql) {
        Result r(PQprepare(conn_, name, sql, 0, nullptr));
        Expect(r, PGRES_COMMAND_OK, std::string("preparing ") + name);
    }

    void Prepare() {
        PrepareOne("add_race",
                   "INSERT INTO races (course, course_name, meeting, day, race, race_date) "
                   "VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT DO NOTHING RETURNING race_id");
        PrepareOne("find_race",
                   "SELECT race_id FROM races WHERE course = $1 AND meeting = $2 AND day = $3 "
                   "AND race = $4 AND race_date = $5");
        PrepareOne("add_snapshot",
                   "INSERT INTO snapshots (race_id, odds_kind, announced, created, entered, "
                   "scratched, file, member, record_no, raw) "
                   "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10) "
                   "ON CONFLICT DO NOTHING RETURNING snapshot_id");
        PrepareOne("find_snapshot",
                   "SELECT raw FROM snapshots WHERE race_id = $1 AND odds_kind = $2 AND "
                   "announced = $3 AND created = $4");
    }

    long long RaceId(const db::RaceRow& r) {
        const auto key = std::make_tuple(r.course, r.meeting, r.day, r.race, r.date);
        if (const auto it = races_.find(key); it != races_.end()) return it->second;
        const std::string course = std::to_string(r.course), meeting = std::to_string(r.meeting),
                          day = std::to_string(r.day), race = std::to_string(r.race);
        const char* v[] = {course.c_str(), r.courseName, meeting.c_str(),
                           day.c_str(),    race.c_str(), r.date.c_str()};
        Result added(PQexecPrepared(conn_, "add_race", 6, v, nullptr, nullptr, 0));
        Expect(added, PGRES_TUPLES_OK, "storing a race");
        long long id = 0;
        if (PQntuples(added.get()) == 1) {
            id = std::atoll(PQgetvalue(added.get(), 0, 0));
        } else {
            const char* k[] = {course.c_str(), meeting.c_str(), day.c_str(), race.c_str(),
                               r.date.c_str()};
            Result found(PQexecPrepared(conn_, "find_race", 5, k, nullptr, nullptr, 0));
            Expect(found, PGRES_TUPLES_OK, "looking up a race");
            if (PQntuples(found.get()) != 1) Fail("looking up a race", "it is gone");
            id = std::atoll(PQgetvalue(found.get(), 0, 0));
        }
        races_.emplace(key, id);
        return id;
    }

    void FlushCopies() {
        for (int t = 0; t < 3; ++t) {
            std::string& data = copy_[t];
            if (data.empty()) continue;
            const odds::OddsTable table = kTables[t];
            const std::string doing = std::string("storing the ") + TableKey(table) + " odds";
            Result start(PQexec(conn_, (std::string("COPY ") + TableKey(table) + " (snapshot_id, " +
                                        db::KeyColumns(table) + ", odds, marker) FROM STDIN")
                                           .c_str()));
            Expect(start, PGRES_COPY_IN, doing);
            if (PQputCopyData(conn_, data.data(), int(data.size())) != 1 ||
                PQputCopyEnd(conn_, nullptr) != 1)
                Fail(doing, PQerrorMessage(conn_));
            Result end(PQgetResult(conn_));
            Expect(end, PGRES_COMMAND_OK, doing);
            while (PGresult* more = PQgetResult(conn_)) PQclear(more);
            data.clear();
        }
    }

    std::string shown_;
    PGconn* conn_ = nullptr;
    bool inTransaction_ = false;
    std::string copy_[3];
    std::map<std::tuple<int, int, int, int, std::string>, long long> races_;
};

}  // namespace

std::unique_ptr<SnapshotDb> OpenPostgresDb(const std::string& url, DbMode mode) {
    return std::make_unique<PostgresDb>(url, mode);
}

}  // namespace qodds
