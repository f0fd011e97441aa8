// The results table in an SQLite file, through a connection of its own:
// the snapshot store's connection checked the file and was closed before.
#include "cli/l10n/l10n.h"
#include "cli/store/results.h"
#include "cli/store/schema.h"
#include "cli/store/sqlite_util.h"

namespace qodds {
namespace {

constexpr int kBusyMs = 10000;

using sqlite::Text;

// One transaction from the constructor to Commit, on the connection of its Session. A writing run
// holds the file's write lock throughout, so it needs neither the second look at the tables nor
// the conflict handling that the PostgreSQL engine has.
class SqliteResultsDb final : public ResultsDb, private sqlite::Session {
public:
    SqliteResultsDb(const std::string& path, const std::string& shown, DbMode mode)
        : Session(path, shown, kBusyMs) {
        // A throw here leaves the session to roll back and close.
        Exec("PRAGMA foreign_keys = ON");
        Exec(mode == DbMode::Write ? "BEGIN IMMEDIATE" : "BEGIN");
        inTransaction_ = true;
        has_ = CheckOrMake(mode);
    }

    long long RaceId(const RaceKey& k) override {
        sqlite3_stmt* s = Prepare(
            "SELECT race_id FROM races WHERE course = ? AND meeting = ? AND day = ? AND race = ? "
            "AND race_date = ?");
        const db::RaceRow race = db::RaceOf(k);
        sqlite::BindRaceKey(s, race);
        const int rc = sqlite3_step(s);
        const long long id = rc == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
        // Finalized before the check, so the statement is released on the failing path too. The id
        // was read earlier because the row's columns are gone afterwards.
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

    // Gives true or fails: with the write lock held since the opening, a race that Stored did not
    // find still has no row when this runs. A second row for a race would break the primary key
    // and end in Fail, not in false.
    bool Add(long long raceId, const ResultRow& row, const std::string& file,
             long long line) override {
        sqlite3_stmt* s = Prepare(
            "INSERT INTO results (race_id, void_race, first, second, third, file, line) VALUES "
            "(?, ?, ?, ?, ?, ?, ?)");
        sqlite3_bind_int64(s, 1, raceId);
        sqlite3_bind_int(s, 2, row.isVoid ? 1 : 0);
        // The places take parameters 3 to 5. SQLITE_TRANSIENT has SQLite copy the text, so the
        // binding does not depend on how long row lives.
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
        // Cleared only after COMMIT succeeded: SQLite can leave the transaction open when COMMIT
        // fails, as when the file is busy, and it then still has to be rolled back.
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
        // Any code but SQLITE_ROW ends the loop. rc keeps it, so that an error halfway is told
        // from the end of the rows and a part of the results is not returned as the whole.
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
    // Whether the results tables are there, made for writing where they
    // are not; a version other than ours is refused.
    bool CheckOrMake(DbMode mode) {
        if (!HasTable("results_meta")) {
            if (mode == DbMode::Read) return false;
            // Making the tables belongs to the transaction: if the run ends without Commit, they
            // are rolled back with its rows.
            for (const std::string& sql : ResultsSchemaStatements()) Exec(sql.c_str());
            return true;
        }
        CheckResultsVersion(shown_, SchemaVersion("results_meta"));
        return true;
    }

    // Stays false when a reading run found no results_meta; All then returns an empty list without
    // a query.
    bool has_ = false;
};

}  // namespace

std::unique_ptr<ResultsDb> OpenSqliteResultsDb(const std::string& path, const std::string& shown,
                                               DbMode mode) {
    return std::make_unique<SqliteResultsDb>(path, shown, mode);
}

}  // namespace qodds
