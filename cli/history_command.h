#pragma once

#include <vector>

#include "cli/model/request.h"
#include "cli/print/history.h"

namespace qodds {

// Writes the races (all the history's, or the one chosen) as the request
// asks (text, CSV, JSON or a chart) and returns the exit code: 0, 1 when
// inputFailed or writing failed, 2 when a chart is asked of other than one
// race, 3 for --alert and a sharp fall. --since and --latest narrow each
// race to the moves into the snapshots they name.
int EmitHistory(const Request& request, std::vector<HistoryRace>& races, bool inputFailed);

}  // namespace qodds
