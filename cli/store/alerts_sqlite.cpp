// The watch's tables in an SQLite file, on the snapshot store's own
// connection, kept from one file to the next: a file's snapshots, its alerts
// claimed and its folder's mark go in one write transaction taken at once
// (BEGIN IMMEDIATE), so that they are kept together or not at all, and a
// watch killed amid them stores and decides the file again when it is
// started again.
#include <cstring>
#include <vector>

#include "cli/intake/input.h"
#include "cli/store/alerts.h"
#include "cli/store/alerts_schema.h"
#include "cli/store/sqlite_util.h"

namespace qodds {
namespace {

using sqlite::Statement;

// A stored time or date in the order of its number: "-" begins only the
// text of a field below 0, which sorts before every other but not in the
// order of the numbers among themselves.
bool InOrder(const unsigned char* text) { return text && *text != '-'; }

class SqliteWatchStore final : public WatchStore {
public:
    SqliteWatchStore(const std::string& path, const DbSettings& settings)
        : db_(sqlite::OpenKeptDb(path)), settings_(settings) {
        // Made or checked once at the start, before any folder is followed,
        // waiting for another writer without a word, as long as it writes.
        Begin(DbSettings{});
        Commit();
    }
    ~SqliteWatchStore() override { Drop(); }

    SnapshotDb* Snapshots() override { return db_.get(); }

    void Begin() override { Begin(settings_); }
    void Begin(const DbSettings& settings) {
        if (db_->Begin(settings)) {
            // A new connection: the first, one after a failure, or one to a
            // file put in the place of the one the watch had.
            Drop();
            Setup();
        }
    }
    void Commit() override { db_->Commit(); }
    void Rollback() override { db_->Rollback(); }

    std::optional<long long> SeenUntil(const std::string& folder) override {
        // Read outside a transaction; after a Begin that failed, in one.
        if (!on_ || db_->Connection() != on_) {
            Begin();
            const std::optional<long long> v = ReadSeen(folder);
            Commit();
            return v;
        }
        return ReadSeen(folder);
    }
    std::optional<long long> ReadSeen(const std::string& folder) {
        sqlite3_stmt* s = seen_.get();
        sqlite3_bind_text(s, 1, folder.c_str(), int(folder.size()), SQLITE_STATIC);
        const int rc = sqlite3_step(s);
        std::optional<long long> v;
        if (rc == SQLITE_ROW) v = sqlite3_column_int64(s, 0);
        sqlite3_reset(s);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            db_->Fail("reading how far the folder was taken");
        return v;
    }

    void SetSeenUntil(const std::string& folder, long long ns) override {
        sqlite3_stmt* s = setSeen_.get();
        sqlite3_bind_text(s, 1, folder.c_str(), int(folder.size()), SQLITE_STATIC);
        sqlite3_bind_int64(s, 2, ns);
        Step(s, "keeping how far the folder was taken");
    }

    std::optional<StoredSnapshot> Find(const odds::RaceRecord& record) override {
        const RaceKey key = KeyOf(record);
        const db::RaceRow r = db::RaceOf(key);
        const db::SnapshotRow row = db::SnapshotOf(ReadRaceFields(record, key, std::string()));
        sqlite3_stmt* q = self_.get();
        sqlite::BindRaceKey(q, r);
        sqlite3_bind_text(q, 6, row.oddsKind, -1, SQLITE_STATIC);
        sqlite3_bind_text(q, 7, row.announced.c_str(), int(row.announced.size()), SQLITE_STATIC);
        sqlite3_bind_text(q, 8, row.created.c_str(), int(row.created.size()), SQLITE_STATIC);
        int rc = sqlite3_step(q);
        StoredSnapshot s;
        long long race = 0;
        const bool found = rc == SQLITE_ROW && Same(q, 1, record);
        if (found) {
            s.id = sqlite3_column_int64(q, 0);
            race = sqlite3_column_int64(q, 2);
        }
        sqlite3_reset(q);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) db_->Fail("reading the race's snapshots");
        if (!found) return std::nullopt;

