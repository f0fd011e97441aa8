// A race's fields and cells as the JSON and CSV outputs write them: the same
// keys in the same order everywhere, the order of the manual page.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/model/race_data.h"
#include "cli/print/stream_out.h"

namespace qodds {

// What a race is written with: its place in the order of reading (the index
// that --race takes; below 0 for none), its fields and its source.
struct RaceRef {
    long long index = -1;
    const RaceFields* fields = nullptr;
    const Source* source = nullptr;
};

// The race's keys, from "index" (when it has one) to "record", into an open
// object.
void PutRaceJson(JsonWriter& json, const RaceRef& race);
// The race key alone, "course" to "date", as history names its races.
void PutRaceKeyJson(JsonWriter& json, const RaceFields& fields);
// Where a snapshot was read: "file", "member" (null outside an archive) and
// "record", its number in the file.
void PutSourceJson(JsonWriter& json, const Source& source);
// The snapshot's keys: odds kind to creation date, then its source.
void PutSnapshotJson(JsonWriter& json, const RaceFields& fields, const Source& source);

// The CSV columns of a race, "index" to "record", and one row's fields of
// them, each followed by a comma.
extern const char kRaceCsvHeader[];
void AppendRaceCsv(std::string& out, const RaceRef& race);
// The race key's columns, "course" to "date", each followed by a comma:
// every CSV that names races begins its race with them.
void AppendRaceKeyCsv(std::string& out, const RaceFields& fields);

// "first", "second", "value", "text", "colour", "marker" into an open object.
void PutCellJson(JsonWriter& json, const CellData& cell, odds::OddsTable table);
// A cell's numbers, "first" and "second" (a pair's larger; null for a horse),
// the same names as the CSV columns.
void PutWhoJson(JsonWriter& json, const CellData& cell, odds::OddsTable table);
void PutWhoJson(JsonWriter& json, int first, int second);
// The value: tenths, or null for a marker.
void PutValueJson(JsonWriter& json, const CellData& cell);

// Every cell of a table of the record, as PutCellJson writes each in an
// inline object, into the array opened last.
void PutCellsJson(JsonWriter& json, const odds::RaceRecord& record, odds::OddsTable table);

// "table,first,second,value,text,colour,marker" and one cell's fields of
// them, without the comma at the end.
extern const char kCellCsvHeader[];
void AppendCellCsv(std::string& out, const CellData& cell, odds::OddsTable table);
void AppendValueCsv(std::string& out, const CellData& cell);
// A row of each cell of a table of the record: prefix, the cell's fields as
// AppendCellCsv writes them, CR LF. With a book (in %), each row also ends
// in the book and the cell's odds without the takeout (its odds times the
// book), two decimals each, empty for a cell without odds.
void AppendCellRowsCsv(std::string& out, std::string_view prefix, const odds::RaceRecord& record,
                       odds::OddsTable table, std::optional<double> bookPct = std::nullopt);

// A FILE's name as the data outputs hold it: UTF-8 (Shift_JIS names
// converted, nothing escaped) with "-" standing for standard input; kept
// until the next call, as the rows of one FILE follow one another.
const std::string& ShownFile(const std::string& bytes);

}  // namespace qodds
