// The results table in an SQLite file, through a connection of its own:
// the snapshot store's connection checked the file and was closed before.
#include <sqlite3.h>

#include "cli/l10n/l10n.h"
#include "cli/store/results.h"
#include "cli/store/schema.h"

namespace qodds {
namespace {

constexpr int kBusyMs = 10000;

std::string Text(sqlite3_stmt* s, int column) {
    const auto* t = sqlite3_column_text(s, column);
    return t ? reinterpret_cast<const char*>(t) : std::string();
}

class SqliteResultsDb final : public ResultsDb {
public:
    SqliteResultsDb(const std::string& path, const std::string& shown, DbMode mode)
        : shown_(shown) {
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
            Exec(mode == DbMode::Write ? "BEGIN IMMEDIATE" : "BEGIN");
            inTransaction_ = true;
            has_ = CheckOrMake(mode);
        } catch (...) {
            Close();
            throw;
        }
    }
    ~SqliteResultsDb() override { Close(); }

    long long RaceId(const RaceKey& k) override {
        sqlite3_stmt* s = Prepare(
            "SELECT race_id FROM races WHERE course = ? AND meeting = ? AND day = ? AND race = ? "
            "AND race_date = ?");
        const std::string date = IsoDate(CalendarDate{k.year, k.month, k.dayOfMonth});
        sqlite3_bind_int(s, 1, k.course);
        sqlite3_bind_int(s, 2, k.meeting);
        sqlite3_bind_int(s, 3, k.day);
        sqlite3_bind_int(s, 4, k.raceNo);
        sqlite3_bind_text(s, 5, date.c_str(), int(date.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(s);
        const long long id = rc == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
        sqlite3_finalize(s);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) Fail("finding the race");
        return id;
    }

    std::optional<ResultRow> Stored(long long raceId) override {
        sqlite3_stmt* s =
            Prepare("SELECT void_race, first, second, third FROM results WHERE race_id = ?");
        sqlite3_bind_int64(s, 1, raceId);
        const int rc = sqlite3_step(s);
        std::optional<ResultRow> row;
        if (rc == SQLITE_ROW) {
            row.emplace();
            row->isVoid = sqlite3_column_int(s, 0) != 0;
            for (int p = 0; p < 3; ++p) row->places[p] = Text(s, 1 + p);
        }
        sqlite3_finalize(s);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) Fail("reading the stored result");
        return row;
    }

    bool Add(long long raceId, const ResultRow& row, const std::string& file,
             long long line) override {
        sqlite3_stmt* s = Prepare(
            "INSERT INTO results (race_id, void_race, first, second, third, file, line) VALUES "
            "(?, ?, ?, ?, ?, ?, ?)");
        sqlite3_bind_int64(s, 1, raceId);
        sqlite3_bind_int(s, 2, row.isVoid ? 1 : 0);
        for (int p = 0; p < 3; ++p)
            sqlite3_bind_text(s, 3 + p, row.places[p].c_str(), int(row.places[p].size()),
                              SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 6, file.c_str(), int(file.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(s, 7, line);
        const int rc = sqlite3_step(s);
        sqlite3_finalize(s);
        if (rc != SQLITE_DONE) Fail("storing a result");
        return true;
    }

    void Commit() override {
        Exec("COMMIT");
        inTransaction_ = false;
    }

    std::vector<RaceResult> All(const DbReport& report) override {
        std::vector<RaceResult> out;
        if (!has_) return out;
        sqlite3_stmt* s = Prepare(
            "SELECT r.course, r.meeting, r.day, r.race, r.race_date, x.void_race, x.first, "
            "x.second, x.third FROM results x JOIN races r ON r.race_id = x.race_id ORDER BY "
            "r.race_date, r.course, r.race");
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            RaceKey key{};
            key.course = sqlite3_column_int(s, 0);
            key.meeting = sqlite3_column_int(s, 1);
            key.day = sqlite3_column_int(s, 2);
            key.raceNo = sqlite3_column_int(s, 3);
            const std::string date = Text(s, 4);
            std::sscanf(date.c_str(), "%d-%d-%d", &key.year, &key.month, &key.dayOfMonth);
            ResultRow row;
            row.isVoid = sqlite3_column_int(s, 5) != 0;
            for (int p = 0; p < 3; ++p) row.places[p] = Text(s, 6 + p);
            RaceResult result;
            if (ResultOf(key, row, result))
                out.push_back(result);
            else
                report(Arg(L10n::tr("%1: the stored result of a race of %2 cannot be read; it "
                                    "is left out"),
                           {shown_, date}));
        }
        sqlite3_finalize(s);
        if (rc != SQLITE_DONE) Fail("reading the results");
        return out;
    }

private:
    void Close() {
        if (!db_) return;
        if (inTransaction_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
        db_ = nullptr;
    }
    [[noreturn]] void Fail(const std::string& doing) {
        throw DbError(shown_ + ": " + doing + ": " + sqlite3_errmsg(db_));
    }
    void Exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(sql);
    }
    sqlite3_stmt* Prepare(const char* sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) {
            sqlite3_finalize(s);
            Fail(std::string("preparing ") + sql);
        }
        return s;
    }

    // Whether the results tables are there, made for writing where they
    // are not; a version other than ours is refused.
    bool CheckOrMake(DbMode mode) {
        sqlite3_stmt* q = Prepare(
            "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'results_meta'");
        const bool has = sqlite3_step(q) == SQLITE_ROW && sqlite3_column_int(q, 0) == 1;
        sqlite3_finalize(q);
        if (!has) {
            if (mode == DbMode::Read) return false;
            for (const std::string& sql : ResultsSchemaStatements()) Exec(sql.c_str());
            return true;
        }
        q = Prepare("SELECT value FROM results_meta WHERE name = 'schema_version'");
        const std::string v = sqlite3_step(q) == SQLITE_ROW ? Text(q, 0) : std::string();
        sqlite3_finalize(q);
        CheckResultsVersion(shown_, v);
        return true;
    }

    std::string shown_;
    sqlite3* db_ = nullptr;
    bool inTransaction_ = false;
    bool has_ = false;
};

}  // namespace

std::unique_ptr<ResultsDb> OpenSqliteResultsDb(const std::string& path, const std::string& shown,
                                               DbMode mode) {
    return std::make_unique<SqliteResultsDb>(path, shown, mode);
}

}  // namespace qodds
