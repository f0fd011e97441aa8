/*
 * Reads snapshots and alerts from a SQLite file or a PostgreSQL server, and gives a descriptor
 * that becomes readable when there may be more. OpenFeed picks the class by the target. After a
 * wake on WakeFd, Drain clears what has come and tells whether it concerns the snapshots; After
 * and AlertsAfter then read on from an id. A wake carries no rows, so a needless one costs just a
 * query. Both classes start listening in their constructors, ahead of the first read, so a commit
 * after that read still leaves a wake.
 */
#include "cli/serve/feed.h"

#include <arpa/inet.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "cli/store/alerts.h"
#include "cli/store/database.h"

namespace qodds::serve {
namespace {

// Ends open so that each feed can add its own parameter, ?1 or $1. The readers take columns by
// number, 0 to 10, so a change of order here has to be made there too.
constexpr const char* kAlertsAfter =
    "SELECT after_snapshot, before_snapshot, kind, first, second, rules, odds_before, odds_now, "
    "change_pct, share_points, given_at FROM watch_alerts WHERE after_snapshot > ";

std::optional<odds::OddsTable> TableOfKey(std::string_view key) {
    for (odds::OddsTable t :
         {odds::OddsTable::Win, odds::OddsTable::BracketQuinella, odds::OddsTable::Quinella})
        if (key == TableKey(t)) return t;
    return std::nullopt;
}

constexpr const char* kAfter =
    "SELECT snapshot_id, raw, file, member, record_no FROM snapshots WHERE snapshot_id > ";

// The connection is opened without SQLite's own mutex, so one thread at a time may use it.
class SqliteFeed final : public SnapshotFeed {
public:
    SqliteFeed(const std::string& path, std::string shown) : shown_(std::move(shown)) {
        // Read only: the page changes nothing, and a reader's connection
        // sees each commit of a writer in another process at its next
        // statement.
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK)
            Fail("opening");
        // A wake comes as the writer commits, often before it has let go
        // of the file: SQLite's own wait sleeps 1 ms and more at each try,
        // which the event would wait out, so the tries here are 50 µs apart
        // (2 s in all, as before).
        sqlite3_busy_handler(
            db_,
            [](void*, int tries) {
                // tries counts from 0 for each lock met. Returning 0 gives up: the step then ends
                // with SQLITE_BUSY and After throws.
                if (tries >= 40000) return 0;
                ::usleep(50);
                return 1;
            },
            nullptr);
        if (sqlite3_prepare_v3(db_, (std::string(kAfter) + "?1 ORDER BY snapshot_id").c_str(), -1,
                               SQLITE_PREPARE_PERSISTENT, &after_, nullptr) != SQLITE_OK)
            Fail("reading the snapshots");
        // The folder, not the file: a write-ahead log or a journal comes
        // and goes beside it, and a rename puts a new file in its place.
        const std::size_t slash = path.rfind('/');
        // "data/odds.db" gives the folder "data" and the name "odds.db"; a bare "odds.db" gives
        // "." and the same name.
        const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
        name_ = slash == std::string::npos ? path : path.substr(slash + 1);
        // Non-blocking, because Drain reads until nothing is left and would otherwise hang on its
        // last read.
        inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (inotify_ < 0 || ::inotify_add_watch(inotify_, dir.c_str(),
                                                IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO |
                                                    IN_CREATE | IN_DELETE) < 0)
            throw DbError(shown_ + ": inotify: " + std::strerror(errno));
    }
    ~SqliteFeed() override {
        // Statements go before the connection: sqlite3_close refuses while one is open. alerts_
        // may still be null, which finalize takes as nothing to do.
        sqlite3_finalize(alerts_);
        sqlite3_finalize(after_);
        sqlite3_close(db_);
        if (inotify_ >= 0) ::close(inotify_);
    }

    std::vector<StoredRow> After(long long id) override {
        std::vector<StoredRow> rows;
        sqlite3_reset(after_);
        sqlite3_bind_int64(after_, 1, id);
        int rc;
        while ((rc = sqlite3_step(after_)) == SQLITE_ROW) {
            // The copy below takes kRecordSize bytes whatever the blob holds, so a blob of another
            // size, or a NULL with its 0 bytes, is passed over.
            if (sqlite3_column_bytes(after_, 1) != int(odds::kRecordSize)) continue;
            StoredRow row;
            row.id = sqlite3_column_int64(after_, 0);
            std::memcpy(row.record.bytes, sqlite3_column_blob(after_, 1), odds::kRecordSize);
            const auto text = [&](int column) {
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(after_, column));
                return t ? std::string(t) : std::string();
            };
            row.source = Source{text(2), text(3), sqlite3_column_int64(after_, 4)};
            rows.push_back(std::move(row));
        }
        // Done on the failing path too, so that a broken-off read doesn't stay open; rc still
        // holds the step's result for the test below.
        sqlite3_reset(after_);
        if (rc != SQLITE_DONE) Fail("reading the snapshots");
        return rows;
    }

