// How a race's charts are drawn, free of any toolkit: the axes, the colours
// and the marks that the PNG painter (chart.cpp) and the page's SVG
// (cli/serve/svg.cpp) both draw by, so that the two pictures of a race agree.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "cli/model/history.h"
#include "cli/model/market.h"
#include "winplat/base/wintypes.h"

namespace qodds::chart {

inline constexpr int kWidth = 960;
inline constexpr int kHeight = 540;

struct Rgb {
    int r, g, b;
};
inline Rgb RgbOf(COLORREF c) { return Rgb{GetRValue(c), GetGValue(c), GetBValue(c)}; }

struct Box {
    double left, top, width, height;
    double right() const { return left + width; }
    double bottom() const { return top + height; }
    double centreX() const { return left + width / 2; }
    double centreY() const { return top + height / 2; }
};

struct Point {
    double x, y;
};

// The line chart's plot, inside the title above and the time axis below.
inline constexpr Box kPlot{78, 64, kWidth - 78 - 96, kHeight - 64 - 58};

// Odds on a logarithmic axis from 1.0 to 999.9, the grid's range.
inline constexpr double kLowest = 1.0;
inline constexpr double kHighest = 999.9;
double OddsY(double odds, const Box& plot = kPlot);

// The odds grid: 1, 2 and 5 in each decade; the colour classes' bounds at
// 10, 50 and 100 stand out.
struct OddsGridLine {
    double odds;
    bool bound;
    std::string label;
};
std::vector<OddsGridLine> OddsGrid();
inline constexpr Rgb kGridLine{220, 220, 220};
inline constexpr Rgb kBoundLine{150, 150, 150};
inline constexpr Rgb kTimeGridLine{235, 235, 235};
inline constexpr Rgb kSubtitle{64, 64, 64};

// A snapshot's time as the charts name it: its announcement, or 予想 for
// forecast odds.
std::string SnapshotTime(const Snapshot& s);

// Where each snapshot stands on the time axis, in minutes: announcement
// times as they are; forecast odds and snapshots without a time of the
// clock before the first timed one, a step apart.
std::vector<double> TimesOf(const RaceHistory& race);

struct TimeAxis {
    double t0 = 0, t1 = 0;
    Box plot = kPlot;
    explicit TimeAxis(const std::vector<double>& times, const Box& plot = kPlot);
    double X(double minutes) const;
};

// The time axis's marks: one under each snapshot without a time (timed
// false, first), then the clock at a round step across the timed ones.
struct TimeTick {
    double minutes;
    std::string label;
    bool timed;
};
std::vector<TimeTick> TimeTicks(const RaceHistory& race, const std::vector<double>& times);

// A stretch of a line is as thick as this, thicker into a sharp fall.
inline double StrokeWidth(bool fell) { return fell ? 3.0 : 1.6; }
inline constexpr double kPointRadius = 2.2;

// The sharp fall's mark: a red triangle pointing down at the point.
std::array<Point, 3> FallMark(Point at, double size);
inline constexpr double kFallMarkSize = 5;
inline constexpr Rgb kFallFill{255, 0, 0};
inline constexpr Rgb kFallEdge{128, 0, 0};

// The horse numbers at the line ends, ys in ascending order: where they
// would overlap, each run of them is set a line apart around the middle of
// where its lines end, within the plot.
inline constexpr double kLabelGap = 12.0;
void SpreadLabels(std::vector<double>& ys, const Box& plot = kPlot);

// The heat map of a pair table's change from the first snapshot to the
// last, in the viewer's triangle.
struct HeatLayout {
    int columns = 0, rows = 0;
    int firstRow = 0;  // the number of the top row's second member
    double left = 60, top = 84;
    double cw = 0, ch = 0;  // a cell's width and height
    Box Cell(int first, int second) const;
};
HeatLayout HeatLayoutOf(odds::OddsTable table);
// Falls (money coming in) red, rises blue, the deeper the larger; grey for
// a cell without a change.
Rgb HeatFill(std::optional<double> changePct);
// The change in words of a cell: "+12%", "0%", or its marker (取消).
std::string HeatText(const Line& line);
// Framed where the pair fell sharply between two snapshots.
inline constexpr double kHeatFrame = 2.5;

// The quinella pairs the market backs kPairAnomaly times or more beyond the
// win market (Harville) in the race's last snapshot: a green corner, top
// right in the cell. None in the bracket table, which the win market does
// not price.
class BackedPairs {
public:
    BackedPairs(const RaceHistory& race, odds::OddsTable table);
    bool shown() const { return ratios_.has_value(); }
    bool Backed(int first, int second) const;

private:
    std::optional<WinMarketRatios> ratios_;
};
inline constexpr double kBackedRatio = kPairAnomaly;
std::array<Point, 3> BackedMark(const Box& cell);
inline constexpr Rgb kBackedFill{0, 110, 0};

}  // namespace qodds::chart
