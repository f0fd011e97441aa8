// The snapshot database in an SQLite file: one write transaction a run, taken
// at once (BEGIN IMMEDIATE) so that a second writer waits or is told, and the
// rollback journal that puts the file back as it was when a run is killed.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <tuple>

#include "cli/intake/input.h"
#include "cli/l10n/l10n.h"
#include "cli/store/database.h"
#include "cli/store/schema.h"

namespace qodds {
namespace {

// How long a run waits for another program that holds the file's lock.
constexpr int kBusyMs = 10000;

class Statement {
public:
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(s_); }

    void Reset(sqlite3_stmt* s) {
        sqlite3_finalize(s_);
        s_ = s;
    }
    sqlite3_stmt* get() const { return s_; }

private:
    sqlite3_stmt* s_ = nullptr;
};

class SqliteDb final : public SnapshotDb {
public:
    SqliteDb(const std::string& path, DbMode mode) : path_(path), shown_(DisplayName(path)) {
        struct stat st {};
        const bool existed = ::stat(path.c_str(), &st) == 0;
        if (mode == DbMode::Read && !existed) throw DbError(shown_ + ": " + std::strerror(errno));
        // One thread uses the connection: no locking of SQLite's own.
        const int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_READWRITE |
                          (mode == DbMode::Write ? SQLITE_OPEN_CREATE : 0);
        // A run that reads opens for writing all the same, so that the journal
        // of a run that was killed is rolled back; it writes nothing itself.
        if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            db_ = nullptr;
            throw DbError(shown_ + ": " + why);
        }
        createdFile_ = !existed && mode == DbMode::Write;
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, kBusyMs);
        try {
            Begin(mode == DbMode::Write ? "BEGIN IMMEDIATE" : "BEGIN");
            CheckOrCreate(mode);
            if (mode == DbMode::Write) Prepare();
        } catch (...) {
            Close();
            throw;
        }
    }

    ~SqliteDb() override { Close(); }

    const std::string& Shown() const override { return shown_; }

    Added Add(const odds::RaceRecord& record, const Source& source) override {
        const sqlite3_int64 race = RaceId(db::RaceOf(record));
        const db::SnapshotRow s = db::SnapshotOf(record);
        sqlite3_stmt* find = findSnapshot_.get();
        sqlite3_bind_int64(find, 1, race);
        sqlite3_bind_text(find, 2, s.oddsKind, -1, SQLITE_STATIC);
        sqlite3_bind_text(find, 3, s.announced.c_str(), int(s.announced.size()), SQLITE_STATIC);
        sqlite3_bind_text(find, 4, s.created.c_str(), int(s.created.size()), SQLITE_STATIC);
        const int rc = sqlite3_step(find);
        if (rc == SQLITE_ROW) {
            const bool same =
                sqlite3_column_bytes(find, 0) == int(odds::kRecordSize) &&
                std::memcmp(sqlite3_column_blob(find, 0), record.bytes, odds::kRecordSize) == 0;
            sqlite3_reset(find);
            return same ? Added::Known : Added::Conflict;
        }
        Check(rc, SQLITE_DONE, "looking up a snapshot");
        sqlite3_reset(find);

        sqlite3_stmt* add = addSnapshot_.get();
        sqlite3_bind_int64(add, 1, race);
        sqlite3_bind_text(add, 2, s.oddsKind, -1, SQLITE_STATIC);
        sqlite3_bind_text(add, 3, s.announced.c_str(), int(s.announced.size()), SQLITE_STATIC);
        sqlite3_bind_text(add, 4, s.created.c_str(), int(s.created.size()), SQLITE_STATIC);
        sqlite3_bind_int(add, 5, s.entered);
        sqlite3_bind_int(add, 6, s.scratched);
        const std::string file = db::NameText(source.file);
        sqlite3_bind_text(add, 7, file.c_str(), int(file.size()), SQLITE_STATIC);
        if (source.member.empty())
            sqlite3_bind_null(add, 8);
        else
            sqlite3_bind_text(add, 8, source.member.c_str(), int(source.member.size()),
                              SQLITE_STATIC);
        sqlite3_bind_int64(add, 9, source.record);
        sqlite3_bind_blob(add, 10, record.bytes, int(odds::kRecordSize), SQLITE_STATIC);
        Step(add, "storing a snapshot");
        const sqlite3_int64 snapshot = sqlite3_last_insert_rowid(db_);

        db::CellRow cells[odds::kQuinellaPairs];
        for (int t = 0; t < 3; ++t) {
            const odds::OddsTable table = kTables[t];
            const int n = CellCount(table);
            db::CellsOf(record, table, cells);
            sqlite3_stmt* st = addCell_[t].get();
            for (int k = 0; k < n; ++k) {
                const db::CellRow& c = cells[k];
                int p = 1;
                sqlite3_bind_int64(st, p++, snapshot);
                sqlite3_bind_int(st, p++, c.a);
                if (table != odds::OddsTable::Win) sqlite3_bind_int(st, p++, c.b);
                if (c.marker) {
                    sqlite3_bind_null(st, p++);
                    sqlite3_bind_text(st, p++, c.marker, -1, SQLITE_STATIC);
                } else {
                    sqlite3_bind_double(st, p++, c.odds);
                    sqlite3_bind_null(st, p++);
                }
                Step(st, "storing odds");
            }
        }
        return Added::New;
    }

    void Commit() override {
        Exec("COMMIT");
        inTransaction_ = false;
        createdFile_ = false;
    }

    void ForEach(const SnapshotVisitor& visit, const DbReport& report) override {
        Statement q;
        q.Reset(
            PrepareText("SELECT snapshot_id, raw, file, member, record_no FROM snapshots ORDER BY "
                        "snapshot_id"));
        odds::RaceRecord record;
        int rc;
        while ((rc = sqlite3_step(q.get())) == SQLITE_ROW) {
            const sqlite3_int64 id = sqlite3_column_int64(q.get(), 0);
            const int size = sqlite3_column_bytes(q.get(), 1);
            const auto text = [&](int column) {
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(q.get(), column));
                return t ? std::string(t) : std::string();
            };
            if (size != int(odds::kRecordSize)) {
                report(Arg(L10n::tr("%1: snapshot %2: its record is %3 bytes, not %4; it is "
                                    "left out"),
                           {shown_, std::to_string(id), std::to_string(size),
                            std::to_string(odds::kRecordSize)}));
                continue;
            }
            std::memcpy(record.bytes, sqlite3_column_blob(q.get(), 1), odds::kRecordSize);
            visit(record, Source{text(2), text(3), sqlite3_column_int64(q.get(), 4)});
        }
        Check(rc, SQLITE_DONE, "reading the snapshots");
    }

