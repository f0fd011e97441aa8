// The race results kept beside the snapshots (`results` imports them,
// `report` reads them back): one row a stored race, naming it by its
// race_id. The table has a version of its own (results_meta), made in a
// database of snapshots that has none, as the watch's tables are, so that a
// database made before results were kept stays readable and a tool that
// knows no results leaves the table alone.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/model/request.h"
#include "cli/model/results.h"
#include "cli/store/database.h"

namespace qodds {

inline constexpr int kResultsSchemaVersion = 1;

// A result as its row holds it: each place as the CSV writes it, the horses
// of a dead heat in ascending order joined by '=' ("3=7"), empty for none.
struct ResultRow {
    bool isVoid = false;
    std::string places[3];
};
ResultRow RowOf(const RaceResult& result);
// False when a stored place is not one the CSV could have given.
bool ResultOf(const RaceKey& key, const ResultRow& row, RaceResult& out);

class ResultsDb {
public:
    virtual ~ResultsDb() = default;
    // Within one transaction, begun at the opening, for writing.
    // The race's id among the stored races; 0 for a race none is stored of.
    virtual long long RaceId(const RaceKey& key) = 0;
    virtual std::optional<ResultRow> Stored(long long raceId) = 0;
    // False when another run stored a result of the race first.
    virtual bool Add(long long raceId, const ResultRow& row, const std::string& file,
                     long long line) = 0;
    virtual void Commit() = 0;
    // Reading: every stored result, by race; none where no results table
    // was made yet.
    virtual std::vector<RaceResult> All(const DbReport& report) = 0;
};

// Opens the database that OpenSnapshotDb opened before (so of ours, of a
// version this tool knows), shown in messages as that one showed it: for
// writing, the results tables are made when missing; for reading, nothing
// is made. Throws DbError.
std::unique_ptr<ResultsDb> OpenResultsDb(const std::string& target, const std::string& shown,
                                         DbMode mode);
std::unique_ptr<ResultsDb> OpenSqliteResultsDb(const std::string& path, const std::string& shown,
                                               DbMode mode);
std::unique_ptr<ResultsDb> OpenPostgresResultsDb(const std::string& url, const std::string& shown,
                                                 DbMode mode);
// OpenPostgresResultsDb from the PostgreSQL engine's module.
std::unique_ptr<ResultsDb> LoadPostgresResultsDb(const std::string& url, const std::string& shown,
                                                 DbMode mode);

// The statements that make the results tables, in order.
std::vector<std::string> ResultsSchemaStatements();
// Throws DbError unless version is results_meta's schema_version of ours.
void CheckResultsVersion(const std::string& shown, const std::string& version);

// `results`: the FILEs' rows imported. Exit code: 0 when every row was
// stored or stored before; 1 when a row was refused, named no stored race,
// or differed from the result stored for its race, or a FILE or the
// database failed (a database error stores nothing of the run).
int ImportResults(const Request& request, const std::function<void(const std::string&)>& report);

// Every result of the database at target. False, with the reason
// reported, when the database could not be read.
bool ReadResults(const std::string& target, std::vector<RaceResult>& out,
                 const std::function<void(const std::string&)>& report);

}  // namespace qodds
