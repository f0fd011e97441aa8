/*
 * Draws a race's bracket triangle, setting the odds of each bracket pair above the combined odds
 * of the quinella pairs it covers. Draw collects the win, bracket and quinella cells of the race,
 * lets CompareBracketsWithQuinella work out the rows, and paints one cell for each row it gets
 * back. The fill shows which side pays more and by how much, and the legend uses the same colour
 * function as the cells.
 */
#include "cli/draw/compare_chart.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "cli/draw/chart.h"
#include "cli/draw/picture.h"
#include "cli/l10n/l10n.h"
#include "cli/l10n/messages.h"
#include "cli/model/market.h"

namespace qodds {
namespace {

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

// The colour of a difference: green where the bracket pays more, orange
// where its pairs bought one by one do, the deeper the larger up to 20 %.
QColor SideColour(double differencePct) {
    // At +10% the depth is 0.5 and the fade 167, giving (167, 255, 167); at -10% it is (255, 210,
    // 167). Zero takes the second branch but comes out white.
    const double depth = std::min(1.0, std::abs(differencePct) / 20.0);
    const int fade = int(255 - 175 * depth);
    return differencePct > 0 ? QColor(fade, 255, fade) : QColor(255, 255 - int(90 * depth), fade);
}

std::vector<CellData> Cells(const Race& race, odds::OddsTable table) {
    std::vector<CellData> cells;
    // Copies the cells the visitor is shown into a list, since the comparison takes whole tables.
    ForEachCell(*race.record, table, [&](const CellData& c) { cells.push_back(c); });
    return cells;
}

QImage Draw(const Race& race) {
    QImage image = BlankPicture(kChartWidth, kChartHeight);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    DrawTitles(p, kChartWidth,
               Q(Utf8(race.label) + "  " +
                 L10n::tr("枠連 against the 馬連 pairs each bracket pair covers")),
               Q(Arg(L10n::tr("%1 runners; above: the bracket's odds, below: its pairs' "
                              "(1 / the sum of 1/odds)"),
                     {std::to_string(race.fields.entered)})));

    const auto rows = CompareBracketsWithQuinella(
        Cells(race, odds::OddsTable::Win), Cells(race, odds::OddsTable::BracketQuinella),
        Cells(race, odds::OddsTable::Quinella), race.fields.entered);
    const int n = odds::kBrackets;
    // The pitch from cell to cell; cells and headings are drawn 2 smaller, which leaves the white
    // gaps between them.
    const double left = 90, top = 84, cw = 96, ch = 46;
    p.setFont(ChartFont(12, true));
    for (int k = 0; k < n; ++k) {
        DrawHeading(p, QRectF(left + k * cw, top - 22, cw - 2, 20), k + 1);
        DrawHeading(p, QRectF(left - 34, top + k * ch, 32, ch - 2), k + 1);
    }
    // The viewer's triangle: bracket a's column, bracket b's row.
    for (const BracketAgainstQuinella& b : rows) {
        // Both numbers count from 1, so the pair 1-1 lies at the top left, at (90, 84). Places
        // without a row stay blank.
        const QRectF cell(left + (b.a - 1) * cw, top + (b.b - 1) * ch, cw - 2, ch - 2);
        // Grey marks a pair without a difference to show, as distinct from white for one of zero.
        p.fillRect(cell, b.differencePct ? SideColour(*b.differencePct) : QColor(230, 230, 230));
        p.setPen(Qt::black);
        p.setFont(ChartFont(13, true));
        // The two figures can be missing independently, so each has its own dash.
        p.drawText(cell.adjusted(0, 2, 0, -ch / 2), Qt::AlignCenter,
                   b.bracketOdds ? QString::number(*b.bracketOdds, 'f', 1) : QString("-"));
        p.setFont(ChartFont(12));
        p.drawText(cell.adjusted(0, ch / 2 - 2, 0, 0), Qt::AlignCenter,
                   b.synthetic ? QString::number(*b.synthetic, 'f', 1) : QString("-"));
    }

    p.setFont(ChartFont(11));
    const double legendY = top + n * ch + 14;
    // Nine swatches in steps of 5, with k = 4 at zero and white; larger differences look like the
    // ends.
    for (int k = 0; k <= 8; ++k) {
        const double pct = -20.0 + 5.0 * k;
        p.fillRect(QRectF(left + k * 24, legendY, 24, 12), SideColour(pct));
    }
    p.setPen(QColor(128, 128, 128));
    p.drawRect(QRectF(left, legendY, 9 * 24, 12));
    p.setPen(Qt::black);
    p.drawText(QRectF(left + 9 * 24 + 8, legendY - 2, kChartWidth - left - 9 * 24 - 8, 16),
               Qt::AlignLeft | Qt::AlignVCenter,
               Q(L10n::tr("−20% to +20%: green, the bracket pays more; orange, its pairs do")));
    return image;
}

}  // namespace

bool DrawBracketComparison(const Race& race, const std::string& path, std::string& why) {
    return DrawAndSave([&] { return Draw(race); }, path, why);
}

}  // namespace qodds
