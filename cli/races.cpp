#include "cli/races.h"

#include "odds/colours.h"
#include "ui/race_text.h"

namespace qodds {

std::vector<Race> ListOrder(const odds::RaceRecord* store, int count) {
    std::vector<Race> races;
    for (int j : RaceListOrder(store, count)) {
        Race race;
        race.index = j;
        race.record = &store[j];
        race.label = static_cast<LPCTSTR>(RaceLabel(store[j]));
        const RaceSummary s = SummarizeRace(store[j]);
        race.oddsKind = static_cast<LPCTSTR>(s.oddsKind);
        race.oddsTime = static_cast<LPCTSTR>(s.oddsTime);
        race.entries = static_cast<LPCTSTR>(s.entries);
        race.scratched = static_cast<LPCTSTR>(s.scratched);
        race.created = static_cast<LPCTSTR>(s.created);
        races.push_back(std::move(race));
    }
    return races;
}

namespace {

Cell MakeCell(const odds::RaceRecord& record, std::size_t offset, odds::OddsTable table, int first,
              int second) {
    Cell c;
    c.first = first;
    c.second = second;
    c.cell = odds::DecodeOddsCell(record.at(offset), table);
    c.marker = odds::OddsFieldMarker(record.at(offset));
    c.colour = odds::OddsColor(c.cell.value);
    return c;
}

}  // namespace

std::vector<Cell> TableCells(const odds::RaceRecord& record, odds::OddsTable table) {
    std::vector<Cell> cells;
    for (const odds::TablePlace& p : odds::TablePlaces(table))
        cells.push_back(MakeCell(record, p.offset, table, p.first, p.second));
    return cells;
}

const char* ColourName(COLORREF colour) {
    switch (colour) {
        case odds::kBlue:
            return "blue";
        case odds::kGreen:
            return "green";
        case odds::kMaroon:
            return "maroon";
        case odds::kRed:
            return "red";
        default:
            return "black";
    }
}

const char* TableTitle(odds::OddsTable table) {
    switch (table) {
        case odds::OddsTable::Win:
            return "単勝 win";
        case odds::OddsTable::BracketQuinella:
            return "枠連 bracket quinella";
        case odds::OddsTable::Quinella:
            break;
    }
    return "馬連 quinella";
}

const char* TableKey(odds::OddsTable table) {
    switch (table) {
        case odds::OddsTable::Win:
            return "win";
        case odds::OddsTable::BracketQuinella:
            return "bracket_quinella";
        case odds::OddsTable::Quinella:
            break;
    }
    return "quinella";
}

const char* MarkerMeaning(odds::OddsMarker marker) {
    switch (marker) {
        case odds::OddsMarker::Capped:
            return "capped: longer than the field holds";
        case odds::OddsMarker::Scratched:
            return "scratched";
        case odds::OddsMarker::Void:
            return "no such runner or pair";
        case odds::OddsMarker::None:
            break;
    }
    return "";
}

const char* MarkerKey(odds::OddsMarker marker) {
    switch (marker) {
        case odds::OddsMarker::Capped:
            return "capped";
        case odds::OddsMarker::Scratched:
            return "scratched";
        case odds::OddsMarker::Void:
            return "void";
        case odds::OddsMarker::None:
            break;
    }
    return "";
}

RaceKey KeyOf(const odds::RaceRecord& r) {
    namespace f = odds::field;
    const auto n = [&](std::size_t off, int w) { return odds::ReadNumField(r.at(off), w); };
    return RaceKey{n(f::kCourse, 2), n(f::kMeeting, 2), n(f::kDay, 2),       n(f::kRaceNo, 2),
                   n(f::kYear, 4),   n(f::kMonth, 2),   n(f::kDayOfMonth, 2)};
}

}  // namespace qodds
