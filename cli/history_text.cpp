/*
 * Renders one race's odds history as plain text tables, with a legend for their marks. HistoryText
 * writes a heading and then has TableText append each requested table to the same string.
 * TableText gets its rows from race.Lines() and splits the snapshots into blocks; a row's cells
 * and changes are looked up by snapshot index, so they must line up with race.snapshots. The small
 * helpers pad, format and trim on that shared string, which is why row starts are kept as offsets.
 */
#include <algorithm>

#include "cli/history.h"
#include "cli/races.h"
#include "cli/stream_out.h"

namespace qodds {
namespace {

// The heading of a snapshot's column: its time, or what stands for none.
std::string SnapshotHeading(const Snapshot& s) {
    // Tested first, so a forecast shows this label even when it has an announced time.
    if (s.fields.oddsKind == OddsKind::Forecast) return "予想";
    if (s.fields.announced) return ClockText(*s.fields.announced);
    return s.fields.announcedRaw;
}

std::string Who(const Line& line) {
    // A second number of 0 means a single horse: 7 and 0 give "7", 3 and 7 give "3-7".
    if (!line.second) return std::to_string(line.first);
    return std::to_string(line.first) + "-" + std::to_string(line.second);
}

bool Has(const std::vector<int>& ks, std::size_t k) {
    return std::find(ks.begin(), ks.end(), int(k)) != ks.end();
}

constexpr std::size_t kColumn = 8;     // a snapshot: 7 for the text, 1 for the mark
constexpr std::size_t kPerBlock = 10;  // snapshots side by side in 100 columns

// Texts are laid out in CP932, a column a byte, and converted at the end.
void AppendRight(std::string& s, std::string_view text, std::size_t width) {
    // Longer text is appended uncut and pushes the rest of the row to the right.
    if (text.size() < width) s.append(width - text.size(), ' ');
    s += text;
}

// "+1.5%", "-20.0%", "0.0%".
std::string_view Percent(double pct, std::string& buf) {
    // The returned view points into buf, so it must be used before the next call with the same
    // buffer.
    buf.clear();
    AppendFixed(buf, pct, 1);
    // The sign is decided on the formatted text, so a change shown as 0.0 gets no plus.
    if (buf != "0.0" && buf.front() != '-') buf.insert(0, 1, '+');
    buf += '%';
    return buf;
}

void TrimLine(std::string& s, std::size_t start) {
    while (s.size() > start && s.back() == ' ') s.pop_back();
}

// Appends the table straight to s; a history of a thousand snapshots makes
// a few megabytes of it.
void TableText(std::string& s, const RaceHistory& race, odds::OddsTable table, double threshold,
               std::string (*colourOn)(COLORREF)) {
    const std::vector<Line> lines = race.Lines(table, threshold);
    const std::size_t n = race.snapshots.size();
    // Blocks times rows, two text lines each, about 100 bytes a line: 25 snapshots and 18 rows
    // reserve 3 * 19 * 2 * 100 = 11400 bytes. It is only an estimate; colour codes may take more.
    s.reserve(s.size() + (n / kPerBlock + 1) * (lines.size() + 1) * 2 * (kColumn * kPerBlock + 20));
    s += TableTitle(table);
    s += '\n';
    std::string number;
    // 25 snapshots give blocks 0-9, 10-19 and 20-24; with none, only the title is written.
    for (std::size_t from = 0; from < n; from += kPerBlock) {
        const std::size_t to = std::min(n, from + kPerBlock);
        const bool last = to == n;
        if (from > 0) s += '\n';
        std::size_t start = s.size();
        s += table == odds::OddsTable::Win ? "horse " : " pair ";
        for (std::size_t k = from; k < to; ++k) {
            AppendRight(s, SnapshotHeading(race.snapshots[k]), kColumn - 1);
            s += ' ';
        }
        if (last && n > 1) s += " from first";
        TrimLine(s, start);
        s += '\n';
        for (const Line& line : lines) {
            start = s.size();
            AppendRight(s, Who(line), 5);
            s += ' ';
            for (std::size_t k = from; k < to; ++k) {
                const CellData& c = line.cells[k];
                const std::string_view text(c.cell.text, std::size_t(c.cell.length));
                // Padding goes in before the colour code, whose bytes take no column and must not
                // count towards the width.
                if (text.size() < kColumn - 1) s.append(kColumn - 1 - text.size(), ' ');
                if (colourOn && !colourOn(c.colour).empty()) {
                    s += colourOn(c.colour);
                    s += text;
                    s += "\x1b[0m";
                } else {
                    s += text;
                }
                s += Has(line.sharpFalls, k) ? 'v' : ' ';
            }
            // The width of 11 matches the " from first" heading.
            if (last && line.changeFromFirstPct)
                AppendRight(s, Percent(*line.changeFromFirstPct, number), 11);
            TrimLine(s, start);
            s += '\n';
            start = s.size();
            s += "      ";
            for (std::size_t k = from; k < to; ++k) {
                // A scratching takes the place of any percentage in that cell.
                if (Has(line.scratchings, k))
                    AppendRight(s, "取消", kColumn - 1);
                else if (line.changePct[k])
                    AppendRight(s, Percent(*line.changePct[k], number), kColumn - 1);
                else
                    s.append(kColumn - 1, ' ');
                s += ' ';
            }
            TrimLine(s, start);
            // A row with no change or scratching is trimmed back to start and leaves no blank
            // line.
            if (s.size() > start) s += '\n';
        }
    }
}

}  // namespace

// The race must hold at least one snapshot, since the heading reads the first and the last.
std::string HistoryText(const RaceHistory& race, int number,
                        const std::vector<odds::OddsTable>& tables, double threshold,
                        std::string (*colourOn)(COLORREF)) {
    const RaceFields& f = race.fields();
    const std::size_t n = race.snapshots.size();
    std::string s = "[" + std::to_string(number) + "] " + f.label + "   " + std::to_string(n) +
                    (n == 1 ? " snapshot" : " snapshots") + ", " +
                    SnapshotHeading(race.snapshots.front()) + " to " +
                    SnapshotHeading(race.snapshots.back()) + "\n";
    for (odds::OddsTable t : tables) TableText(s, race, t, threshold, colourOn);
    return s;
}

// Pass the threshold given to HistoryText, or the legend states a different limit from the one the
// tables were built with.
std::string HistoryLegend(double threshold) {
    std::string pct;
    AppendFixed(pct, threshold, 1);
    return "\nv: down by " + pct +
           "% or more since the snapshot before (急落); 取消: scratched since the snapshot "
           "before\n";
}

}  // namespace qodds
