// Pictures of a race's history, drawn offscreen with Qt's painter: the win
// odds over time as a line chart, or the change of a pair table between the
// first and the last snapshot as a heat map in the viewer's triangle.
#pragma once

#include <string>

#include "cli/model/history.h"
#include "cli/model/request.h"

namespace qodds {

inline constexpr int kChartWidth = 960;
inline constexpr int kChartHeight = 540;

// The win table, or none (all three), draws the line chart; a pair table
// the heat map of that table. Writes a PNG to path (file-system bytes); false
// with why when it could not.
bool DrawHistoryChart(const RaceHistory& race, std::optional<odds::OddsTable> table,
                      double thresholdPct, const std::string& path, std::string& why);

}  // namespace qodds