private:
    void Close() {
        if (!db_) return;
        if (inTransaction_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        findRace_.Reset(nullptr);
        addRace_.Reset(nullptr);
        findSnapshot_.Reset(nullptr);
        addSnapshot_.Reset(nullptr);
        for (Statement& s : addCell_) s.Reset(nullptr);
        sqlite3_close(db_);
        db_ = nullptr;
        // A file that this run made and did not fill is not left behind.
        if (createdFile_) {
            ::unlink(path_.c_str());
            ::unlink((path_ + "-journal").c_str());
        }
    }

    [[noreturn]] void Fail(const std::string& doing) {
        throw DbError(shown_ + ": " + doing + ": " + sqlite3_errmsg(db_));
    }
    void Check(int rc, int wanted, const char* doing) {
        if (rc != wanted) Fail(doing);
    }
    void Exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(sql);
    }
    void Step(sqlite3_stmt* s, const char* doing) {
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        Check(rc, SQLITE_DONE, doing);
    }
    sqlite3_stmt* PrepareText(const std::string& sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v3(db_, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &s,
                               nullptr) != SQLITE_OK)
            Fail("preparing " + sql.substr(0, sql.find(' ', 12)));
        return s;
    }
    long long Scalar(const char* sql) {
        Statement q;
        q.Reset(PrepareText(sql));
        const int rc = sqlite3_step(q.get());
        if (rc != SQLITE_ROW) Fail(sql);
        return sqlite3_column_int64(q.get(), 0);
    }

    // The transaction and the first read of the file, where a file of another
    // kind is told.
    void Begin(const char* sql) {
        int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) {
            inTransaction_ = true;
            rc = sqlite3_exec(db_, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
        }
        if ((rc & 0xff) == SQLITE_NOTADB)
            throw DbError(Arg(L10n::tr("%1: not an SQLite database; left untouched"), {shown_}));
        if (rc != SQLITE_OK) Fail("opening");
    }

    // Ours, of this version; or no table at all, which a write run fills.
    // Anything else is left as it is.
    void CheckOrCreate(DbMode mode) {
        const long long app = Scalar("PRAGMA application_id");
        const long long version = Scalar("PRAGMA user_version");
        const long long objects = Scalar("SELECT count(*) FROM sqlite_schema");
        if (app == db::kSqliteApplicationId) {
            if (version > db::kSchemaVersion)
                throw DbError(
                    Arg(L10n::tr("%1: made by a newer quillora-odds (schema version "
                                 "%2; this one knows %3); left untouched"),
                        {shown_, std::to_string(version), std::to_string(db::kSchemaVersion)}));
            if (version == db::kSchemaVersion) return;
        }
        if (app != 0 || objects != 0 || version != 0)
            throw DbError(
                Arg(L10n::tr("%1: not a quillora-odds database; left untouched"), {shown_}));
        if (mode == DbMode::Read)
            throw DbError(Arg(L10n::tr("%1: holds no snapshots yet"), {shown_}));
        for (const std::string& sql : db::SchemaStatements(db::Dialect::Sqlite))
            if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
                Fail("making the tables");
        Exec(("PRAGMA application_id = " + std::to_string(db::kSqliteApplicationId)).c_str());
        Exec(("PRAGMA user_version = " + std::to_string(db::kSchemaVersion)).c_str());
    }

    void Prepare() {
        findRace_.Reset(PrepareText(
            "SELECT race_id FROM races WHERE course = ? AND meeting = ? AND day = ? AND race = ? "
            "AND race_date = ?"));
        addRace_.Reset(
            PrepareText("INSERT INTO races (course, course_name, meeting, day, race, race_date) "
                        "VALUES (?, ?, ?, ?, ?, ?)"));
        findSnapshot_.Reset(PrepareText(
            "SELECT raw FROM snapshots WHERE race_id = ? AND odds_kind = ? AND announced = ? "
            "AND created = ?"));
        addSnapshot_.Reset(PrepareText(
            "INSERT INTO snapshots (race_id, odds_kind, announced, created, entered, scratched, "
            "file, member, record_no, raw) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        for (int t = 0; t < 3; ++t) {
            const odds::OddsTable table = kTables[t];
            const bool pair = table != odds::OddsTable::Win;
            addCell_[t].Reset(PrepareText(std::string("INSERT INTO ") + TableKey(table) +
                                          " (snapshot_id, " + db::KeyColumns(table) +
                                          ", odds, marker) VALUES (?, ?, " + (pair ? "?, " : "") +
                                          "?, ?)"));
        }
    }

    sqlite3_int64 RaceId(const db::RaceRow& r) {
        const auto key = std::make_tuple(r.course, r.meeting, r.day, r.race, r.date);
        if (const auto it = races_.find(key); it != races_.end()) return it->second;
        sqlite3_stmt* find = findRace_.get();
        sqlite3_bind_int(find, 1, r.course);
        sqlite3_bind_int(find, 2, r.meeting);
        sqlite3_bind_int(find, 3, r.day);
        sqlite3_bind_int(find, 4, r.race);
        sqlite3_bind_text(find, 5, r.date.c_str(), int(r.date.size()), SQLITE_STATIC);
        sqlite3_int64 id = 0;
        const int rc = sqlite3_step(find);
        if (rc == SQLITE_ROW) id = sqlite3_column_int64(find, 0);
        sqlite3_reset(find);
        if (rc != SQLITE_ROW) {
            Check(rc, SQLITE_DONE, "looking up a race");
            sqlite3_stmt* add = addRace_.get();
            sqlite3_bind_int(add, 1, r.course);
            if (r.courseName)
                sqlite3_bind_text(add, 2, r.courseName, -1, SQLITE_STATIC);
            else
                sqlite3_bind_null(add, 2);
            sqlite3_bind_int(add, 3, r.meeting);
            sqlite3_bind_int(add, 4, r.day);
            sqlite3_bind_int(add, 5, r.race);
            sqlite3_bind_text(add, 6, r.date.c_str(), int(r.date.size()), SQLITE_STATIC);
            Step(add, "storing a race");
            id = sqlite3_last_insert_rowid(db_);
        }
        races_.emplace(key, id);
        return id;
    }

    std::string path_;
    std::string shown_;
    sqlite3* db_ = nullptr;
    bool inTransaction_ = false;
    bool createdFile_ = false;
    Statement findRace_, addRace_, findSnapshot_, addSnapshot_;
    Statement addCell_[3];
    std::map<std::tuple<int, int, int, int, std::string>, sqlite3_int64> races_;
};

}  // namespace

std::unique_ptr<SnapshotDb> OpenSqliteDb(const std::string& path, DbMode mode) {
    return std::make_unique<SqliteDb>(path, mode);
}

}  // namespace qodds
