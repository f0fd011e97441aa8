// The database of snapshots that `store` fills and `history --db` reads: an
// SQLite file, or a PostgreSQL database named by a connection URL, with the
// same tables in both (schema.cpp). One interface, two engines: sqlite.cpp
// and postgres.cpp; what they share (statements, rows, the race cache) is
// in schema.cpp.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "cli/model/race_data.h"
#include "cli/model/selection.h"
#include "odds/record.h"

namespace qodds {

// What the database or its connection answered, as "WHAT: WHY" for a message.
struct DbError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class Added {
    New,       // the snapshot was not stored before
    Known,     // the same record is stored already
    Conflict,  // another record of the same race, odds kind and times is stored
};

// Each snapshot in the order stored, with where it was stored from: the FILE
// as UTF-8 (a name in Shift_JIS converted), the member, the record's place.
using SnapshotVisitor = std::function<void(const odds::RaceRecord& record, const Source& source)>;
// Takes a message about a stored snapshot that cannot be used, "WHAT: WHY".
using DbReport = std::function<void(const std::string& message)>;
// Takes what became of a record given to Add, with where it came from.
using AddedTaker = std::function<void(Added added, const Source& source)>;

// How a run meets the database and other programs using it.
struct DbSettings {
    // The longest a run waits for another program writing to the database;
    // none: as long as that program makes progress (SQLite), or as long as
    // the other run lasts (PostgreSQL).
    std::optional<double> waitSeconds;
    // Takes the one line said while a run waits for another program.
    DbReport notice;
    // Takes each record's outcome, in the order added; Commit has given
    // every outcome by the time it returns.
    AddedTaker added;
};

class SnapshotDb {
public:
    virtual ~SnapshotDb() = default;

    // The database as messages name it (a URL without its password).
    virtual const std::string& Shown() const = 0;

    // Within the run's one transaction, which opening for writing began. The
    // outcome goes to DbSettings::added, now or at a later Add or Commit. Not
    // called again once one has thrown: the transaction is lost by then.
    virtual void Add(const odds::RaceRecord& record, const Source& source) = 0;
    virtual void Commit() = 0;
    // Reading: the snapshots of the selected races, in the order stored.
    virtual void ForEach(const RaceSelection& selection, const SnapshotVisitor& visit,
                         const DbReport& report) = 0;
};

enum class DbMode { Read, Write };

// target: a postgresql:// or postgres:// URL, or a libpq string of
// keywords ("host=... dbname=..."), libpq filling what it leaves out from the
// PG variables; anything else names an SQLite file. Writing begins the run's
// transaction and makes the tables in a database that has none; a database
// of another program, or of a newer schema, is refused before anything is
// written. Throws DbError.
std::unique_ptr<SnapshotDb> OpenSnapshotDb(const std::string& target, DbMode mode,
                                           const DbSettings& settings = {});

bool IsPostgresTarget(const std::string& target);

std::unique_ptr<SnapshotDb> OpenSqliteDb(const std::string& path, DbMode mode,
                                         const DbSettings& settings);
std::unique_ptr<SnapshotDb> OpenPostgresDb(const std::string& target, DbMode mode,
                                           const DbSettings& settings);
// OpenPostgresDb from the PostgreSQL engine's own module, which alone links
// libpq: a store into an SQLite file never loads it (cli/modules/load_pg.cpp).
std::unique_ptr<SnapshotDb> LoadPostgresDb(const std::string& target, DbMode mode,
                                           const DbSettings& settings);

}  // namespace qodds