        // The newest before it, read by the index of the race's snapshots
        // (race, kind, announced, created): the forecast odds come before the
        // advance odds, and announced only orders the advance odds. Where a
        // time or date below 0 makes the text's order not the number's, every
        // snapshot of the race is read instead.
        const bool forecast = *record.at(odds::field::kOddsKind) == '0';
        if (!InOrder(reinterpret_cast<const unsigned char*>(row.created.c_str())) ||
            (!forecast && !InOrder(reinterpret_cast<const unsigned char*>(row.announced.c_str()))))
            return All(record);
        for (sqlite3_stmt* b : {forecast ? nullptr : advanceBefore_.get(), forecastBefore_.get()}) {
            if (!b) continue;
            int p = 1;
            sqlite3_bind_int64(b, p++, race);
            if (b != forecastBefore_.get() || forecast) {
                if (!forecast)
                    sqlite3_bind_text(b, p++, row.announced.c_str(), int(row.announced.size()),
                                      SQLITE_STATIC);
                sqlite3_bind_text(b, p++, row.created.c_str(), int(row.created.size()),
                                  SQLITE_STATIC);
                sqlite3_bind_int64(b, p++, s.id);
            } else {
                // Every forecast comes before an advance snapshot.
                sqlite3_bind_null(b, p++);
                sqlite3_bind_null(b, p++);
            }
            rc = sqlite3_step(b);
            bool trusted = true;
            if (rc == SQLITE_ROW) {
                trusted =
                    sqlite3_column_bytes(b, 1) == int(odds::kRecordSize) &&
                    InOrder(sqlite3_column_text(b, 2)) &&
                    (forecast || b == forecastBefore_.get() || InOrder(sqlite3_column_text(b, 3)));
                if (trusted) {
                    s.beforeId = sqlite3_column_int64(b, 0);
                    std::memcpy(s.before.bytes, sqlite3_column_blob(b, 1), odds::kRecordSize);
                    trusted = SnapshotBefore(s.before, s.beforeId, record, s.id);
                }
            }
            sqlite3_reset(b);
            if (rc != SQLITE_ROW && rc != SQLITE_DONE) db_->Fail("reading the race's snapshots");
            if (!trusted) return All(record);
            if (rc == SQLITE_ROW) return s;
        }
        return s;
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
        return sqlite3_changes(db_->Connection()) == 1;
    }

    void Announce(const std::string&) override {}

private:
    static bool Same(sqlite3_stmt* q, int column, const odds::RaceRecord& record) {
        return sqlite3_column_bytes(q, column) == int(odds::kRecordSize) &&
               std::memcmp(sqlite3_column_blob(q, column), record.bytes, odds::kRecordSize) == 0;
    }

    // Every snapshot of the race, the one before found among them in the
    // order of their bytes.
    std::optional<StoredSnapshot> All(const odds::RaceRecord& record) {
        sqlite3_stmt* q = snapshots_.get();
        const db::RaceRow race = db::RaceOf(KeyOf(record));
        sqlite::BindRaceKey(q, race);
        std::vector<db::StoredRow> rows;
        int rc;
        while ((rc = sqlite3_step(q)) == SQLITE_ROW) {
            if (sqlite3_column_bytes(q, 1) != int(odds::kRecordSize)) continue;
            db::StoredRow row{sqlite3_column_int64(q, 0), {}};
            std::memcpy(row.raw.bytes, sqlite3_column_blob(q, 1), odds::kRecordSize);
            rows.push_back(row);
        }
        sqlite3_reset(q);
        if (rc != SQLITE_DONE) db_->Fail("reading the race's snapshots");
        return db::FindAmong(rows, record);
    }

    void Step(sqlite3_stmt* s, const char* doing) {
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        if (rc != SQLITE_DONE) db_->Fail(doing);
    }
    void Exec(const char* sql) {
        if (sqlite3_exec(db_->Connection(), sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            db_->Fail(sql);
    }
    sqlite3_stmt* Prepare(const char* sql, unsigned flags = SQLITE_PREPARE_PERSISTENT) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v3(db_->Connection(), sql, -1, flags, &s, nullptr) != SQLITE_OK) {
            sqlite3_finalize(s);
            db_->Fail(std::string("preparing ") + sql);
        }
        return s;
    }
    bool HasTable(const char* table) {
        Statement q;
        q.Reset(Prepare(("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = '" +
                         std::string(table) + "'")
                            .c_str(),
                        0));
        return sqlite3_step(q.get()) == SQLITE_ROW && sqlite3_column_int(q.get(), 0) == 1;
    }
    std::string SchemaVersion(const char* meta) {
        Statement q;
        q.Reset(Prepare(
            ("SELECT value FROM " + std::string(meta) + " WHERE name = 'schema_version'").c_str(),
            0));
        return sqlite3_step(q.get()) == SQLITE_ROW ? sqlite::Text(q.get(), 0) : std::string();
    }

