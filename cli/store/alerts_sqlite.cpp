// The watch's tables in an SQLite file, through a connection of its own
// beside the one that stores the snapshots: each file's alerts are decided
// in a write transaction taken at once (BEGIN IMMEDIATE), after its
// snapshots were stored, so that a watch killed between the two decides
// them when it is started again.
#include <cstring>
#include <vector>

#include "cli/intake/input.h"
#include "cli/store/alerts.h"
#include "cli/store/alerts_schema.h"
#include "cli/store/sqlite_util.h"

namespace qodds {
namespace {

// A watch waits for another writer as long as a store of a season takes.
constexpr int kBusyMs = 600000;

class SqliteWatchStore final : public WatchStore, private sqlite::Session {
public:
    explicit SqliteWatchStore(const std::string& path) : Session(path, DisplayName(path), kBusyMs) {
        // A throw here leaves the statements finalised before the session
        // rolls back and closes.
        Exec("PRAGMA foreign_keys = ON");
        // The connection lives as long as the watch: a page cache the size
        // of SQLite's default would grow with the day's database for the
        // first hours. A race's snapshots are read by index.
        Exec("PRAGMA cache_size = -256");
        Begin();
        if (!HasTable("watch_meta"))
            for (const std::string& sql : db::WatchSchemaStatements(db::Dialect::Sqlite))
                Exec(sql.c_str());
        else
            db::CheckWatchSchemaVersion(shown_, SchemaVersion("watch_meta"));
        Commit();
        Prepare();
    }

    void Begin() override {
        Exec("BEGIN IMMEDIATE");
        inTransaction_ = true;
    }
    void Commit() override {
        Exec("COMMIT");
        inTransaction_ = false;
    }
    void Rollback() override {
        if (inTransaction_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        inTransaction_ = false;
    }

    std::optional<long long> SeenUntil(const std::string& folder) override {
        sqlite3_stmt* s = seen_.get();
        sqlite3_bind_text(s, 1, folder.c_str(), int(folder.size()), SQLITE_STATIC);
        const int rc = sqlite3_step(s);
        std::optional<long long> v;
        if (rc == SQLITE_ROW) v = sqlite3_column_int64(s, 0);
        sqlite3_reset(s);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) Fail("reading how far the folder was taken");
        return v;
    }

    void SetSeenUntil(const std::string& folder, long long ns) override {
        sqlite3_stmt* s = setSeen_.get();
        sqlite3_bind_text(s, 1, folder.c_str(), int(folder.size()), SQLITE_STATIC);
        sqlite3_bind_int64(s, 2, ns);
        Step(s, "keeping how far the folder was taken");
    }

    std::optional<StoredSnapshot> Find(const odds::RaceRecord& record) override {
        const db::RaceRow r = db::RaceOf(KeyOf(record));
        sqlite3_stmt* q = snapshots_.get();
        sqlite::BindRaceKey(q, r);
        std::vector<db::StoredRow> rows;
        int rc;
        while ((rc = sqlite3_step(q)) == SQLITE_ROW) {
            if (sqlite3_column_bytes(q, 1) != int(odds::kRecordSize)) continue;
            db::StoredRow row{sqlite3_column_int64(q, 0), {}};
            std::memcpy(row.raw.bytes, sqlite3_column_blob(q, 1), odds::kRecordSize);
            rows.push_back(row);
        }
        sqlite3_reset(q);
        if (rc != SQLITE_DONE) Fail("reading the race's snapshots");
        return db::FindAmong(rows, record);
    }

    bool Claim(const StoredSnapshot& at, const Alert& a, const std::string& givenAt) override {
        sqlite3_stmt* s = claim_.get();
        const std::string rules = db::RulesText(a);
        int p = 1;
        sqlite3_bind_int64(s, p++, at.id);
        sqlite3_bind_int64(s, p++, at.beforeId);
        sqlite3_bind_text(s, p++, TableKey(a.table), -1, SQLITE_STATIC);
        sqlite3_bind_int(s, p++, a.first);
        sqlite3_bind_int(s, p++, a.second);
        sqlite3_bind_text(s, p++, rules.c_str(), int(rules.size()), SQLITE_STATIC);
        sqlite3_bind_double(s, p++, a.oddsBefore);
        sqlite3_bind_double(s, p++, a.oddsNow);
        sqlite3_bind_double(s, p++, a.changePct);
        sqlite3_bind_double(s, p++, a.sharePoints);
        sqlite3_bind_text(s, p++, givenAt.c_str(), int(givenAt.size()), SQLITE_STATIC);
        Step(s, "keeping an alert");
        return sqlite3_changes(db_) == 1;
    }

    void Announce(const std::string&) override {}

private:
    using Session::Prepare;
    void Step(sqlite3_stmt* s, const char* doing) {
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        if (rc != SQLITE_DONE) Fail(doing);
    }
    sqlite3_stmt* Persistent(const char* sql) { return Prepare(sql, SQLITE_PREPARE_PERSISTENT); }
    void Prepare() {
        seen_.Reset(Persistent("SELECT seen_until FROM watch_seen WHERE folder = ?"));
        setSeen_.Reset(Persistent(
            "INSERT INTO watch_seen (folder, seen_until) VALUES (?1, ?2) ON CONFLICT (folder) DO "
            "UPDATE SET seen_until = max(seen_until, excluded.seen_until)"));
        snapshots_.Reset(Persistent(
            "SELECT s.snapshot_id, s.raw FROM races r JOIN snapshots s ON s.race_id = r.race_id "
            "WHERE r.course = ? AND r.meeting = ? AND r.day = ? AND r.race = ? AND r.race_date = "
            "?"));
        claim_.Reset(Persistent(
            "INSERT OR IGNORE INTO watch_alerts (after_snapshot, before_snapshot, kind, first, "
            "second, rules, odds_before, odds_now, change_pct, share_points, given_at) VALUES (?, "
            "?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    }

    sqlite::Statement seen_;
    sqlite::Statement setSeen_;
    sqlite::Statement snapshots_;
    sqlite::Statement claim_;
};

}  // namespace

std::unique_ptr<WatchStore> OpenSqliteWatchStore(const std::string& path) {
    return std::make_unique<SqliteWatchStore>(path);
}

}  // namespace qodds
