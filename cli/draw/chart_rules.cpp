/*
 * Works out where things stand in a race's charts and how they look, in plain numbers without a
 * painter. For the line chart, TimesOf gives each snapshot a minute, TimeAxis and OddsY turn
 * minutes and odds into positions, and SpreadLabels parts the numbers at the line ends. For the
 * heat map, HeatLayoutOf sizes the grid and the fill, text and corner mark are found cell by cell.
 * Heights grow downwards, so higher odds have a smaller y.
 */
#include "cli/draw/chart_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace qodds::chart {

// Odds outside the range are drawn on the plot's edge. In the default plot, 418 high with its
// bottom at 482, odds of 10 lie one decade of about three up: 482 - 139.3 = 342.7.
double OddsY(double odds, const Box& plot) {
    static const double decades = std::log10(kHighest / kLowest);
    odds = std::clamp(odds, kLowest, kHighest);
    return plot.bottom() - std::log10(odds / kLowest) / decades * plot.height;
}

// Gives 1, 2, 5, 10 and so on up to 500. These products are exact in a double, so the bounds can
// be compared with ==.
std::vector<OddsGridLine> OddsGrid() {
    std::vector<OddsGridLine> lines;
    for (double decade = 1.0; decade < 1000.0; decade *= 10.0)
        for (double m : {1.0, 2.0, 5.0}) {
            const double v = decade * m;
            char text[16];
            std::snprintf(text, sizeof text, v < 10 ? "%.1f" : "%.0f", v);
            lines.push_back({v, v == 10.0 || v == 50.0 || v == 100.0, text});
        }
    return lines;
}

// The forecast test comes first, so forecast odds keep that name even if they carry an announced
// time.
std::string SnapshotTime(const Snapshot& s) {
    if (s.fields.oddsKind == OddsKind::Forecast) return "予想";
    if (s.fields.announced) return ClockText(*s.fields.announced);
    return "?";
}

std::vector<double> TimesOf(const RaceHistory& race) {
    std::vector<double> t(race.snapshots.size(), 0.0);
    std::vector<std::size_t> untimed;
    double first = 0, last = 0;
    bool any = false;
    for (std::size_t k = 0; k < race.snapshots.size(); ++k) {
        const auto& a = race.snapshots[k].fields.announced;
        if (!a) {
            untimed.push_back(k);
            continue;
        }
        t[k] = *a;
        if (!any) first = last = *a;
        first = std::min(first, t[k]);
        last = std::max(last, t[k]);
        any = true;
    }
    // A tenth of the timed span, but at least 5 minutes. With times 600 and 660 and two untimed
    // snapshots the step is 6, and the two go to 588 and 594, in their own order. With no times at
    // all the step is 1 and three snapshots stand at -3, -2 and -1.
    const double step = any ? std::max(5.0, (last - first) / 10.0) : 1.0;
    for (std::size_t u = 0; u < untimed.size(); ++u)
        t[untimed[u]] = first - step * double(untimed.size() - u);
    return t;
}

TimeAxis::TimeAxis(const std::vector<double>& times, const Box& p) : plot(p) {
    if (times.empty()) return;
    t0 = *std::min_element(times.begin(), times.end());
    t1 = *std::max_element(times.begin(), times.end());
}

double TimeAxis::X(double minutes) const {
    // With one distinct time, or none, there is no span to divide by, and the points go to the
    // middle.
    if (t1 <= t0) return plot.centreX();
    return plot.left + (minutes - t0) / (t1 - t0) * plot.width;
}

namespace {

// The smallest round step that cuts the span into ten parts or fewer: 45 minutes give 5, 60
// minutes give 10.
double TickStep(double span) {
    for (double step : {1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 240.0})
        if (span / step <= 10.0) return step;
    return 480.0;
}

}  // namespace

std::vector<TimeTick> TimeTicks(const RaceHistory& race, const std::vector<double>& t) {
    std::vector<TimeTick> ticks;
    // Start values the wrong way round: if no snapshot is timed they stay so, and no clock ticks
    // are made.
    double timedFirst = 1e9, timedLast = -1e9;
    for (std::size_t k = 0; k < t.size(); ++k) {
        if (!race.snapshots[k].fields.announced) {
            ticks.push_back({t[k], SnapshotTime(race.snapshots[k]), false});
            continue;
        }
        timedFirst = std::min(timedFirst, t[k]);
        timedLast = std::max(timedLast, t[k]);
    }
    if (timedFirst <= timedLast) {
        const double step = TickStep(timedLast - timedFirst);
        // Starts at the first multiple of the step inside the span, so times from 603 to 648 are
        // marked at 605, 610 and on to 645. The small margin keeps a last tick that rounding
        // pushes just past the end.
        for (double m = std::ceil(timedFirst / step) * step; m <= timedLast + 1e-9; m += step)
            ticks.push_back({m, ClockText(int(m)), true});
    }
    return ticks;
}

