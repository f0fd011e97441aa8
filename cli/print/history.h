// The history's printers: a table a person reads, and CSV, JSON and JSONL
// for programs.
#pragma once

#include <algorithm>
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

// TextOf, made in place for odds below 100000.0: the history's printers
// write one a cell. It is made in a word, which the printers store whole:
// built a byte at a time in memory, each wider load of it would wait for
// the bytes' stores.
[[gnu::always_inline]] inline PointText QuickText(OddsPoint point, odds::OddsTable table) {
    if (std::endian::native != std::endian::little || point.marker != odds::OddsMarker::None ||
        point.tenths < 0 || point.tenths >= 1000000)
        return TextOf(point, table);
    const unsigned n = unsigned(point.tenths);
    PointText t;
    t.length = 5;
    if (n < 10000) {
        // Byte k of the word is right[k]: three blanks, the hundreds and the
        // tens or blanks, the units, the point, the tenth.
        const unsigned m = n / 10;
        const std::uint64_t w = 0x002E'0000'0020'2020ull | std::uint64_t('0' + n % 10) << 56 |
                                std::uint64_t('0' + m % 10) << 40 |
                                std::uint64_t(m >= 10 ? '0' + m / 10 % 10 : ' ') << 32 |
                                std::uint64_t(m >= 100 ? '0' + m / 100 : ' ') << 24;
        std::memcpy(t.right, &w, 8);
        return t;
    }
    // The text put in from its end, the bytes before it blanks.
    std::uint64_t w = 0;
    int length = 0;
    const auto before = [&](unsigned c) {
        w |= std::uint64_t(c) << (8 * (7 - length));
        ++length;
    };
    const auto digitsBefore = [&](unsigned digits) {
        do {
            before('0' + digits % 10);
            digits /= 10;
        } while (digits);
    };
    if (table == odds::OddsTable::Win) {
        // "%d.%d" of the tenths.
        before('0' + n % 10);
        before('.');
        digitsBefore(n / 10);
    } else {
        // From 1000.0 in the pair tables, the whole number rounded, kept to
        // its first five digits.
        const unsigned whole = (n + 5) / 10;
        digitsBefore(whole < 100000 ? whole : whole / 10);
    }
    w |= 0x2020202020202020ull >> (8 * length);
    std::memcpy(t.right, &w, 8);
    t.length = std::max(5, length);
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
