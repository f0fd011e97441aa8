/*
 * Paints a race's run of snapshots into an image and saves it: the win odds as lines over time, or
 * a pair table's change from the first to the last as a triangle of coloured cells.
 * DrawHistoryChart picks the picture from the table asked for and hands the drawing to
 * DrawAndSave. The axes, the cell layout and the marks' shapes come from the chart rules, and the
 * functions here turn them into QPainter calls. Pen, brush and font carry over from one step to
 * the next, so the order of the calls matters. The history must hold at least one snapshot.
 */
#include "cli/draw/chart.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "cli/draw/chart_rules.h"
#include "cli/draw/picture.h"
#include "cli/l10n/l10n.h"
#include "cli/l10n/messages.h"
#include "cli/model/market.h"
#include "cli/model/races.h"
#include "odds/colours.h"

namespace qodds {
namespace {

using namespace chart;

// A COLORREF keeps red in its low byte, so it is taken apart by the macros; given whole to QColor,
// 0x0000FF would be read as blue instead of red.
QColor ColourOf(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
QColor ColourOf(Rgb c) { return QColor(c.r, c.g, c.b); }
QPointF At(Point p) { return QPointF(p.x, p.y); }

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

// Reads the first and the last snapshot unchecked, so the history must not be empty. The arguments
// go in by the number of their marker, so a translation may place them in another order.
void Title(QPainter& p, const RaceHistory& race, const QString& what) {
    const std::size_t n = race.snapshots.size();
    DrawTitles(p, kChartWidth, Q(Utf8(race.fields().label)) + "  " + what,
               Q(n == 1 ? L10n::tr("%1 snapshot, %2 – %3") : L10n::tr("%1 snapshots, %2 – %3"))
                   .arg(n)
                   .arg(Q(SnapshotTime(race.snapshots.front())))
                   .arg(Q(SnapshotTime(race.snapshots.back()))));
}

// Leaves the fall's brush and edge pen set on the painter; whoever draws next must set its own.
void DownTriangle(QPainter& p, QPointF at, double size) {
    const std::array<Point, 3> corner = FallMark(Point{at.x(), at.y()}, size);
    QPainterPath path;
    path.moveTo(At(corner[0]));
    path.lineTo(At(corner[1]));
    path.lineTo(At(corner[2]));
    path.closeSubpath();
    p.setBrush(ColourOf(kFallFill));
    p.setPen(QPen(ColourOf(kFallEdge), 1));
    p.drawPath(path);
}

QImage LineChart(const RaceHistory& race, double threshold) {
    QImage image = BlankPicture(kWidth, kHeight);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    Title(p, race, Q(L10n::tr("単勝オッズ推移 (win odds)")));

    const QRectF plot(kPlot.left, kPlot.top, kPlot.width, kPlot.height);
    const auto y = [&](double v) { return OddsY(v); };
    // One time for each snapshot, in the same order, so an index k into a line's cells also picks
    // its time here.
    const std::vector<double> t = TimesOf(race);
    const TimeAxis axis(t);
    const auto x = [&](double minutes) { return axis.X(minutes); };

    // Odds grid: 1, 2, 5 in each decade; the colour classes' bounds at 10,
    // 50, 100 and 1000 in the grid's own lines.
    p.setFont(ChartFont(11));
    for (const OddsGridLine& g : OddsGrid()) {
        const double yy = y(g.odds);
        p.setPen(QPen(ColourOf(g.bound ? kBoundLine : kGridLine), 1,
                      g.bound ? Qt::DashLine : Qt::SolidLine));
        p.drawLine(QPointF(plot.left(), yy), QPointF(plot.right(), yy));
        p.setPen(Qt::black);
        p.drawText(QRectF(plot.left() - 48, yy - 8, 42, 16), Qt::AlignRight | Qt::AlignVCenter,
                   Q(g.label));
    }
    // The grid's highest line is 500, so the top of the axis gets its label apart, in the black
    // pen the loop leaves set.
    p.drawText(QRectF(plot.left() - 48, y(kHighest) - 8, 42, 16), Qt::AlignRight | Qt::AlignVCenter,
               "999.9");
    // Turned a quarter counter-clockwise about a point at the left edge, so the text reads
    // upwards; the restore brings back upright coordinates for what follows.
    p.save();
    p.translate(18, plot.center().y());
    p.rotate(-90);
    p.drawText(QRectF(-120, -10, 240, 20), Qt::AlignCenter, Q(L10n::tr("odds (logarithmic)")));
    p.restore();

    // Time axis at true intervals.
    p.setPen(Qt::black);
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    p.drawLine(plot.bottomLeft(), plot.topLeft());
    for (const TimeTick& tick : TimeTicks(race, t)) {
        const double xx = x(tick.minutes);
        // Only clock ticks get a line through the plot; a snapshot without a time has just the
        // short mark and its label.
        if (tick.timed) {
            p.setPen(QPen(ColourOf(kTimeGridLine), 1));
            p.drawLine(QPointF(xx, plot.top()), QPointF(xx, plot.bottom()));
            p.setPen(Qt::black);
        }
        p.drawLine(QPointF(xx, plot.bottom()), QPointF(xx, plot.bottom() + 5));
        p.drawText(QRectF(xx - 30, plot.bottom() + 6, 60, 16), Qt::AlignCenter, Q(tick.label));
    }
    p.drawText(QRectF(plot.left(), plot.bottom() + 24, plot.width(), 16), Qt::AlignCenter,
               Q(L10n::tr("announced")));
    // One line a horse; each stretch in the colour class of the odds it
    // reaches, as the viewer colours a cell.
    struct End {
        double y;
        QString text;
        QColor colour;
        double x;
    };
    // Gathered over all horses before a number is drawn, since the spreading needs to see them
    // together.
    std::vector<End> ends;
    const std::vector<Line> lines = race.Lines(odds::OddsTable::Win, threshold);
    for (const Line& line : lines) {
        // The point to join the next stretch to; empty at the start of the line and after a gap.
        // lastK outlives gaps, so the number still finds the last point drawn.
        std::optional<QPointF> before;
        std::optional<std::size_t> lastK;
        for (std::size_t k = 0; k < line.cells.size(); ++k) {
            const std::optional<double> v = line.cells[k].Value();
            // A missing or non-positive value breaks the line instead of being bridged. Written as
            // a negated comparison, the test also drops a NaN.
            if (!v || !(*v > 0)) {
                before.reset();
                continue;
            }
            const QPointF at(x(t[k]), y(*v));
            // sharpFalls holds the index of the snapshot a fall arrives at, so the stretch leading
            // into k is the thick one and the triangle sits at its lower end.
            const bool fell = std::find(line.sharpFalls.begin(), line.sharpFalls.end(), int(k)) !=
                              line.sharpFalls.end();
            if (before) {
                p.setPen(QPen(ColourOf(line.cells[k].colour), StrokeWidth(fell)));
                p.drawLine(*before, at);
            }
            p.setPen(Qt::NoPen);
            p.setBrush(ColourOf(line.cells[k].colour));
            p.drawEllipse(at, kPointRadius, kPointRadius);
            if (fell) DownTriangle(p, at, kFallMarkSize);
            before = at;
            lastK = k;
        }
        // A scratching ends the line with a cross where the next point
        // would have stood, named there.
        for (int k : line.scratchings) {
            // The horse has no odds of its own at k, so the cross takes its height from the
            // snapshot before and its place in time from k: for k = 3, the odds of cell 2 at the
            // time of snapshot 3. That needs k to be at least 1. Without odds there either, the
            // cross sits on the plot's bottom edge.
            const std::optional<double> v = line.cells[std::size_t(k) - 1].Value();
            const QPointF at(x(t[std::size_t(k)]), y(v.value_or(kLowest)));
            p.setPen(QPen(Qt::black, 1.6));
            p.drawLine(at + QPointF(-4, -4), at + QPointF(4, 4));
            p.drawLine(at + QPointF(-4, 4), at + QPointF(4, -4));
            p.setFont(ChartFont(11, true));
            p.drawText(QRectF(at.x() + 6, at.y() - 7, 80, 14), Qt::AlignLeft | Qt::AlignVCenter,
                       QString::number(line.first) + " 取消");
        }
        // A scratched horse is already named at its cross, and a horse without a single point has
        // nowhere to put a number.
        if (lastK && line.scratchings.empty()) {
            const CellData& c = line.cells[*lastK];
            ends.push_back(
                End{y(*c.Value()), QString::number(line.first), ColourOf(c.colour), x(t[*lastK])});
        }
    }
    // Numbers at the line ends: where they would overlap, each run of them
    // is set a line apart around the middle of where its lines end.
    std::sort(ends.begin(), ends.end(), [](const End& a, const End& b) { return a.y < b.y; });
    // SpreadLabels needs ascending heights and keeps their order and number, so after the sort the
    // results go back by index.
    std::vector<double> ys;
    for (const End& e : ends) ys.push_back(e.y);
    SpreadLabels(ys);
    for (std::size_t k = 0; k < ends.size(); ++k) ends[k].y = ys[k];
    p.setFont(ChartFont(11, true));
    for (const End& e : ends) {
        p.setPen(e.colour);
        p.drawText(QRectF(e.x + 6, e.y - 7, 80, 14), Qt::AlignLeft | Qt::AlignVCenter, e.text);
    }

    // What the marks mean.
    p.setFont(ChartFont(11));
    // The triangle hangs above the point it is given. With the point at 532 and size 4.5 it spans
    // 524.8 to 531.1, level with the middle of the text box from 520 to 536.
    DownTriangle(p, QPointF(plot.left() + 10, kChartHeight - 8), 4.5);
    p.setPen(Qt::black);
    p.drawText(
        QRectF(plot.left() + 20, kChartHeight - 20, 600, 16), Qt::AlignLeft | Qt::AlignVCenter,
        Q(L10n::tr("急落: down by %1% or more since the snapshot before;  × 取消: scratched"))
            .arg(threshold, 0, 'f', 1));
    return image;
}

// The change from the first snapshot to the last in the viewer's triangle:
// falls (money coming in) red, rises blue, the deeper the larger.
QImage HeatMap(const RaceHistory& race, odds::OddsTable table, double threshold) {
    QImage image = BlankPicture(kWidth, kHeight);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Any table other than the bracket one is titled as the quinella, so the caller passes only
    // these two.
    const bool bracket = table == odds::OddsTable::BracketQuinella;
    Title(p, race,
          Q(bracket ? L10n::tr("枠連 change from the first snapshot to the last")
                    : L10n::tr("馬連 change from the first snapshot to the last")));

    const HeatLayout h = HeatLayoutOf(table);
    const int columns = h.columns;
    const int rows = h.rows;
    const double left = h.left, top = h.top;
    const double cw = h.cw, ch = h.ch;
    const int firstRow = h.firstRow;
    // The pairs the quinella market backs beyond the win market now.
    const BackedPairs backed(race, table);
    // Clears its brush at the end, because drawRect fills with the current brush: the frame of a
    // sharp fall would otherwise flood the cell with green.
    const auto backedMark = [&](const QRectF& cell) {
        const std::array<Point, 3> at =
            BackedMark(Box{cell.left(), cell.top(), cell.width(), cell.height()});
        const QPointF mark[] = {At(at[0]), At(at[1]), At(at[2])};
        p.setPen(Qt::NoPen);
        p.setBrush(ColourOf(kBackedFill));
        p.drawPolygon(mark, 3);
        p.setBrush(Qt::NoBrush);
    };

    p.setFont(ChartFont(11, true));
    for (int c = 0; c < columns; ++c)
        DrawHeading(p, QRectF(left + c * cw, top - 20, cw - 1, 18), c + 1);
    // Columns stand for a pair's first number and rows for its second; in the quinella the top row
    // is number 2.
    for (int r = 0; r < rows; ++r)
        DrawHeading(p, QRectF(left - 30, top + r * ch, 28, ch - 1), r + firstRow);

    for (const Line& line : race.Lines(table, threshold)) {
        const Box box = h.Cell(line.first, line.second);
        const QRectF cell(box.left, box.top, box.width, box.height);
        const CellData& last = line.cells.back();
        const QColor fill = ColourOf(HeatFill(line.changeFromFirstPct));
        const QString text = Q(HeatText(line));
        // Painted from the bottom up: fill, corner, frame, then the text, so that the figures stay
        // readable on top.
        p.fillRect(cell, fill);
        if (backed.Backed(line.first, line.second)) backedMark(cell);
        if (!line.sharpFalls.empty()) {
            p.setPen(QPen(ColourOf(kFallEdge), kHeatFrame));
            // The pen is 2.5 wide and reaches 1.25 to each side of the rectangle, so an inset of
            // 1.5 keeps the frame inside its own cell.
            p.drawRect(cell.adjusted(1.5, 1.5, -1.5, -1.5));
        }
        p.setPen(Qt::black);
        p.setFont(ChartFont(ch >= 30 ? 12 : 10));
        // The length bounds the read, so the text needs no terminator.
        const QString odds = QString::fromLatin1(last.cell.text, last.cell.length).trimmed();
        // A cell of 24 or more has room for the latest odds above the change; a lower one shows
        // the change alone.
        if (ch >= 24) {
            p.drawText(cell.adjusted(0, 1, 0, -ch / 2), Qt::AlignCenter, odds);
            p.drawText(cell.adjusted(0, ch / 2 - 1, 0, 0), Qt::AlignCenter, text);
        } else {
            p.drawText(cell, Qt::AlignCenter, text);
        }
    }

    p.setFont(ChartFont(11));
    const double legendY = top + rows * ch + 12;
    // Eleven swatches from -50 to +50 in tens, with white in the middle at k = 5. Changes beyond
    // either end share the end's colour.
    for (int k = 0; k <= 10; ++k) {
        p.fillRect(QRectF(left + k * 24, legendY, 24, 12), ColourOf(HeatFill(-50.0 + 10.0 * k)));
    }
    p.setPen(QColor(128, 128, 128));
    p.drawRect(QRectF(left, legendY, 11 * 24, 12));
    p.setPen(Qt::black);
    p.drawText(QRectF(left + 11 * 24 + 8, legendY - 2, kChartWidth - left - 11 * 24 - 8, 16),
               Qt::AlignLeft | Qt::AlignVCenter,
               Q(L10n::tr("−50% to +50%, the change of the odds;  framed: down by %1% or more "
                          "between two snapshots (急落)"))
                   .arg(threshold, 0, 'f', 1));
    // Explained only when the ratios exist, which the bracket table does not have.
    if (backed.shown()) {
        backedMark(QRectF(left, legendY + 17, 20, 20));
        p.setPen(Qt::black);
        p.drawText(QRectF(left + 28, legendY + 18, kChartWidth - left - 28, 16),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   Q(L10n::tr("green corner: backed %1 times or more beyond the win market "
                              "(Harville) in the last snapshot"))
                       .arg(kBackedRatio, 0, 'f', 1));
    }
    return image;
}

}  // namespace

bool DrawHistoryChart(const RaceHistory& race, std::optional<odds::OddsTable> table,
                      double thresholdPct, const std::string& path, std::string& why) {
    return DrawAndSave(
        [&] {
            // An empty optional equals neither table, so it falls through to the line chart and
            // *table is read only when it holds a value.
            if (table == odds::OddsTable::BracketQuinella || table == odds::OddsTable::Quinella)
                return HeatMap(race, *table, thresholdPct);
            return LineChart(race, thresholdPct);
        },
        path, why);
}

}  // namespace qodds
