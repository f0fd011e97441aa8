// A race's charts as SVG for the page, drawn by the same rules as
// history's PNGs (cli/draw/chart_rules.h): the win odds over the morning,
// and a pair table's change from the first snapshot to the last.
#pragma once

#include <string>

#include "cli/model/history.h"

namespace qodds::serve {

// The words a chart shows, in the page's language.
struct ChartWords {
    std::string winTitle;       // 単勝オッズ推移 (win odds)
    std::string bracketTitle;   // 枠連 change ...
    std::string quinellaTitle;  // 馬連 change ...
    std::string snapshots;      // "%1 snapshots, %2 – %3"
    std::string oddsAxis;       // odds (logarithmic)
    std::string announced;      // the time axis
    std::string fallLegend;     // "%1" the threshold
    std::string heatLegend;     // "%1" the threshold
    std::string backedLegend;   // "%1" the ratio to the win market
    std::string scratched;      // 取消
    std::string describeWin;    // the text alternative: "%1 horses; ..." see svg.cpp
};

// The odds tables' colour classes as CSS (.c-blue and so on), from the
// grid's own colours, so that the page's tables show what the viewer shows.
std::string ColourClassesCss();

// XML's escapes of a text.
std::string XmlText(std::string_view utf8);

// An <svg> element that names itself (role img, title and desc) for those
// who cannot see it.
std::string WinChartSvg(const RaceHistory& race, double thresholdPct, const ChartWords& words);
std::string HeatMapSvg(const RaceHistory& race, odds::OddsTable table, double thresholdPct,
                       const ChartWords& words);

}  // namespace qodds::serve
