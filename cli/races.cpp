/*
 * Prepares race records for output: ListOrder makes the list of races with their texts, sorted by
 * label, and TableCells decodes one odds table of a record into cells. MakeCell is the one place
 * where a raw field becomes a cell, with its text and value, marker and colour. The remaining
 * functions give fixed words for colours, tables and markers.
 */
#include "cli/races.h"

#include "odds/colours.h"
#include "ui/race_text.h"
#include "winplat/base/sorted_list.h"

namespace qodds {

std::vector<Race> ListOrder(const odds::RaceRecord* store, int count) {
    std::vector<Race> races;
    for (int j = 0; j < count; ++j) {
        Race race;
        // The index is the place in the store, not in the sorted list, so it still finds the
        // record after sorting.
        race.index = j;
        // The race only points into the store, which must therefore outlive the returned list and
        // stay where it is.
        race.record = &store[j];
        race.label = static_cast<LPCTSTR>(RaceLabel(store[j]));
        const RaceSummary s = SummarizeRace(store[j]);
        race.oddsKind = static_cast<LPCTSTR>(s.oddsKind);
        race.oddsTime = static_cast<LPCTSTR>(s.oddsTime);
        race.entries = static_cast<LPCTSTR>(s.entries);
        race.scratched = static_cast<LPCTSTR>(s.scratched);
        race.created = static_cast<LPCTSTR>(s.created);
        // The label is the sort key, so it has to be set before the place is looked up. The list
        // is in order after each insertion, which the next search relies on.
        const auto pos = winplat::SortedInsertPosition(
            races.begin(), races.end(), race.label,
            [](const Race& r) -> std::string_view { return r.label; });
        races.insert(pos, std::move(race));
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
    // The marker is read from the raw field as well, since the colour depends on the decoded value
    // alone.
    c.marker = odds::OddsFieldMarker(record.at(offset));
    c.colour = odds::OddsColor(c.cell.value);
    return c;
}

}  // namespace

std::vector<Cell> TableCells(const odds::RaceRecord& record, odds::OddsTable table) {
    std::vector<Cell> cells;
    switch (table) {
        case odds::OddsTable::Win:
            for (int h = 1; h <= odds::kHorses; ++h)
                cells.push_back(MakeCell(record, odds::WinFieldOffset(h), table, h, 0));
            break;
        case odds::OddsTable::BracketQuinella:
            for (int a = 1; a <= odds::kBrackets; ++a)
                for (int b = a; b <= odds::kBrackets; ++b)
                    cells.push_back(MakeCell(record, odds::BracketFieldOffset(a, b), table, a, b));
            break;
        case odds::OddsTable::Quinella:
            for (int i = 1; i < odds::kHorses; ++i)
                for (int j = i + 1; j <= odds::kHorses; ++j)
                    cells.push_back(MakeCell(record, odds::QuinellaFieldOffset(i, j), table, i, j));
            break;
    }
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
        // Every colour not named above is reported as black.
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
    // No marker gives an empty text and not a null pointer, so the result can be tested by its
    // first character.
    return "";
}

// The short form of MarkerMeaning, one lower-case word for each marker, and likewise empty for
// none.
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

}  // namespace qodds
