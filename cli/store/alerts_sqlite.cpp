// The watch's tables in an SQLite file, through a connection of its own
// beside the one that stores the snapshots: each file's alerts are decided
// in a write transaction taken at once (BEGIN IMMEDIATE), after its
// snapshots were stored, so that a watch killed between the two decides
// them when it is started again.
#include <sqlite3.h>

#include <cstring>
#include <vector>

#include "cli/intake/input.h"
#include "cli/store/alerts.h"
#include "cli/store/alerts_schema.h"

namespace qodds {
namespace {

// A watch waits for another writer as long as a store of a season takes.
constexpr int kBusyMs = 600000;

class SqliteWatchStore final : public WatchStore {
public:
    explicit SqliteWatchStore(const std::string& path) : shown_(DisplayName(path)) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            db_ = nullptr;
            throw DbError(shown_ + ": " + why);
        }
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, kBusyMs);
        try {
            Exec("PRAGMA foreign_keys = ON");
            // The connection lives as long as the watch: a page cache the
            // size of SQLite's default would grow with the day's database
            // for the first hours. A race's snapshots are read by index.
            Exec("PRAGMA cache_size = -256");
            Begin();
            MakeOrCheck();
            Commit();
            Prepare();
        } catch (...) {
            Close();
            throw;
        }
    }
    ~SqliteWatchStore() override { Close(); }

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
        sqlite3_stmt* s = seen_;
        sqlite3_bind_text(s, 1, folder.c_str(), int(folder.size()), SQLITE_STATIC);
        const int rc = sqlite3_step(s);
        std::optional<long long> v;
        if (rc == SQLITE_ROW) v = sqlite3_column_int64(s, 0);
        sqlite3_reset(s);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) Fail("reading how far the folder was taken");
        return v;
    }

    void SetSeenUntil(const std::string& folder, long long ns) override {
        sqlite3_stmt* s = setSeen_;
        sqlite3_bind_text(s, 1, folder.c_str(), int(folder.size()), SQLITE_STATIC);
        sqlite3_bind_int64(s, 2, ns);
        Step(s, "keeping how far the folder was taken");
    }

    std::optional<StoredSnapshot> Find(const odds::RaceRecord& record) override {
        const db::RaceRow r = db::RaceOf(KeyOf(record));
        sqlite3_stmt* q = snapshots_;
        sqlite3_bind_int(q, 1, r.course);
        sqlite3_bind_int(q, 2, r.meeting);
        sqlite3_bind_int(q, 3, r.day);
        sqlite3_bind_int(q, 4, r.race);
        sqlite3_bind_text(q, 5, r.date.c_str(), int(r.date.size()), SQLITE_STATIC);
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
        sqlite3_stmt* s = claim_;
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
    void Close() {
        if (!db_) return;
        Rollback();
        for (sqlite3_stmt* s : {seen_, setSeen_, snapshots_, claim_}) sqlite3_finalize(s);
        sqlite3_close(db_);
        db_ = nullptr;
    }
    [[noreturn]] void Fail(const std::string& doing) {
        throw DbError(shown_ + ": " + doing + ": " + sqlite3_errmsg(db_));
    }
    void Exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(sql);
    }
    void Step(sqlite3_stmt* s, const char* doing) {
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        if (rc != SQLITE_DONE) Fail(doing);
    }
    sqlite3_stmt* Prepare(const char* sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
            Fail(std::string("preparing ") + sql);
        return s;
    }

    // The watch's tables of this version, made where there are none.
    void MakeOrCheck() {
        sqlite3_stmt* q = Prepare(
            "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'watch_meta'");
        const bool has = sqlite3_step(q) == SQLITE_ROW && sqlite3_column_int(q, 0) == 1;
        sqlite3_finalize(q);
        if (!has) {
            for (const std::string& sql : db::WatchSchemaStatements(db::Dialect::Sqlite))
                Exec(sql.c_str());
            return;
        }
        q = Prepare("SELECT value FROM watch_meta WHERE name = 'schema_version'");
        std::string v;
        if (sqlite3_step(q) == SQLITE_ROW)
            if (const auto* t = sqlite3_column_text(q, 0)) v = reinterpret_cast<const char*>(t);
        sqlite3_finalize(q);
        db::CheckWatchSchemaVersion(shown_, v);
    }

    void Prepare() {
        seen_ = Prepare("SELECT seen_until FROM watch_seen WHERE folder = ?");
        setSeen_ = Prepare(
            "INSERT INTO watch_seen (folder, seen_until) VALUES (?1, ?2) ON CONFLICT (folder) DO "
            "UPDATE SET seen_until = max(seen_until, excluded.seen_until)");
        snapshots_ = Prepare(
            "SELECT s.snapshot_id, s.raw FROM races r JOIN snapshots s ON s.race_id = r.race_id "
            "WHERE r.course = ? AND r.meeting = ? AND r.day = ? AND r.race = ? AND r.race_date = "
            "?");
        claim_ = Prepare(
            "INSERT OR IGNORE INTO watch_alerts (after_snapshot, before_snapshot, kind, first, "
            "second, rules, odds_before, odds_now, change_pct, share_points, given_at) VALUES (?, "
            "?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    }

    std::string shown_;
    sqlite3* db_ = nullptr;
    bool inTransaction_ = false;
    sqlite3_stmt* seen_ = nullptr;
    sqlite3_stmt* setSeen_ = nullptr;
    sqlite3_stmt* snapshots_ = nullptr;
    sqlite3_stmt* claim_ = nullptr;
};

}  // namespace

std::unique_ptr<WatchStore> OpenSqliteWatchStore(const std::string& path) {
    return std::make_unique<SqliteWatchStore>(path);
}

}  // namespace qodds
