// The history's printers: a table a person reads, and CSV, JSON and JSONL
// for programs.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cli/model/alerts.h"
#include "cli/model/history.h"
#include "cli/model/request.h"
#include "winplat/base/wintypes.h"

namespace qodds {

class Out;

// TextOf, made in place for the common odds below 1000.0, "%d.%d" right-
// aligned in five in any table: the history's printers write one a cell.
// It is made in a word, which the printers store whole: built a byte at a
// time in memory, each wider load of it would wait for the bytes' stores.
[[gnu::always_inline]] inline PointText QuickText(OddsPoint point, odds::OddsTable table) {
    if (point.marker != odds::OddsMarker::None || point.tenths < 0 || point.tenths >= 10000)
        return TextOf(point, table);
    const unsigned n = unsigned(point.tenths);
    const unsigned m = n / 10;
    PointText t;
    t.length = 5;
    if constexpr (std::endian::native == std::endian::little) {
        // Byte k of the word is right[k]: three blanks, the hundreds and the
        // tens or blanks, the units, the point, the tenth.
        const std::uint64_t w = 0x002E'0000'0020'2020ull | std::uint64_t('0' + n % 10) << 56 |
                                std::uint64_t('0' + m % 10) << 40 |
                                std::uint64_t(m >= 10 ? '0' + m / 10 % 10 : ' ') << 32 |
                                std::uint64_t(m >= 100 ? '0' + m / 100 : ' ') << 24;
        std::memcpy(t.right, &w, 8);
    } else {
        std::memset(t.right, ' ', sizeof t.right);
        t.right[7] = char('0' + n % 10);
        t.right[6] = '.';
        t.right[5] = char('0' + m % 10);
        if (m >= 10) t.right[4] = char('0' + m / 10 % 10);
        if (m >= 100) t.right[3] = char('0' + m / 100);
    }
    return t;
}
// The words of the history's table, in the user's language and laid out as
// the table is, in CP932 (a column a byte): the title of each table, the
// headings of the horse's and the pair's column (at most 5 columns), that
// of the change from the first (at most 11), and the line above the tables
// of one snapshot or many, with %1 the count and %2 and %3 the first and
// last snapshot's times.
struct HistoryWords {
    std::string title[3];
    std::string horse, pair, fromFirst;
    std::string snapshot, snapshots;
};
// A race's history as a table a person reads in width columns: per table,
// as many snapshots side by side as fit (more in further blocks, the latest
// last), each horse or pair on two lines: its odds, then the change from
// the snapshot before; rows of a horse or pair no snapshot has (void) only
// when allRows is set. The lines are laid out in CP932, a column a byte,
// and written to out in UTF-8. index, when the race has one, heads it as
// list shows it. colourOn, when given, gives a terminal's escape for a
// colour class.
void HistoryText(Out& out, const RaceHistory& race, std::optional<long long> index,
                 const std::vector<odds::OddsTable>& tables, double thresholdPct,
                 std::string (*colourOn)(COLORREF), const HistoryWords& words, int width,
                 bool allRows, const AlertMarks* marks = nullptr);

// A race of the history as the user knows it: by the index list gives the
// first record of it read from FILEs; a race only stored has none.
struct HistoryRace {
    RaceHistory race;
    std::optional<long long> index;
    // Where rules beyond the threshold are asked for: the alerts along it,
    // which then stand for its sharp falls in the marks.
    std::optional<AlertMarks> marks;
};

// Writes the races to standard output as the request's format asks. False
// when writing failed, having said why.
bool PrintHistory(const Request& request, const std::vector<HistoryRace>& races,
                  bool (*write)(std::string_view bytes) = nullptr);

// The history's alerts by the request's rules, where it asks for more than
// the threshold: each race's marks made, and whether any race has one.
bool MarkHistoryAlerts(const Request& request, std::vector<HistoryRace>& races);

// --since and --latest: the race cut to the moves into the snapshots they
// name, from the snapshot before the first of them.
void NarrowHistory(const Request& request, RaceHistory& race);

// A fall of at least the threshold between two snapshots in a table the
// request names (all three for none).
bool AnySharpFall(const RaceHistory& race, std::optional<odds::OddsTable> table, double threshold);

}  // namespace qodds
