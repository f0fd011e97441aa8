// The history's printers: a table a person reads, and CSV, JSON and JSONL
// for programs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/model/history.h"
#include "cli/model/request.h"
#include "winplat/base/wintypes.h"

namespace qodds {

class Out;
// A race's history as a table a person reads in 100 columns: per table, ten
// snapshots side by side (more in further blocks, the latest last), each
// horse or pair on two lines: its odds, then the change from the snapshot
// before. The lines are laid out in CP932, a column a byte, and written to
// out in UTF-8. colourOn, when given, gives a terminal's escape for a colour
// class.
void HistoryText(Out& out, const RaceHistory& race, int number,
                 const std::vector<odds::OddsTable>& tables, double thresholdPct,
                 std::string (*colourOn)(COLORREF));
// What the marks of the table mean.
std::string HistoryLegend(double thresholdPct);

// Writes races[k] for each k of chosen to standard output as the request's
// format asks. False when writing failed, having said why.
bool PrintHistory(const Request& request, const std::vector<RaceHistory>& races,
                  const std::vector<int>& chosen);

// A fall of at least the threshold between two snapshots in a table the
// request names (all three for none).
bool AnySharpFall(const RaceHistory& race, std::optional<odds::OddsTable> table, double threshold);

}  // namespace qodds