    std::vector<StoredAlert> AlertsAfter(long long id) override {
        std::vector<StoredAlert> alerts;
        // Prepared once a watch has made its table.
        if (!alerts_ && sqlite3_prepare_v3(
                            db_, (std::string(kAlertsAfter) + "?1 ORDER BY after_snapshot").c_str(),
                            -1, SQLITE_PREPARE_PERSISTENT, &alerts_, nullptr) != SQLITE_OK) {
            // alerts_ stays null, so the next call tries to prepare it again.
            alerts_ = nullptr;
            return alerts;
        }
        sqlite3_reset(alerts_);
        sqlite3_bind_int64(alerts_, 1, id);
        int rc;
        while ((rc = sqlite3_step(alerts_)) == SQLITE_ROW) {
            const auto text = [&](int column) {
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(alerts_, column));
                return t ? std::string(t) : std::string();
            };
            const auto table = TableOfKey(text(2));
            if (!table) continue;
            StoredAlert a;
            a.after = sqlite3_column_int64(alerts_, 0);
            a.before = sqlite3_column_int64(alerts_, 1);
            a.kept.table = *table;
            a.kept.first = sqlite3_column_int(alerts_, 3);
            a.kept.second = sqlite3_column_int(alerts_, 4);
            a.rules = text(5);
            a.kept.oddsBefore = sqlite3_column_double(alerts_, 6);
            a.kept.oddsNow = sqlite3_column_double(alerts_, 7);
            a.kept.changePct = sqlite3_column_double(alerts_, 8);
            a.kept.sharePoints = sqlite3_column_double(alerts_, 9);
            a.givenAt = text(10);
            alerts.push_back(std::move(a));
        }
        sqlite3_reset(alerts_);
        if (rc != SQLITE_DONE) Fail("reading the alerts");
        return alerts;
    }

    int WakeFd() const override { return inotify_; }

    bool Drain() override {
        // The kernel gives whole events, each a header and a name of e->len bytes; the buffer is
        // aligned so that the header can be read in place.
        alignas(inotify_event) char buf[16 << 10];
        bool ours = false;
        for (;;) {
            const ssize_t n = ::read(inotify_, buf, sizeof buf);
            // With nothing left, read gives -1 and the loop ends; the descriptor isn't readable
            // again until a new event.
            if (n <= 0) break;
            for (const char* p = buf; p < buf + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                p += sizeof(inotify_event) + e->len;
                // Events were lost, and one may have been the database's, so this counts as ours;
                // it has no name and goes no further than the next line.
                if (e->mask & IN_Q_OVERFLOW) ours = true;
                if (!e->len) continue;
                // The name may be padded with zero bytes up to len; the view stops at the first.
                // For "odds.db" the names that count are that one, "odds.db-wal" and
                // "odds.db-journal".
                const std::string_view name(e->name);
                ours =
                    ours || name == name_ || name == name_ + "-wal" || name == name_ + "-journal";
            }
        }
        return ours;
    }

private:
    [[noreturn]] void Fail(const char* doing) {
        const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
        throw DbError(shown_ + ": " + doing + ": " + why);
    }
    std::string shown_;
    std::string name_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* after_ = nullptr;
    sqlite3_stmt* alerts_ = nullptr;
    int inotify_ = -1;
};

// Makes a libpq message fit on one line: "a\nb\n" becomes "a b". Null gives an empty string.
std::string Trim(const char* text) {
    std::string s = text ? text : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    for (char& c : s)
        if (c == '\n') c = ' ';
    return s;
}

