/*
 * Draws the day's movers as a table of races, with steamers as chips on the left and drifters on
 * the right. Draw first groups the board's two lists by race, because the number of races sets the
 * height of the image, and only then creates the picture and paints it row by row. The rows hold
 * pointers into the board, which must stay unchanged while it is drawn.
 */
#include "cli/draw/movers_chart.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <map>

#include "cli/draw/chart.h"
#include "cli/draw/picture.h"
#include "cli/l10n/l10n.h"
#include "cli/l10n/messages.h"

namespace qodds {
namespace {

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

constexpr int kPerSide = 3;          // the largest moves of each side a race shows
constexpr double kDeepest = 5.0;     // share points at which a chip's colour is deepest
constexpr double kLabelWidth = 250;  // the race's label
constexpr double kRowHeight = 34;
constexpr double kTop = 92;  // the first race's row

// Steamers red and drifters blue, as the text's colours; the deeper the
// larger the move in implied share.
QColor MoveColour(double sharePoints) {
    // The fade starts at 235, so even the smallest move is tinted. At +2.5 points it is 160,
    // giving (255, 160, 160); at -2.5 the colour is (160, 170, 255).
    const double depth = std::min(1.0, std::abs(sharePoints) / kDeepest);
    const int fade = int(235 - 150 * depth);
    return sharePoints > 0 ? QColor(255, fade, fade) : QColor(fade, fade + int(20 * depth), 255);
}

// A win move is named by its one number, other moves as a pair, with a prefix that keeps brackets
// apart from horses.
QString Who(const Alert& m) {
    if (m.table == odds::OddsTable::Win) return QString::number(m.first);
    const QString pair = QString("%1-%2").arg(m.first).arg(m.second);
    return m.table == odds::OddsTable::BracketQuinella ? QString::fromUtf8("枠") + pair : pair;
}

struct Row {
    const RaceHistory* race = nullptr;
    // Borrowed pointers to the board's own entries; nothing here is copied or freed.
    std::vector<const Mover*> steamers, drifters;  // the largest first, as the board has them
};

// The name stands on the left, with the odds and the share change in two lines on the right. Fonts
// and pen are set here, so callers need not prepare them.
void Chip(QPainter& p, const QRectF& at, const Mover& v) {
    QPainterPath path;
    path.addRoundedRect(at, 5, 5);
    p.fillPath(path, MoveColour(v.move.sharePoints));
    // A move that met an alert rule is framed.
    p.setPen(v.move.rules.empty()
                 ? QPen(QColor(160, 160, 160), 1)
                 : QPen(v.move.sharePoints > 0 ? QColor(160, 0, 0) : QColor(0, 0, 160), 2));
    // Draws only the outline, as no brush is set on this painter; with one, the colour just filled
    // in would be painted over.
    p.drawPath(path);
    p.setPen(Qt::black);
    p.setFont(ChartFont(13, true));
    const QRectF who(at.left() + 6, at.top(), 38, at.height());
    p.drawText(who, Qt::AlignLeft | Qt::AlignVCenter, Who(v.move));
    p.setFont(ChartFont(11));
    const QRectF rest(at.left() + 40, at.top() + 1, at.width() - 44, at.height() / 2);
    p.drawText(rest, Qt::AlignRight | Qt::AlignVCenter,
               QString("%1 → %2").arg(v.move.oddsBefore, 0, 'f', 1).arg(v.move.oddsNow, 0, 'f', 1));
    p.drawText(rest.translated(0, at.height() / 2 - 2), Qt::AlignRight | Qt::AlignVCenter,
               QString("%1%2 pt")
                   .arg(v.move.sharePoints > 0 ? "+" : "")
                   .arg(v.move.sharePoints, 0, 'f', 2));
}

QImage Draw(const MoversBoard& board) {
    // The races down in the day's order (the board's races are in it), each
    // with its largest moves first.
    std::map<const RaceHistory*, Row> byRace;
    for (const Mover& v : board.steamers) {
        Row& r = byRace[v.race];
        r.race = v.race;
        // Keeps the first three met, which are the largest only because the board's lists are
        // sorted that way.
        if (r.steamers.size() < kPerSide) r.steamers.push_back(&v);
    }
    for (const Mover& v : board.drifters) {
        // A race with moves on one side only still gets a row, with the other half left empty.
        Row& r = byRace[v.race];
        r.race = v.race;
        if (r.drifters.size() < kPerSide) r.drifters.push_back(&v);
    }
    const int rows = int(byRace.size());
    // An empty board keeps the height of one row for its message. Five races give 92 + 170 + 44 =
    // 306.
    const int height = int(kTop + std::max(1, rows) * kRowHeight + 44);
    QImage image = BlankPicture(kChartWidth, height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    DrawTitles(p, kChartWidth, Q(L10n::tr("Movers of the day: steamers and drifters")),
               Q(Arg(L10n::tr("%1 races; each race's largest moves in implied share first"),
                     {std::to_string(rows)})));

    // Each side is 345 wide, so a chip has 115, of which 6 are left as a gap. Steamers run from
    // 250 to 595, drifters from 605 to 950.
    const double side = (kChartWidth - kLabelWidth - 20) / 2;
    const double chipWidth = side / kPerSide;
    const double steamersX = kLabelWidth, driftersX = kLabelWidth + side + 10;
    p.setFont(ChartFont(13, true));
    p.setPen(QColor(160, 0, 0));
    p.drawText(QRectF(steamersX, kTop - 30, side, 22), Qt::AlignLeft | Qt::AlignVCenter,
               Q(L10n::tr("Steamers (backed: implied share up)")));
    p.setPen(QColor(0, 0, 160));
    p.drawText(QRectF(driftersX, kTop - 30, side, 22), Qt::AlignLeft | Qt::AlignVCenter,
               Q(L10n::tr("Drifters (implied share down)")));

    if (rows == 0) {
        p.setPen(QColor(96, 96, 96));
        p.setFont(ChartFont(13));
        p.drawText(QRectF(0, kTop, kChartWidth, kRowHeight), Qt::AlignCenter,
                   Q(L10n::tr("no moves")));
    }
    int k = 0;
    for (const auto& [race, row] : byRace) {
        const double y = kTop + k * kRowHeight;
        // The shading of alternate rows goes down first, or it would cover the label and the
        // chips.
        if (k % 2 == 1) p.fillRect(QRectF(0, y, kChartWidth, kRowHeight), QColor(246, 246, 246));
        p.setPen(Qt::black);
        p.setFont(ChartFont(12));
        p.drawText(QRectF(10, y, kLabelWidth - 16, kRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   Q(Utf8(race->fields().label)));
        for (std::size_t c = 0; c < row.steamers.size(); ++c)
            Chip(p, QRectF(steamersX + c * chipWidth, y + 2, chipWidth - 6, kRowHeight - 4),
                 *row.steamers[c]);
        for (std::size_t c = 0; c < row.drifters.size(); ++c)
            Chip(p, QRectF(driftersX + c * chipWidth, y + 2, chipWidth - 6, kRowHeight - 4),
                 *row.drifters[c]);
        ++k;
    }

    // The legend: the colours' depth, and what a frame means.
    const double legendY = kTop + std::max(1, rows) * kRowHeight + 16;
    p.setFont(ChartFont(11));
    for (int s = 0; s <= 10; ++s) {
        // Eleven swatches from -5 to +5, one point apart; the middle one, at zero, is the palest
        // blue.
        const double pts = -kDeepest + s * kDeepest / 5;
        p.fillRect(QRectF(10 + s * 20, legendY, 20, 12), MoveColour(pts));
    }
    p.setPen(QColor(128, 128, 128));
    p.drawRect(QRectF(10, legendY, 11 * 20, 12));
    p.setPen(Qt::black);
    p.drawText(QRectF(10 + 11 * 20 + 8, legendY - 2, kChartWidth - 11 * 20 - 28, 16),
               Qt::AlignLeft | Qt::AlignVCenter,
               Q(L10n::tr("−5 to +5 share points: blue, drifting; red, backed; framed, an alert "
                          "rule met; odds first → last")));
    return image;
}

}  // namespace

bool DrawMoversBoard(const MoversBoard& board, const std::string& path, std::string& why) {
    return DrawAndSave([&] { return Draw(board); }, path, why);
}

}  // namespace qodds
