// The snapshot database on a PostgreSQL server, through libpq: one
// transaction a run, which the server rolls back by itself when the run is
// killed. Records are taken in batches: one question tells which of a
// batch's races and snapshots are stored, and only the new rows go in, by
// COPY, with identity values drawn for them alone.
//
// Every round trip waits for the server a bounded time (a server that has
// stopped answering ends the run), so the connection is used without
// blocking and each wait is a poll() of its socket.
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "cli/intake/input.h"
#include "cli/l10n/l10n.h"
#include "cli/store/postgres_db.h"

namespace qodds {
namespace pg {
namespace {
using Clock = std::chrono::steady_clock;

// A server that sends nothing for three times kConnectTimeout during a
// request is taken for lost.
constexpr int kAnswerFactor = 3;
// Held by the run that writes, from before it looks at the tables to its
// end: one run at a time makes the tables, and stores, so that runs never
// wait for each other's rows in an order that deadlocks, and the rows a run
// found missing are still missing when it adds them.
constexpr long long kWriteLock = db::kSqliteApplicationId;
// How often a waiting run asks for the lock again.
constexpr int kLockPollMs = 100;

}  // namespace

PostgresDb::PostgresDb(const std::string& target, DbMode mode, const DbSettings& settings)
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

void PostgresDb::Add(const odds::RaceRecord& record, const Source& source) {
    Pending& p = batch_.emplace_back();
    p.record = record;
    p.source = source;
    p.source.file = NameText(source.file);
    const RaceKey key = KeyOf(record);
    p.race = db::RaceOf(key);
    p.snapshot = db::SnapshotOf(ReadRaceFields(record, key, std::string()));
    if (batch_.size() >= kBatch) FlushBatch();
}

void PostgresDb::Commit() {
    FlushBatch();
    Command("COMMIT");
    inTransaction_ = false;
}

void PostgresDb::ForEach(const RaceSelection& selection, const SnapshotVisitor& visit,
                         const DbReport& report) {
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

void PostgresDb::Connect(const std::string& target) {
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
    // Keepalives find a lost server over TCP while the run waits for it.
    conn_ = pg::Connect(target, shown_, "quillora-odds", true);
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

void PostgresDb::Close() {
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

void PostgresDb::Fail(const std::string& doing, const char* why) {
    throw DbError(shown_ + ": " + doing + ": " + Trim(why));
}

void PostgresDb::Expect(const Result& r, ExecStatusType wanted, const std::string& doing) {
    if (r.status() != wanted)
        Fail(doing, r.get() ? PQresultErrorMessage(r.get()) : PQerrorMessage(conn_));
}

void PostgresDb::Wait(short events) {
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

void PostgresDb::Flush() {
    for (;;) {
        const int r = PQflush(conn_);
        if (r == 0) return;
        if (r < 0) Fail("sending to the server", PQerrorMessage(conn_));
        Wait(POLLIN | POLLOUT);
        if (!PQconsumeInput(conn_)) Fail("reading from the server", PQerrorMessage(conn_));
    }
}

PGresult* PostgresDb::Next() {
    Flush();
    while (PQisBusy(conn_)) {
        Wait(POLLIN);
        if (!PQconsumeInput(conn_)) Fail("reading from the server", PQerrorMessage(conn_));
    }
    return PQgetResult(conn_);
}

Result PostgresDb::Answer(int sent, const std::string& doing) {
    if (!sent) Fail(doing, PQerrorMessage(conn_));
    Result first(Next());
    if (first.status() == PGRES_COPY_IN) return first;
    while (PGresult* more = Next()) PQclear(more);
    return first;
}

Result PostgresDb::Query(const std::string& sql, const std::string& doing, int n,
                         const char* const* values, int format) {
    return Answer(
        PQsendQueryParams(conn_, sql.c_str(), n, nullptr, values, nullptr, nullptr, format), doing);
}

Result PostgresDb::Rows(const std::string& sql, const std::string& doing, int n,
                        const char* const* values, int format) {
    Result r = Query(sql, doing, n, values, format);
    Expect(r, PGRES_TUPLES_OK, doing);
    return r;
}

void PostgresDb::Command(const std::string& sql, const std::string& doing) {
    const Result r = Query(sql, doing.empty() ? sql : doing);
    Expect(r, PGRES_COMMAND_OK, doing.empty() ? sql : doing);
}

std::string PostgresDb::Value(const std::string& sql, const std::string& doing) {
    const Result r = Rows(sql, doing);
    if (PQntuples(r.get()) == 0) return {};
    return PQgetvalue(r.get(), 0, 0);
}

void PostgresDb::Lock() {
    const std::string ask = "SELECT pg_try_advisory_xact_lock(" + std::to_string(kWriteLock) + ")";
    const Clock::time_point start = Clock::now();
    for (bool told = false;; told = true) {
        if (Value(ask, "taking the write lock") == "t") return;
        const double waited = std::chrono::duration<double>(Clock::now() - start).count();
        if (settings_.waitSeconds && waited >= *settings_.waitSeconds)
            throw DbError(Arg(L10n::tr("%1: another program kept storing into it; gave up "
                                       "waiting after %2 s (see --wait)"),
                              {shown_, std::to_string(int(waited + 0.5))}));
        if (!told && settings_.notice)
            settings_.notice(
                Arg(L10n::tr("%1: waiting for another program that is storing into it"), {shown_}));
        std::this_thread::sleep_for(std::chrono::milliseconds(kLockPollMs));
    }
}

int PostgresDb::OurTables(bool& meta) {
    std::vector<std::string> names(std::begin(db::kSchemaTables), std::end(db::kSchemaTables));
    const std::string list = ArrayOf(names);
    const char* v[] = {list.c_str()};
    const Result r = Rows(
        "SELECT count(*), count(*) FILTER (WHERE relname = 'quillora_meta') FROM pg_class "
        "WHERE relname = ANY ($1::text[]) AND relkind IN ('r', 'p') AND "
        "pg_table_is_visible(oid)",
        "reading the tables", 1, v);
    meta = std::atoi(PQgetvalue(r.get(), 0, 1)) > 0;
    return std::atoi(PQgetvalue(r.get(), 0, 0));
}

void PostgresDb::CheckOrCreate(DbMode mode) {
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
    const std::string v = Value("SELECT value FROM quillora_meta WHERE name = 'schema_version'");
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

}  // namespace pg

std::unique_ptr<SnapshotDb> OpenPostgresDb(const std::string& target, DbMode mode,
                                           const DbSettings& settings) {
    return std::make_unique<pg::PostgresDb>(target, mode, settings);
}

}  // namespace qodds
