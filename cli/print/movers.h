// The movers board in every format: text within 100 columns, JSON, JSON
// Lines (a mover a line) and CSV, the same keys in each.
#pragma once

#include "cli/model/movers.h"
#include "cli/print/formats.h"

namespace qodds {

void MoversText(Out& out, const MoversBoard& board, bool colour);
void MoversData(RaceDocument& doc, const MoversBoard& board);
extern const char kMoversCsvHeader[];

}  // namespace qodds