    // Within the transaction the new connection began.
    void Setup() {
        on_ = db_->Connection();
        Exec("PRAGMA foreign_keys = ON");
        // The connection lives as long as the watch: a page cache the size
        // of SQLite's default would be filled by the day's database and kept
        // all day. What a file touches is few pages beside the tree's top.
        Exec("PRAGMA cache_size = -256");
        if (!HasTable("watch_meta"))
            for (const std::string& sql : db::WatchSchemaStatements(db::Dialect::Sqlite))
                Exec(sql.c_str());
        else
            db::CheckWatchSchemaVersion(db_->Shown(), SchemaVersion("watch_meta"));
        seen_.Reset(Prepare("SELECT seen_until FROM watch_seen WHERE folder = ?"));
        setSeen_.Reset(Prepare(
            "INSERT INTO watch_seen (folder, seen_until) VALUES (?1, ?2) ON CONFLICT (folder) DO "
            "UPDATE SET seen_until = max(seen_until, excluded.seen_until)"));
        self_.Reset(Prepare(
            "SELECT s.snapshot_id, s.raw, s.race_id FROM races r JOIN snapshots s ON s.race_id = "
            "r.race_id WHERE r.course = ?1 AND r.meeting = ?2 AND r.day = ?3 AND r.race = ?4 AND "
            "r.race_date = ?5 AND s.odds_kind = ?6 AND s.announced = ?7 AND s.created = ?8"));
        advanceBefore_.Reset(Prepare(
            "SELECT snapshot_id, raw, created, announced FROM snapshots WHERE race_id = ?1 AND "
            "odds_kind = 'advance' AND (announced, created, snapshot_id) < (?2, ?3, ?4) ORDER BY "
            "announced DESC, created DESC, snapshot_id DESC LIMIT 1"));
        // Bound with NULLs: the newest forecast of all. The forecasts are
        // ordered by the index alone, and the one chosen read.
        forecastBefore_.Reset(Prepare(
            "SELECT snapshot_id, raw, created FROM snapshots WHERE snapshot_id = (SELECT "
            "snapshot_id FROM snapshots WHERE race_id = ?1 AND odds_kind = 'forecast' AND (?2 IS "
            "NULL OR (created, snapshot_id) < (?2, ?3)) ORDER BY created DESC, snapshot_id DESC "
            "LIMIT 1)"));
        snapshots_.Reset(Prepare(
            "SELECT s.snapshot_id, s.raw FROM races r JOIN snapshots s ON s.race_id = r.race_id "
            "WHERE r.course = ? AND r.meeting = ? AND r.day = ? AND r.race = ? AND r.race_date = "
            "?"));
        claim_.Reset(Prepare(
            "INSERT OR IGNORE INTO watch_alerts (after_snapshot, before_snapshot, kind, first, "
            "second, rules, odds_before, odds_now, change_pct, share_points, given_at) VALUES (?, "
            "?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    }
    // The statements go before the connection they were made on.
    void Drop() {
        on_ = nullptr;
        for (Statement* s :
             {&seen_, &setSeen_, &self_, &advanceBefore_, &forecastBefore_, &snapshots_, &claim_})
            s->Reset(nullptr);
    }

    std::unique_ptr<sqlite::KeptDb> db_;
    DbSettings settings_;
    sqlite3* on_ = nullptr;  // the connection the statements were made on
    Statement seen_, setSeen_, self_, advanceBefore_, forecastBefore_, snapshots_, claim_;
};

}  // namespace

std::unique_ptr<WatchStore> OpenSqliteWatchStore(const std::string& path,
                                                 const DbSettings& settings) {
    return std::make_unique<SqliteWatchStore>(path, settings);
}

}  // namespace qodds
