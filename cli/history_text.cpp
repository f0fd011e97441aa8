#include <algorithm>

#include "cli/history.h"
#include "cli/races.h"
#include "cli/stream_out.h"

namespace qodds {
namespace {

// Texts are laid out in CP932, a column a byte, and converted at the end.
std::string PadLeft(std::string cp932, std::size_t width) {
    if (cp932.size() < width) cp932.insert(0, width - cp932.size(), ' ');
    return cp932;
}

std::string Percent(double pct) {
    std::string s;
    AppendFixed(s, pct, 1);
    if (s != "0.0" && s.front() != '-') s.insert(0, "+");
    return s + "%";
}

// The heading of a snapshot's column: its time, or what stands for none.
std::string SnapshotHeading(const Snapshot& s) {
    if (s.fields.oddsKind == OddsKind::Forecast) return "予想";
    if (s.fields.announced) return ClockText(*s.fields.announced);
    return s.fields.announcedRaw;
}

std::string Who(const Line& line) {
    if (!line.second) return PadLeft(std::to_string(line.first), 5);
    return PadLeft(std::to_string(line.first) + "-" + std::to_string(line.second), 5);
}

bool Has(const std::vector<int>& ks, std::size_t k) {
    return std::find(ks.begin(), ks.end(), int(k)) != ks.end();
}

constexpr std::size_t kColumn = 8;     // a snapshot: 7 for the text, 1 for the mark
constexpr std::size_t kPerBlock = 10;  // snapshots side by side in 100 columns

std::string TableText(const RaceHistory& race, odds::OddsTable table, double threshold,
                      std::string (*colourOn)(COLORREF)) {
    const std::vector<Line> lines = race.Lines(table, threshold);
    const std::size_t n = race.snapshots.size();
    std::string s = std::string(TableTitle(table)) + "\n";
    for (std::size_t from = 0; from < n; from += kPerBlock) {
        const std::size_t to = std::min(n, from + kPerBlock);
        const bool last = to == n;
        if (from > 0) s += "\n";
        std::string head = table == odds::OddsTable::Win ? "horse " : " pair ";
        for (std::size_t k = from; k < to; ++k)
            head += PadLeft(SnapshotHeading(race.snapshots[k]), kColumn - 1) + " ";
        if (last && n > 1) head += " from first";
        while (!head.empty() && head.back() == ' ') head.pop_back();
        s += head + "\n";
        for (const Line& line : lines) {
            std::string odds = Who(line) + " ";
            std::string change = "      ";
            for (std::size_t k = from; k < to; ++k) {
                const CellData& c = line.cells[k];
                std::string text(c.cell.text, std::size_t(c.cell.length));
                const std::string on = colourOn ? colourOn(c.colour) : std::string();
                const std::string pad(kColumn - 1 - std::min(kColumn - 1, text.size()), ' ');
                odds += pad + (on.empty() ? text : on + text + "\x1b[0m");
                odds += Has(line.sharpFalls, k) ? "v" : " ";
                std::string ch;
                if (Has(line.scratchings, k))
                    ch = "取消";
                else if (line.changePct[k])
                    ch = Percent(*line.changePct[k]);
                change += PadLeft(ch, kColumn - 1) + " ";
            }
            if (last && line.changeFromFirstPct)
                odds += PadLeft(Percent(*line.changeFromFirstPct), 11);
            while (!odds.empty() && odds.back() == ' ') odds.pop_back();
            while (!change.empty() && change.back() == ' ') change.pop_back();
            s += odds + "\n";
            if (!change.empty()) s += change + "\n";
        }
    }
    return s;
}

}  // namespace

std::string HistoryText(const RaceHistory& race, int number,
                        const std::vector<odds::OddsTable>& tables, double threshold,
                        std::string (*colourOn)(COLORREF)) {
    const RaceFields& f = race.fields();
    const std::size_t n = race.snapshots.size();
    std::string s = "[" + std::to_string(number) + "] " + f.label + "   " + std::to_string(n) +
                    (n == 1 ? " snapshot" : " snapshots") + ", " +
                    SnapshotHeading(race.snapshots.front()) + " to " +
                    SnapshotHeading(race.snapshots.back()) + "\n";
    for (odds::OddsTable t : tables) s += TableText(race, t, threshold, colourOn);
    return s;
}

std::string HistoryLegend(double threshold) {
    std::string pct;
    AppendFixed(pct, threshold, 1);
    return "\nv: down by " + pct +
           "% or more since the snapshot before (急落); 取消: scratched since the snapshot "
           "before\n";
}

}  // namespace qodds
