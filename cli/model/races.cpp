/*
 * Builds the Race values that the outputs show from records in the store. MakeRace reads one
 * record's data fields and, if asked, its summary texts; ListOrder calls it for each slot in list
 * order. TableCells and ColourName serve the cells of a single race.
 */
#include "cli/model/races.h"

#include "odds/colours.h"
#include "odds/race_text.h"

namespace qodds {

Race MakeRace(const odds::RaceRecord& record, int index, const Source& source, bool texts) {
    Race race;
    race.index = index;
    // Only the address is kept, so the store must outlive the race and must not move its records.
    race.record = &record;
    race.fields = ReadRaceFields(record);
    race.label = race.fields.label;
    race.source = source;
    if (!texts) return race;
    const RaceSummary s = SummarizeRace(record);
    race.oddsKind = static_cast<LPCTSTR>(s.oddsKind);
    race.oddsTime = static_cast<LPCTSTR>(s.oddsTime);
    race.entries = static_cast<LPCTSTR>(s.entries);
    race.scratched = static_cast<LPCTSTR>(s.scratched);
    race.created = static_cast<LPCTSTR>(s.created);
    return race;
}

std::vector<Race> ListOrder(const odds::RaceRecord* store, const Source* sources, int count) {
    std::vector<Race> races;
    // j is a slot in the store, not a position in the list, and picks both record and source, so
    // sources must run parallel to store.
    for (int j : RaceListOrder(store, count)) races.push_back(MakeRace(store[j], j, sources[j]));
    return races;
}

std::vector<Cell> TableCells(const odds::RaceRecord& record, odds::OddsTable table) {
    std::vector<Cell> cells;
    ForEachCell(record, table, [&](const CellData& c) { cells.push_back(c); });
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

}  // namespace qodds
