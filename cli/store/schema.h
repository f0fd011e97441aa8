// The tables of the snapshot database, and the values a record gives them.
// The manual page documents the tables; the same statements make them in
// SQLite and PostgreSQL, but for the types of keys and raw bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/intake/names.h"
#include "cli/model/race_data.h"
#include "odds/cell.h"
#include "odds/record.h"

namespace qodds::db {

enum class Dialect { Sqlite, Postgres };

// Raised whenever a table changes shape; a database of a higher version is
// refused.
inline constexpr int kSchemaVersion = 1;
// SQLite's application id of our files: "QOds".
inline constexpr std::int32_t kSqliteApplicationId = 0x514F6473;

// The statements that make the tables and record the version, in order.
std::vector<std::string> SchemaStatements(Dialect dialect);

// Every table the schema makes, the version table first.
inline constexpr const char* kSchemaTables[] = {"quillora_meta",    "races",   "snapshots", "win",
                                                "bracket_quinella", "quinella"};

// A race's key and name as stored. Dates and times are the record's fields
// as they are, in ISO form, so that every record has a key of its own even
// where a field holds no date.
struct RaceRow {
    int course = 0;
    const char* courseName = nullptr;  // UTF-8; null for a code without one
    int meeting = 0;
    int day = 0;
    int race = 0;
    std::string date;  // YYYY-MM-DD
};

struct SnapshotRow {
    const char* oddsKind = "";  // "forecast" or "advance"
    std::string announced;      // HH:MM
    std::string created;        // YYYY-MM-DD
    int entered = 0;
    int scratched = 0;
};

RaceRow RaceOf(const odds::RaceRecord& record);
// The course table's name of a code as UTF-8, null for a code without one:
// the table converted from its CP932 once, at the first call.
const char* CourseNameUtf8(int code);
SnapshotRow SnapshotOf(const odds::RaceRecord& record);

// A name of a file or member as the database keeps it: the intake's
// NameText, UTF-8 text, a name in Shift_JIS converted, and no quoting;
// messages quote it when they print it.
using qodds::NameText;

// One odds field: a number, or a marker and no number.
struct CellRow {
    int a = 0;  // horse, bracket, or the pair's smaller member
    int b = 0;  // the pair's larger member; 0 in the win table
    double odds = 0;
    const char* marker = nullptr;  // "capped", "scratched", "void"; null for a number
};

// Fills out[0 .. CellCount(table)) in the record's order.
void CellsOf(const odds::RaceRecord& record, odds::OddsTable table, CellRow* out);

// The key columns of a table of odds after snapshot_id.
const char* KeyColumns(odds::OddsTable table);  // "horse", "bracket_a, bracket_b", ...

}  // namespace qodds::db
