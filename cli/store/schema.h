// The tables of the snapshot database, and the values a record gives them.
// The manual page documents the tables; the same statements make them in
// SQLite and PostgreSQL, but for the types of keys and raw bytes.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "cli/model/race_data.h"
#include "cli/store/database.h"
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
    bool operator==(const RaceRow& o) const {
        return course == o.course && meeting == o.meeting && day == o.day && race == o.race &&
               date == o.date;
    }
};

struct SnapshotRow {
    const char* oddsKind = "";  // "forecast" or "advance"
    std::string announced;      // HH:MM
    std::string created;        // YYYY-MM-DD
    int entered = 0;
    int scratched = 0;
};

// Of the fields that the model reads from a record (KeyOf, ReadRaceFields).
RaceRow RaceOf(const RaceKey& key);
SnapshotRow SnapshotOf(const RaceFields& fields);
// The course table's name of a code as UTF-8, null for a code without one;
// the same names the race list shows, converted once.
const char* CourseNameUtf8(int code);

// The statements both engines prepare: the same texts, with $1, $2, ...,
// which SQLite takes as parameters numbered in the order they appear.
extern const char* const kFindRaceSql;      // course, meeting, day, race, race_date
extern const char* const kAddRaceSql;       // course, course_name, meeting, day, race, race_date
extern const char* const kFindSnapshotSql;  // race_id, odds_kind, announced, created -> raw
extern const char* const kAddSnapshotSql;   // race_id, odds_kind, ..., record_no, raw
// The columns of a table of odds as their rows are added, in order.
std::string CellColumns(odds::OddsTable table);  // "snapshot_id, horse, odds, marker", ...
std::string AddCellSql(odds::OddsTable table);

// Where a reading goes for its races: the statement and its values in order.
struct Param {
    bool isText = false;
    long long number = 0;
    std::string text;
};
struct SnapshotQuery {
    std::string sql;  // snapshot_id, raw, file, member, record_no; in the order stored
    std::vector<Param> params;
};
// Through the races' unique key or their index by date where the selection
// gives their leading columns, and the snapshots' index by race.
SnapshotQuery SelectSnapshots(const RaceSelection& selection);

// "%1: snapshot %2: its record is %3 bytes, not %4; it is left out", or
// empty when the stored record has the size of a record.
std::string WrongSizeMessage(const std::string& shown, long long snapshot, long long size);

// The ids of the races a run met last. A run meets a race day's races over
// and over, file after file; beyond them the unique key answers, so the
// cache is let go of when it grows past a few days' races and memory stays
// flat however many races a run stores.
template <class Id>
class RaceCache {
public:
    static constexpr std::size_t kMost = 4096;
    const Id* Find(const RaceRow& row) const {
        const auto it = ids_.find(row);
        return it == ids_.end() ? nullptr : &it->second;
    }
    void Put(const RaceRow& row, Id id) {
        if (ids_.size() >= kMost) ids_.clear();
        ids_.emplace(row, id);
    }
    std::size_t size() const { return ids_.size(); }

private:
    struct Hash {
        std::size_t operator()(const RaceRow& r) const {
            std::size_t h = std::hash<std::string>()(r.date);
            for (int v : {r.course, r.meeting, r.day, r.race}) h = h * 1000003u ^ std::size_t(v);
            return h;
        }
    };
    std::unordered_map<RaceRow, Id, Hash> ids_;
};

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
