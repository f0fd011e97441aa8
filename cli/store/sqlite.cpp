// The snapshot database in an SQLite file: one write transaction a run, taken
// at once (BEGIN IMMEDIATE) so that a second writer waits its turn, and the
// rollback journal that puts the file back as it was when a run is killed.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "cli/intake/input.h"
#include "cli/l10n/l10n.h"
#include "cli/store/database.h"
#include "cli/store/schema.h"
#include "cli/store/sqlite_util.h"

namespace qodds {
namespace {

using Clock = std::chrono::steady_clock;

// Without --wait, a run waits for another writer as long as that one is
// seen to change the file or its journal, and gives up after this long of
// no change: a writer stopped, or one that sits waiting for its input.
constexpr double kStallSeconds = 600;

using sqlite::Statement;

// What another writer changes as it goes: the file's and its journal's
// size and time of change.
struct Trace {
    long long values[6] = {};
    bool operator==(const Trace&) const = default;
};

Trace TraceOf(const std::string& path) {
    Trace t;
    struct stat st {};
    int k = 0;
    for (const std::string& p : {path, path + "-journal"}) {
        if (::stat(p.c_str(), &st) == 0) {
            t.values[k] = st.st_size;
            t.values[k + 1] = st.st_mtim.tv_sec;
            t.values[k + 2] = st.st_mtim.tv_nsec;
        }
        k += 3;
    }
    return t;
}

class SqliteDb final : public sqlite::KeptDb {
public:
    // Kept, it opens the file at its first Begin.
    SqliteDb(const std::string& path, DbMode mode, const DbSettings& settings, bool kept = false)
        : path_(path), shown_(DisplayName(path)), settings_(settings) {
        if (!kept) OpenAll(mode);
    }

    ~SqliteDb() override { Close(); }

    const std::string& Shown() const override { return shown_; }

    bool Begin(const DbSettings& settings) override {
        settings_ = settings;
        // Said again for each transaction that waits, as for each run.
        told_ = false;
        // Another program may have removed races since: ids are known anew.
        races_ = {};
        if (db_) {
            const auto moved = [&] {
                int m = 0;
                sqlite3_file_control(db_, "main", SQLITE_FCNTL_HAS_MOVED, &m);
                return m != 0;
            };
            try {
                Begin("BEGIN IMMEDIATE");
                if (!moved()) {
                    CheckOrCreate(DbMode::Write);
                    return false;
                }
            } catch (...) {
                if (!moved()) {
                    Close();
                    throw;
                }
            }
            // The file at the name is another one now: it is opened as a
            // run would open it.
            Close();
        }
        OpenAll(DbMode::Write);
        return true;
    }
    void Rollback() override {
        if (inTransaction_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        inTransaction_ = false;
    }
    sqlite3* Connection() const override { return db_; }
    [[noreturn]] void Fail(const std::string& doing) override { FailOn(doing); }

    void Add(const odds::RaceRecord& record, const Source& source) override {
        const RaceKey key = KeyOf(record);
        const sqlite3_int64 race = RaceId(db::RaceOf(key));
        const db::SnapshotRow s = db::SnapshotOf(ReadRaceFields(record, key, std::string()));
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
            settings_.added(same ? Added::Known : Added::Conflict, source);
            return;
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
        const std::string file = NameText(source.file);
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
        settings_.added(Added::New, source);
    }

    void Commit() override {
        Exec("COMMIT");
        inTransaction_ = false;
        mayRemove_ = false;
    }

    void ForEach(const RaceSelection& selection, const SnapshotVisitor& visit,
                 const DbReport& report) override {
        const db::SnapshotQuery query = db::SelectSnapshots(selection);
        Statement q;
        q.Reset(PrepareText(query.sql));
        for (std::size_t k = 0; k < query.params.size(); ++k) {
            const db::Param& p = query.params[k];
            if (p.isText)
                sqlite3_bind_text(q.get(), int(k + 1), p.text.c_str(), int(p.text.size()),
                                  SQLITE_STATIC);
            else
                sqlite3_bind_int64(q.get(), int(k + 1), p.number);
        }
        odds::RaceRecord record;
        int rc;
        while ((rc = sqlite3_step(q.get())) == SQLITE_ROW) {
            const sqlite3_int64 id = sqlite3_column_int64(q.get(), 0);
            const int size = sqlite3_column_bytes(q.get(), 1);
            const auto text = [&](int column) {
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(q.get(), column));
                return t ? std::string(t) : std::string();
            };
            if (const std::string wrong = db::WrongSizeMessage(shown_, id, size); !wrong.empty()) {
                report(wrong);
                continue;
            }
            std::memcpy(record.bytes, sqlite3_column_blob(q.get(), 1), odds::kRecordSize);
            visit(record, Source{text(2), text(3), sqlite3_column_int64(q.get(), 4)});
        }
        Check(rc, SQLITE_DONE, "reading the snapshots");
    }

private:
    void OpenAll(DbMode mode) {
        // Another run that made the file may remove it again when it fails
        // (see Close): a file found gone, or no longer the one at its name,
        // once the lock is ours is opened again.
        for (int attempt = 0;; ++attempt) {
            if (Open(mode)) break;
            if (attempt == 100) throw DbError(shown_ + ": " + std::strerror(EEXIST));
        }
        try {
            CheckOrCreate(mode);
            if (mode == DbMode::Write) Prepare();
        } catch (...) {
            Close();
            throw;
        }
    }

