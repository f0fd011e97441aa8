// A race record's fields as data: numbers as numbers, dates as days of the
// calendar, each cell with its value or the marker that stands in its place,
// and where the record came from. The JSON and CSV writers, the history and
// the database of snapshots all take a race from here, so that every output
// names the same things the same way.
#pragma once

#include <optional>
#include <string>

#include "cli/intake/source.h"
#include "odds/cell.h"
#include "odds/record.h"
#include "odds/table.h"

namespace qodds {

// The key by which records of any two files are the same race: course,
// meeting, day, race number and race date, as the fields read.
struct RaceKey {
    int course, meeting, day, raceNo, year, month, dayOfMonth;
    auto operator<=>(const RaceKey&) const = default;
};
RaceKey KeyOf(const odds::RaceRecord& record);

struct CalendarDate {
    int year = 0, month = 0, day = 0;
    auto operator<=>(const CalendarDate&) const = default;
};
// "YYYY-MM-DD".
std::string IsoDate(const CalendarDate& date);

enum class OddsKind { Forecast, Advance };
// "forecast" or "advance".
const char* OddsKindKey(OddsKind kind);

// Every field of a record but its odds. Texts are the viewer's own, CP932;
// the raw texts are the field's bytes as they stand, printable ASCII kept
// and any other byte shown as '?', for a reader to see why a date or time
// is null.
struct RaceFields {
    RaceKey key{};
    const char* courseName = nullptr;  // null for a code without a name
    std::optional<CalendarDate> date;  // when the three date fields make a day
    std::string dateRaw;               // bytes 12 to 19
    OddsKind oddsKind = OddsKind::Advance;
    const char* oddsKindText = "";  // "予想ｵｯｽﾞ" or "前売りｵｯｽﾞ"
    int announcedNumber = 0;        // bytes 21 to 24 as the viewer reads them, HHMM
    std::optional<int> announced;   // minutes after midnight: advance odds whose
                                    // time is one of the clock
    std::string announcedRaw;
    int entered = 0;
    int scratched = 0;
    int createdNumber = 0;  // bytes 1217 to 1224 as the viewer reads them, YYYYMMDD
    std::optional<CalendarDate> created;
    std::string createdRaw;
    std::string label;  // as the race list shows it
};
RaceFields ReadRaceFields(const odds::RaceRecord& record);
// The same of a record whose key was read and whose race's label is known:
// the label is made of the key's fields, so every record of a race has the
// same.
RaceFields ReadRaceFields(const odds::RaceRecord& record, const RaceKey& key,
                          const std::string& label);

// "HH:MM" of minutes after midnight.
std::string ClockText(int minutes);

// What a field holds in place of a number, by the name the outputs give it;
// null for none.
const char* MarkerName(odds::OddsMarker marker);  // "capped", "scratched", "void"

// One cell of a table as data.
struct CellData {
    int first = 0;   // horse, or the pair's smaller member
    int second = 0;  // the pair's larger member; 0 in the win table
    odds::OddsMarker marker = odds::OddsMarker::None;
    int tenths = 0;         // the odds in tenths, when no marker
    odds::OddsCell cell{};  // text as the grid shows it
    COLORREF colour = 0;

    // The odds, or nothing where a marker stands (a capped field included:
    // its true odds are not in the record).
    std::optional<double> Value() const {
        if (marker != odds::OddsMarker::None) return std::nullopt;
        return tenths * 0.1;
    }
};

// The cells of a table in the record's order: horses 1 to 18, pairs by
// their first member, then their second.
inline constexpr int CellCount(odds::OddsTable table) {
    return table == odds::OddsTable::Win               ? odds::kHorses
           : table == odds::OddsTable::BracketQuinella ? odds::kBracketPairs
                                                       : odds::kQuinellaPairs;
}
CellData ReadCell(const odds::RaceRecord& record, odds::OddsTable table, int index);
// The cell of a field whose members are known.
CellData ReadCellAt(const odds::RaceRecord& record, odds::OddsTable table, std::size_t offset,
                    int first, int second);

// Each cell of a table in the record's order.
template <class Fn>
void ForEachCell(const odds::RaceRecord& record, odds::OddsTable table, Fn fn) {
    for (const odds::TablePlace& p : odds::TablePlaces(table))
        fn(ReadCellAt(record, table, p.offset, p.first, p.second));
}

// "win", "bracket_quinella" or "quinella".
const char* TableKey(odds::OddsTable table);
inline constexpr odds::OddsTable kTables[3] = {
    odds::OddsTable::Win, odds::OddsTable::BracketQuinella, odds::OddsTable::Quinella};

}  // namespace qodds