class PostgresFeed final : public SnapshotFeed {
public:
    PostgresFeed(const std::string& url, std::string shown) : shown_(std::move(shown)) {
        const char* keys[] = {"client_encoding", "fallback_application_name", "dbname", nullptr};
        const char* values[] = {"UTF8", "quillora-odds serve", url.c_str(), nullptr};
        // The 1 has libpq expand the URL given as dbname. Later entries win, so the encoding and
        // the name set before it are defaults that the URL can override.
        conn_ = PQconnectdbParams(keys, values, 1);
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) Fail("connecting");
        PGresult* r = PQexec(conn_, (std::string("LISTEN ") + kSnapshotChannel).c_str());
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        if (!ok) Fail("listening for new snapshots");
    }
    ~PostgresFeed() override { PQfinish(conn_); }

    std::vector<StoredRow> After(long long id) override {
        const std::string after = std::to_string(id);
        const char* v[] = {after.c_str()};
        // The last 1 asks for binary results: raw comes as its bare bytes and the numbers in
        // network order. The id is sent as text, and the server takes its type from the
        // comparison.
        PGresult* r = PQexecParams(conn_, (std::string(kAfter) + "$1 ORDER BY snapshot_id").c_str(),
                                   1, nullptr, v, nullptr, nullptr, 1);
        if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            // The message belongs to the result, so it is copied before PQclear.
            const std::string why = Trim(PQresultErrorMessage(r));
            PQclear(r);
            throw DbError(shown_ + ": reading the snapshots: " + why);
        }
        std::vector<StoredRow> rows;
        for (int k = 0; k < PQntuples(r); ++k) {
            if (PQgetlength(r, k, 1) != int(odds::kRecordSize)) continue;
            StoredRow row;
            std::uint64_t n = 0;
            // Most significant byte first: bytes ending in 1, 2 give 1 * 256 + 2 = 258. This needs
            // snapshot_id to be an 8-byte column.
            for (int b = 0; b < 8; ++b)
                n = n << 8 | static_cast<unsigned char>(PQgetvalue(r, k, 0)[b]);
            row.id = (long long)n;
            std::memcpy(row.record.bytes, PQgetvalue(r, k, 1), odds::kRecordSize);
            const auto text = [&](int column) {
                return std::string(PQgetvalue(r, k, column),
                                   std::size_t(PQgetlength(r, k, column)));
            };
            std::uint32_t no;
            // record_no is read as a 4-byte integer, copied out first as the value may not be
            // aligned.
            std::memcpy(&no, PQgetvalue(r, k, 4), 4);
            row.source = Source{text(2), text(3), (long long)ntohl(no)};
            rows.push_back(std::move(row));
        }
        PQclear(r);
        return rows;
    }

    std::vector<StoredAlert> AlertsAfter(long long id) override {
        std::vector<StoredAlert> alerts;
        const std::string after = std::to_string(id);
        const char* v[] = {after.c_str()};
        // Only once a watch has made the table.
        if (!made_) {
            PGresult* made = PQexec(conn_, "SELECT to_regclass('watch_alerts') IS NOT NULL");
            // to_regclass gives NULL for a table that isn't there, where a SELECT from it would be
            // an error. Once "t" has come back, made_ stays set and the question isn't asked
            // again.
            made_ = PQresultStatus(made) == PGRES_TUPLES_OK && PQntuples(made) == 1 &&
                    std::string_view(PQgetvalue(made, 0, 0)) == "t";
            PQclear(made);
            if (!made_) return alerts;
        }
        // Text results here, by the last 0, hence atoll and atof; a NULL comes as an empty string
        // and so as 0.
        PGresult* r =
            PQexecParams(conn_, (std::string(kAlertsAfter) + "$1 ORDER BY after_snapshot").c_str(),
                         1, nullptr, v, nullptr, nullptr, 0);
        if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            const std::string why = Trim(PQresultErrorMessage(r));
            PQclear(r);
            throw DbError(shown_ + ": reading the alerts: " + why);
        }
        for (int k = 0; k < PQntuples(r); ++k) {
            const auto table = TableOfKey(PQgetvalue(r, k, 2));
            if (!table) continue;
            StoredAlert a;
            a.after = std::atoll(PQgetvalue(r, k, 0));
            a.before = std::atoll(PQgetvalue(r, k, 1));
            a.kept.table = *table;
            a.kept.first = std::atoi(PQgetvalue(r, k, 3));
            a.kept.second = std::atoi(PQgetvalue(r, k, 4));
            a.rules = PQgetvalue(r, k, 5);
            a.kept.oddsBefore = std::atof(PQgetvalue(r, k, 6));
            a.kept.oddsNow = std::atof(PQgetvalue(r, k, 7));
            a.kept.changePct = std::atof(PQgetvalue(r, k, 8));
            a.kept.sharePoints = std::atof(PQgetvalue(r, k, 9));
            a.givenAt = PQgetvalue(r, k, 10);
            alerts.push_back(std::move(a));
        }
        PQclear(r);
        return alerts;
    }

    int WakeFd() const override { return PQsocket(conn_); }

    bool Drain() override {
        // Returns 0 when the connection has failed, so a lost server shows here as a DbError.
        if (!PQconsumeInput(conn_)) Fail("listening for new snapshots");
        bool any = false;
        // libpq hands each notification over to the caller to free. One channel is listened to, so
        // each one counts, and its payload isn't looked at.
        while (PGnotify* n = PQnotifies(conn_)) {
            any = true;
            PQfreemem(n);
        }
        return any;
    }

private:
    [[noreturn]] void Fail(const char* doing) {
        throw DbError(shown_ + ": " + doing + ": " +
                      Trim(conn_ ? PQerrorMessage(conn_) : "out of memory"));
    }
    std::string shown_;
    PGconn* conn_ = nullptr;
    bool made_ = false;  // watch_alerts is there
};

}  // namespace

std::unique_ptr<SnapshotFeed> OpenFeed(const std::string& target) {
    // The store's own opening refuses a database of another program or of
    // a newer schema, and names it as every message does.
    const std::unique_ptr<SnapshotDb> db = OpenSnapshotDb(target, DbMode::Read);
    // db was opened for its checks and its shown name; it is let go on return, and the feed has a
    // connection of its own.
    if (IsPostgresTarget(target)) return std::make_unique<PostgresFeed>(target, db->Shown());
    return std::make_unique<SqliteFeed>(target, db->Shown());
}

}  // namespace qodds::serve