    // One try at the file and its lock: false when the file went away or
    // was put in another's place meanwhile, and the run should try again.
    bool Open(DbMode mode) {
        made_ = false;
        struct stat st {};
        if (::stat(path_.c_str(), &st) == 0) {
            // A device, a folder, a pipe: SQLite would make a journal beside
            // it (/dev/null-journal), or read what is no database.
            if (!S_ISREG(st.st_mode))
                throw DbError(Arg(L10n::tr("%1: not a regular file; left untouched"), {shown_}));
        } else if (errno != ENOENT || mode == DbMode::Read) {
            throw DbError(shown_ + ": " + std::strerror(errno));
        } else {
            // Made here, by this run alone, or found made by another.
            const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 && errno == EEXIST) return false;
            if (fd < 0) throw DbError(shown_ + ": " + std::strerror(errno));
            ::close(fd);
            made_ = true;
        }
        // A run that reads opens for writing all the same, so that the journal
        // of a run that was killed is rolled back; it writes nothing itself.
        // One thread uses the connection: no locking of SQLite's own.
        const int rc = sqlite3_open_v2(path_.c_str(), &db_,
                                       SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_READWRITE, nullptr);
        if (rc != SQLITE_OK) {
            const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            db_ = nullptr;
            if (::access(path_.c_str(), F_OK) != 0 && errno == ENOENT) return false;
            throw DbError(shown_ + ": " + why);
        }
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_handler(db_, &SqliteDb::Busy, this);
        // What a run that removed the file left in it (pages of a commit
        // that failed) is no concern of this one.
        const auto moved = [&] {
            int m = 0;
            sqlite3_file_control(db_, "main", SQLITE_FCNTL_HAS_MOVED, &m);
            return m != 0;
        };
        try {
            Begin(mode == DbMode::Write ? "BEGIN IMMEDIATE" : "BEGIN");
        } catch (...) {
            const bool again = moved();
            Close();
            if (again) return false;
            throw;
        }
        if (moved()) {
            Close();
            return false;
        }
        // Ours to remove on failure only while no other run has committed
        // into it: it is empty now, and the lock keeps it so until we let go.
        mayRemove_ =
            made_ && mode == DbMode::Write && ::stat(path_.c_str(), &st) == 0 && st.st_size == 0;
        return true;
    }

