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

#include "cli/draw/picture.h"
#include "cli/l10n/l10n.h"
#include "cli/l10n/messages.h"
#include "cli/model/market.h"
#include "cli/model/races.h"
#include "odds/colours.h"
#include "res/quillora_res.h"
#include "winplat/qt/start.h"

namespace qodds {
namespace {

constexpr double kLowest = 1.0;
constexpr double kHighest = 999.9;

QColor ColourOf(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

std::string SnapshotTime(const Snapshot& s) {
    if (s.fields.oddsKind == OddsKind::Forecast) return "予想";
    if (s.fields.announced) return ClockText(*s.fields.announced);
    return "?";
}

// Where each snapshot stands on the time axis, in minutes: announcement
// times as they are; forecast odds and snapshots without a time of the
// clock before the first timed one, a step apart.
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
    const double step = any ? std::max(5.0, (last - first) / 10.0) : 1.0;
    for (std::size_t u = 0; u < untimed.size(); ++u)
        t[untimed[u]] = first - step * double(untimed.size() - u);
    return t;
}

double TickStep(double span) {
    for (double step : {1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 240.0})
        if (span / step <= 10.0) return step;
    return 480.0;
}

void Title(QPainter& p, const RaceHistory& race, const QString& what) {
    p.setPen(Qt::black);
    p.setFont(ChartFont(18, true));
    p.drawText(QRectF(0, 8, kChartWidth, 26), Qt::AlignHCenter | Qt::AlignVCenter,
               Q(Utf8(race.fields().label)) + "  " + what);
    const std::size_t n = race.snapshots.size();
    p.setFont(ChartFont(12));
    p.setPen(QColor(64, 64, 64));
    p.drawText(QRectF(0, 34, kChartWidth, 18), Qt::AlignHCenter | Qt::AlignVCenter,
               Q(n == 1 ? L10n::tr("%1 snapshot, %2 – %3") : L10n::tr("%1 snapshots, %2 – %3"))
                   .arg(n)
                   .arg(Q(SnapshotTime(race.snapshots.front())))
                   .arg(Q(SnapshotTime(race.snapshots.back()))));
}

void DownTriangle(QPainter& p, QPointF at, double size) {
    QPainterPath path;
    path.moveTo(at.x() - size, at.y() - size * 1.6);
    path.lineTo(at.x() + size, at.y() - size * 1.6);
    path.lineTo(at.x(), at.y() - size * 0.2);
    path.closeSubpath();
    p.setBrush(QColor(255, 0, 0));
    p.setPen(QPen(QColor(128, 0, 0), 1));
    p.drawPath(path);
}

QImage LineChart(const RaceHistory& race, double threshold) {
    QImage image(kChartWidth, kChartHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    Title(p, race, Q(L10n::tr("単勝オッズ推移 (win odds)")));

    const QRectF plot(78, 64, kChartWidth - 78 - 96, kChartHeight - 64 - 58);
    const double decades = std::log10(kHighest / kLowest);
    const auto y = [&](double v) {
        v = std::clamp(v, kLowest, kHighest);
        return plot.bottom() - std::log10(v / kLowest) / decades * plot.height();
    };
    const std::vector<double> t = TimesOf(race);
    const double t0 = *std::min_element(t.begin(), t.end());
    const double t1 = *std::max_element(t.begin(), t.end());
    const auto x = [&](double minutes) {
        if (t1 <= t0) return plot.center().x();
        return plot.left() + (minutes - t0) / (t1 - t0) * plot.width();
    };

    // Odds grid: 1, 2, 5 in each decade; the colour classes' bounds at 10,
    // 50, 100 and 1000 in the grid's own lines.
    p.setFont(ChartFont(11));
    for (double decade = 1.0; decade < 1000.0; decade *= 10.0) {
        for (double m : {1.0, 2.0, 5.0}) {
            const double v = decade * m;
            const double yy = y(v);
            const bool bound = v == 10.0 || v == 50.0 || v == 100.0;
            p.setPen(QPen(bound ? QColor(150, 150, 150) : QColor(220, 220, 220), 1,
                          bound ? Qt::DashLine : Qt::SolidLine));
            p.drawLine(QPointF(plot.left(), yy), QPointF(plot.right(), yy));
            p.setPen(Qt::black);
            p.drawText(QRectF(plot.left() - 48, yy - 8, 42, 16), Qt::AlignRight | Qt::AlignVCenter,
                       QString::number(v, 'f', v < 10 ? 1 : 0));
        }
    }
    p.drawText(QRectF(plot.left() - 48, y(kHighest) - 8, 42, 16), Qt::AlignRight | Qt::AlignVCenter,
               "999.9");
    p.save();
    p.translate(18, plot.center().y());
    p.rotate(-90);
    p.drawText(QRectF(-120, -10, 240, 20), Qt::AlignCenter, Q(L10n::tr("odds (logarithmic)")));
    p.restore();

    // Time axis at true intervals.
    p.setPen(Qt::black);
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    p.drawLine(plot.bottomLeft(), plot.topLeft());
    double timedFirst = 1e9, timedLast = -1e9;
    for (std::size_t k = 0; k < t.size(); ++k) {
        if (!race.snapshots[k].fields.announced) {
            const double xx = x(t[k]);
            p.drawLine(QPointF(xx, plot.bottom()), QPointF(xx, plot.bottom() + 5));
            p.drawText(QRectF(xx - 30, plot.bottom() + 6, 60, 16), Qt::AlignCenter,
                       Q(SnapshotTime(race.snapshots[k])));
            continue;
        }
        timedFirst = std::min(timedFirst, t[k]);
        timedLast = std::max(timedLast, t[k]);
    }
    if (timedFirst <= timedLast) {
        const double step = TickStep(timedLast - timedFirst);
        for (double m = std::ceil(timedFirst / step) * step; m <= timedLast + 1e-9; m += step) {
            const double xx = x(m);
            p.setPen(QPen(QColor(235, 235, 235), 1));
            p.drawLine(QPointF(xx, plot.top()), QPointF(xx, plot.bottom()));
            p.setPen(Qt::black);
            p.drawLine(QPointF(xx, plot.bottom()), QPointF(xx, plot.bottom() + 5));
            p.drawText(QRectF(xx - 30, plot.bottom() + 6, 60, 16), Qt::AlignCenter,
                       Q(ClockText(int(m))));
        }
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
    std::vector<End> ends;
    const std::vector<Line> lines = race.Lines(odds::OddsTable::Win, threshold);
    for (const Line& line : lines) {
        std::optional<QPointF> before;
        std::optional<std::size_t> lastK;
        for (std::size_t k = 0; k < line.cells.size(); ++k) {
            const std::optional<double> v = line.cells[k].Value();
            if (!v || !(*v > 0)) {
                before.reset();
                continue;
            }
            const QPointF at(x(t[k]), y(*v));
            const bool fell = std::find(line.sharpFalls.begin(), line.sharpFalls.end(), int(k)) !=
                              line.sharpFalls.end();
            if (before) {
                p.setPen(QPen(ColourOf(line.cells[k].colour), fell ? 3.0 : 1.6));
                p.drawLine(*before, at);
            }
            p.setPen(Qt::NoPen);
            p.setBrush(ColourOf(line.cells[k].colour));
            p.drawEllipse(at, 2.2, 2.2);
            if (fell) DownTriangle(p, at, 5);
            before = at;
            lastK = k;
        }
        // A scratching ends the line with a cross where the next point
        // would have stood, named there.
        for (int k : line.scratchings) {
            const std::optional<double> v = line.cells[std::size_t(k) - 1].Value();
            const QPointF at(x(t[std::size_t(k)]), y(v.value_or(kLowest)));
            p.setPen(QPen(Qt::black, 1.6));
            p.drawLine(at + QPointF(-4, -4), at + QPointF(4, 4));
            p.drawLine(at + QPointF(-4, 4), at + QPointF(4, -4));
            p.setFont(ChartFont(11, true));
            p.drawText(QRectF(at.x() + 6, at.y() - 7, 80, 14), Qt::AlignLeft | Qt::AlignVCenter,
                       QString::number(line.first) + " 取消");
        }
        if (lastK && line.scratchings.empty()) {
            const CellData& c = line.cells[*lastK];
            ends.push_back(
                End{y(*c.Value()), QString::number(line.first), ColourOf(c.colour), x(t[*lastK])});
        }
    }
    // Numbers at the line ends: where they would overlap, each run of them
    // is set a line apart around the middle of where its lines end.
    std::sort(ends.begin(), ends.end(), [](const End& a, const End& b) { return a.y < b.y; });
    constexpr double kGap = 12.0;
    struct Run {
        std::size_t first, count;
        double sum, top;
    };
    std::vector<Run> runs;
    for (std::size_t k = 0; k < ends.size(); ++k) {
        runs.push_back(Run{k, 1, ends[k].y, ends[k].y});
        while (runs.size() > 1) {
            Run& a = runs[runs.size() - 2];
            const Run& b = runs.back();
            if (a.top + double(a.count) * kGap <= b.top) break;
            a.count += b.count;
            a.sum += b.sum;
            a.top = a.sum / double(a.count) - double(a.count - 1) * kGap / 2;
            a.top = std::clamp(a.top, plot.top(),
                               std::max(plot.top(), plot.bottom() - double(a.count - 1) * kGap));
            runs.pop_back();
        }
    }
    for (const Run& run : runs)
        for (std::size_t k = 0; k < run.count; ++k)
            ends[run.first + k].y = run.top + double(k) * kGap;
    p.setFont(ChartFont(11, true));
    for (const End& e : ends) {
        p.setPen(e.colour);
        p.drawText(QRectF(e.x + 6, e.y - 7, 80, 14), Qt::AlignLeft | Qt::AlignVCenter, e.text);
    }

    // What the marks mean.
    p.setFont(ChartFont(11));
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
    QImage image(kChartWidth, kChartHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const bool bracket = table == odds::OddsTable::BracketQuinella;
    Title(p, race,
          Q(bracket ? L10n::tr("枠連 change from the first snapshot to the last")
                    : L10n::tr("馬連 change from the first snapshot to the last")));

    const int columns = bracket ? odds::kBrackets : odds::kHorses - 1;
    const int rows = columns;
    const double left = 60, top = 84;
    const double cw = std::min(70.0, (kChartWidth - left - 30) / columns);
    const double ch = std::min(40.0, (kChartHeight - top - 50) / rows);
    const int firstRow = bracket ? 1 : 2;
    // The pairs the quinella market backs beyond the win market now.
    std::optional<WinMarketRatios> ratios;
    if (!bracket) ratios.emplace(*race.snapshots.back().record);
    const auto backedMark = [&](const QRectF& cell) {
        const double side = std::min(cell.width(), cell.height()) * 0.45;
        const QPointF corner = cell.topRight();
        const QPointF mark[] = {corner, corner - QPointF(side, 0), corner + QPointF(0, side)};
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 110, 0));
        p.drawPolygon(mark, 3);
        p.setBrush(Qt::NoBrush);
    };

    p.setFont(ChartFont(11, true));
    for (int c = 0; c < columns; ++c) {
        const QRectF r(left + c * cw, top - 20, cw - 1, 18);
        p.fillRect(r, Qt::black);
        p.setPen(Qt::white);
        p.drawText(r, Qt::AlignCenter, QString::number(c + 1));
    }
    for (int r = 0; r < rows; ++r) {
        const QRectF box(left - 30, top + r * ch, 28, ch - 1);
        p.fillRect(box, Qt::black);
        p.setPen(Qt::white);
        p.drawText(box, Qt::AlignCenter, QString::number(r + firstRow));
    }

    for (const Line& line : race.Lines(table, threshold)) {
        const QRectF cell(left + (line.first - 1) * cw, top + (line.second - firstRow) * ch, cw - 1,
                          ch - 1);
        const CellData& last = line.cells.back();
        QColor fill(230, 230, 230);
        QString text;
        if (line.changeFromFirstPct) {
            const double pct = *line.changeFromFirstPct;
            const double depth = std::min(1.0, std::abs(pct) / 50.0);
            const int fade = int(255 - 190 * depth);
            fill = pct < 0 ? QColor(255, fade, fade) : QColor(fade, fade, 255);
            const long rounded = std::lround(pct);
            text = rounded == 0 ? QString("0%")
                                : QString("%1%2%").arg(rounded > 0 ? "+" : "").arg(rounded);
        } else if (const char* m = MarkerName(last.marker)) {
            text = std::strcmp(m, "scratched") == 0 ? "取消" : std::strcmp(m, "void") == 0 ? "" : m;
        }
        p.fillRect(cell, fill);
        if (ratios) {
            const std::optional<double> ratio = ratios->Of(line.first, line.second);
            if (ratio && OverBacked(*ratio, kPairAnomaly)) backedMark(cell);
        }
        if (!line.sharpFalls.empty()) {
            p.setPen(QPen(QColor(128, 0, 0), 2.5));
            p.drawRect(cell.adjusted(1.5, 1.5, -1.5, -1.5));
        }
        p.setPen(Qt::black);
        p.setFont(ChartFont(ch >= 30 ? 12 : 10));
        const QString odds = QString::fromLatin1(last.cell.text, last.cell.length).trimmed();
        if (ch >= 24) {
            p.drawText(cell.adjusted(0, 1, 0, -ch / 2), Qt::AlignCenter, odds);
            p.drawText(cell.adjusted(0, ch / 2 - 1, 0, 0), Qt::AlignCenter, text);
        } else {
            p.drawText(cell, Qt::AlignCenter, text);
        }
    }

    p.setFont(ChartFont(11));
    const double legendY = top + rows * ch + 12;
    for (int k = 0; k <= 10; ++k) {
        const double pct = -50.0 + 10.0 * k;
        const double depth = std::min(1.0, std::abs(pct) / 50.0);
        const int fade = int(255 - 190 * depth);
        p.fillRect(QRectF(left + k * 24, legendY, 24, 12),
                   pct < 0 ? QColor(255, fade, fade) : QColor(fade, fade, 255));
    }
    p.setPen(QColor(128, 128, 128));
    p.drawRect(QRectF(left, legendY, 11 * 24, 12));
    p.setPen(Qt::black);
    p.drawText(QRectF(left + 11 * 24 + 8, legendY - 2, kChartWidth - left - 11 * 24 - 8, 16),
               Qt::AlignLeft | Qt::AlignVCenter,
               Q(L10n::tr("−50% to +50%, the change of the odds;  framed: down by %1% or more "
                          "between two snapshots (急落)"))
                   .arg(threshold, 0, 'f', 1));
    if (ratios) {
        backedMark(QRectF(left, legendY + 17, 20, 20));
        p.setPen(Qt::black);
        p.drawText(QRectF(left + 28, legendY + 18, kChartWidth - left - 28, 16),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   Q(L10n::tr("green corner: backed %1 times or more beyond the win market "
                              "(Harville) in the last snapshot"))
                       .arg(kPairAnomaly, 0, 'f', 1));
    }
    return image;
}

}  // namespace

bool DrawHistoryChart(const RaceHistory& race, std::optional<odds::OddsTable> table,
                      double thresholdPct, const std::string& path, std::string& why) {
    // A painter needs the toolkit for its fonts; the picture is the same
    // offscreen whatever the environment names, and needs no display.
    winplat::RegisterResources(&quillora::ProgramResources());
    const winplat::Toolkit toolkit({"quillora-odds", winplat::Screen::Offscreen, false});
    QImage image;
    if (table == odds::OddsTable::BracketQuinella || table == odds::OddsTable::Quinella)
        image = HeatMap(race, *table, thresholdPct);
    else
        image = LineChart(race, thresholdPct);
    return SavePicture(image, path, why);
}

}  // namespace qodds