// The tip stops a fifth of the size above the point, leaving the dot visible: size 5 at (100, 200)
// gives a top edge at 192 and a tip at 199.
std::array<Point, 3> FallMark(Point at, double size) {
    return {Point{at.x - size, at.y - size * 1.6}, Point{at.x + size, at.y - size * 1.6},
            Point{at.x, at.y - size * 0.2}};
}

// Merges neighbours until no two runs overlap. Heights 100 and 104 become one run with mean 102,
// set at 96 and 108; a third at 106 joins it, giving about 91.3, 103.3 and 115.3.
void SpreadLabels(std::vector<double>& ys, const Box& plot) {
    struct Run {
        std::size_t first, count;
        double sum, top;
    };
    std::vector<Run> runs;
    for (std::size_t k = 0; k < ys.size(); ++k) {
        runs.push_back(Run{k, 1, ys[k], ys[k]});
        // A merged run can reach up into the one before it, so the check repeats backwards.
        while (runs.size() > 1) {
            Run& a = runs[runs.size() - 2];
            const Run& b = runs.back();
            if (a.top + double(a.count) * kLabelGap <= b.top) break;
            a.count += b.count;
            a.sum += b.sum;
            a.top = a.sum / double(a.count) - double(a.count - 1) * kLabelGap / 2;
            // The inner max keeps the clamp's bounds in order when a run is taller than the plot;
            // it then starts at the top.
            a.top = std::clamp(a.top, plot.top,
                               std::max(plot.top, plot.bottom() - double(a.count - 1) * kLabelGap));
            runs.pop_back();
        }
    }
    for (const Run& run : runs)
        for (std::size_t k = 0; k < run.count; ++k)
            ys[run.first + k] = run.top + double(k) * kLabelGap;
}

BackedPairs::BackedPairs(const RaceHistory& race, odds::OddsTable table) {
    if (table == odds::OddsTable::Quinella && !race.snapshots.empty())
        ratios_.emplace(*race.snapshots.back().record);
}

bool BackedPairs::Backed(int first, int second) const {
    if (!ratios_) return false;
    const std::optional<double> ratio = ratios_->Of(first, second);
    return ratio && OverBacked(*ratio, kBackedRatio);
}

std::array<Point, 3> BackedMark(const Box& cell) {
    const double side = std::min(cell.width, cell.height) * 0.45;
    return {Point{cell.right(), cell.top}, Point{cell.right() - side, cell.top},
            Point{cell.right(), cell.top + side}};
}

HeatLayout HeatLayoutOf(odds::OddsTable table) {
    const bool bracket = table == odds::OddsTable::BracketQuinella;
    HeatLayout h;
    h.columns = bracket ? odds::kBrackets : odds::kHorses - 1;
    h.rows = h.columns;
    // Cells share 870 across and 406 down, up to a cap of 70 by 40. Ten rows still reach the full
    // height, while 17 get less than 24.
    h.cw = std::min(70.0, (kWidth - h.left - 30) / h.columns);
    h.ch = std::min(40.0, (kHeight - h.top - 50) / h.rows);
    h.firstRow = bracket ? 1 : 2;
    return h;
}

Box HeatLayout::Cell(int first, int second) const {
    return Box{left + (first - 1) * cw, top + (second - firstRow) * ch, cw - 1, ch - 1};
}

// A change of -25% has depth 0.5 and fades to 160, a mid red; no change comes out white, and from
// 50% on the colour stays the same.
Rgb HeatFill(std::optional<double> pct) {
    if (!pct) return Rgb{230, 230, 230};
    const double depth = std::min(1.0, std::abs(*pct) / 50.0);
    const int fade = int(255 - 190 * depth);
    return *pct < 0 ? Rgb{255, fade, fade} : Rgb{fade, fade, 255};
}

std::string HeatText(const Line& line) {
    if (line.changeFromFirstPct) {
        const long rounded = std::lround(*line.changeFromFirstPct);
        if (rounded == 0) return "0%";
        return (rounded > 0 ? "+" : "") + std::to_string(rounded) + "%";
    }
    // Without a change the cell's marker speaks for it; a void cell, or one without a marker name,
    // stays blank.
    if (const char* m = MarkerName(line.cells.back().marker))
        return std::strcmp(m, "scratched") == 0 ? "取消" : std::strcmp(m, "void") == 0 ? "" : m;
    return {};
}

}  // namespace qodds::chart