    void Close() {
        if (!db_) return;
        // A file this run made, and that holds nothing another run stored,
        // is not left behind: removed while the lock is still ours, so that
        // a run waiting for it finds it moved and begins again on a file of
        // its own (see Open).
        if (mayRemove_ && inTransaction_) {
            ::unlink(path_.c_str());
            ::unlink((path_ + "-journal").c_str());
        }
        mayRemove_ = false;
        if (inTransaction_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        inTransaction_ = false;
        findRace_.Reset(nullptr);
        addRace_.Reset(nullptr);
        findSnapshot_.Reset(nullptr);
        addSnapshot_.Reset(nullptr);
        for (Statement& s : addCell_) s.Reset(nullptr);
        // A kept connection's other statements may outlive it a moment:
        // it is let go of with the last of them.
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }

    // Called by SQLite while another connection holds the lock this run
    // needs: says once what the run waits for, and waits while the other
    // writer makes progress, or as long as --wait allows.
    static int Busy(void* self, int count) {
        auto* d = static_cast<SqliteDb*>(self);
        const Clock::time_point now = Clock::now();
        const Trace trace = TraceOf(d->path_);
        if (count == 0) {
            d->waitStart_ = d->progress_ = now;
            d->trace_ = trace;
            if (!d->told_ && d->settings_.notice)
                d->settings_.notice(
                    Arg(L10n::tr("%1: waiting for another program that is writing to it"),
                        {d->shown_}));
            d->told_ = true;
        } else if (!(trace == d->trace_)) {
            d->trace_ = trace;
            d->progress_ = now;
        }
        const double waited = std::chrono::duration<double>(now - d->waitStart_).count();
        const double stalled = std::chrono::duration<double>(now - d->progress_).count();
        if (d->settings_.waitSeconds ? waited >= *d->settings_.waitSeconds
                                     : stalled >= kStallSeconds) {
            d->waited_ = waited;
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(1 + count, 50)));
        return 1;
    }

    [[noreturn]] void FailOn(const std::string& doing) {
        const int rc = sqlite3_extended_errcode(db_);
        if ((rc & 0xff) == SQLITE_BUSY && told_)
            throw DbError(Arg(L10n::tr("%1: another program kept writing to it; gave up "
                                       "waiting after %2 s (see --wait)"),
                              {shown_, std::to_string(int(waited_ + 0.5))}));
        throw DbError(shown_ + ": " + doing + ": " + sqlite3_errmsg(db_));
    }
    void Check(int rc, int wanted, const char* doing) {
        if (rc != wanted) FailOn(doing);
    }
    void Exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) FailOn(sql);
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
            FailOn("preparing " + sql.substr(0, sql.find(' ', 12)));
        return s;
    }
    long long Scalar(const char* sql) {
        Statement q;
        q.Reset(PrepareText(sql));
        const int rc = sqlite3_step(q.get());
        if (rc != SQLITE_ROW) FailOn(sql);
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
        if (rc != SQLITE_OK) FailOn("opening");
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
                FailOn("making the tables");
        Exec(("PRAGMA application_id = " + std::to_string(db::kSqliteApplicationId)).c_str());
        Exec(("PRAGMA user_version = " + std::to_string(db::kSchemaVersion)).c_str());
    }

    void Prepare() {
        findRace_.Reset(PrepareText(db::kFindRaceSql));
        addRace_.Reset(PrepareText(db::kAddRaceSql));
        findSnapshot_.Reset(PrepareText(db::kFindSnapshotSql));
        addSnapshot_.Reset(PrepareText(db::kAddSnapshotSql));
        for (int t = 0; t < 3; ++t) addCell_[t].Reset(PrepareText(db::AddCellSql(kTables[t])));
    }

    sqlite3_int64 RaceId(const db::RaceRow& r) {
        if (const sqlite3_int64* id = races_.Find(r)) return *id;
        sqlite3_stmt* find = findRace_.get();
        sqlite::BindRaceKey(find, r);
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
        races_.Put(r, id);
        return id;
    }

    std::string path_;
    std::string shown_;
    DbSettings settings_;
    sqlite3* db_ = nullptr;
    bool inTransaction_ = false;
    bool made_ = false;       // this run made the file
    bool mayRemove_ = false;  // and holds it, empty of what any other run stored
    bool told_ = false;
    Clock::time_point waitStart_, progress_;
    Trace trace_;
    double waited_ = 0;
    Statement findRace_, addRace_, findSnapshot_, addSnapshot_;
    Statement addCell_[3];
    db::RaceCache<sqlite3_int64> races_;
};

}  // namespace

std::unique_ptr<SnapshotDb> OpenSqliteDb(const std::string& path, DbMode mode,
                                         const DbSettings& settings) {
    return std::make_unique<SqliteDb>(path, mode, settings);
}

namespace sqlite {

std::unique_ptr<KeptDb> OpenKeptDb(const std::string& path) {
    return std::make_unique<SqliteDb>(path, DbMode::Write, DbSettings{}, true);
}

}  // namespace sqlite

}  // namespace qodds
