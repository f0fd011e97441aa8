// The loaded races as the viewer shows them: in the order of its race list,
// with its label and summary texts and the cells of the three tables.
#pragma once

#include <string>
#include <vector>

#include "cli/model/race_data.h"
#include "odds/cell.h"
#include "odds/record.h"

namespace qodds {

// Texts are CP932, exactly as the viewer shows them.
struct Race {
    int index = 0;  // place in the order of reading: the slot in the store
    const odds::RaceRecord* record = nullptr;
    std::string label;
    std::string oddsKind;
    std::string oddsTime;
    std::string entries;
    std::string scratched;
    std::string created;
    RaceFields fields;
    Source source;
};

// A race read at the index, with its fields and, when texts is set, the
// summary texts that only the text outputs show.
Race MakeRace(const odds::RaceRecord& record, int index, const Source& source, bool texts = true);

// The races in the order of the viewer's race list.
std::vector<Race> ListOrder(const odds::RaceRecord* store, const Source* sources, int count);

using Cell = CellData;

// Every cell of a table in the record's order: horses 1 to 18, pairs by
// their first member, then their second.
std::vector<Cell> TableCells(const odds::RaceRecord& record, odds::OddsTable table);

// "black", "blue", "green", "maroon" or "red".
const char* ColourName(COLORREF colour);

}  // namespace qodds
