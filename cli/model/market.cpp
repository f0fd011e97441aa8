/*
 * Turns the odds of a race's win, bracket quinella and quinella tables into books, probabilities
 * and comparisons between pools. The pool figures come by two paths: PoolOf works from decoded
 * cells and keeps the ranked list, while PoolFiguresOf, BookOf and BookPctOf go through BookSum
 * straight over the record's bytes. Both paths use the same arithmetic in the same order, so their
 * figures agree. The two comparisons take their view of the runners from ReadField.
 * WinMarketRatios reads its own cells into per-thread buffers, passes them to
 * CompareQuinellaWithWin and keeps the ratios by pair.
 */
#include "cli/model/market.h"

#include <algorithm>
#include <cmath>

#include "cli/model/history.h"

namespace qodds {

namespace {

// The test for usable odds throughout. Requiring tenths above 0 also keeps every 1 / OddsOf that
// follows it from dividing by zero.
bool Priced(const CellData& c) { return c.marker == odds::OddsMarker::None && c.tenths > 0; }

// Odds are held as whole tenths: 35 stands for 3.5.
double OddsOf(const CellData& c) { return c.tenths / 10.0; }

// The horses with win odds, by number; the scratched ones marked.
struct Field {
    std::array<bool, odds::kHorses + 1> scratched{};
    std::array<double, odds::kHorses + 1> winProbability{};  // 0 without odds
};

// Two passes, because each probability needs the finished sum. Odds of 2.0 and 4.0 give a sum of
// 0.75 and probabilities of 0.667 and 0.333. With nothing priced the sum stays 0, but then no cell
// reaches the division either.
Field ReadField(std::span<const CellData> win) {
    Field f;
    double sum = 0;
    for (const CellData& c : win)
        if (Priced(c)) sum += 1.0 / OddsOf(c);
    for (const CellData& c : win) {
        // The horse number indexes both arrays, so it has to be in range before either is written.
        if (c.first < 1 || c.first > odds::kHorses) continue;
        f.scratched[c.first] = c.marker == odds::OddsMarker::Scratched;
        if (Priced(c)) f.winProbability[c.first] = (1.0 / OddsOf(c)) / sum;
    }
    return f;
}

}  // namespace

double PayoutRates::Of(odds::OddsTable table) const {
    switch (table) {
        case odds::OddsTable::Win:
            return win;
        case odds::OddsTable::BracketQuinella:
            return bracketQuinella;
        case odds::OddsTable::Quinella:
            // Leaves the switch for the final return, which also gives a value outside the three
            // cases the quinella rate.
            break;
    }
    return quinella;
}

PoolFigures PoolOf(std::span<const CellData> cells, odds::OddsTable table, const PayoutRates& rates,
                   int topN) {
    PoolFigures f;
    f.table = table;
    f.topN = topN;
    // A rate of 0.80 gives 125, one of 0.775 about 129.03.
    f.expectedBookPct = 100.0 / rates.Of(table);
    double sum = 0;
    for (const CellData& c : cells) {
        if (c.marker == odds::OddsMarker::Capped) ++f.capped;
        if (!Priced(c)) continue;
        ++f.priced;
        sum += 1.0 / OddsOf(c);
        // Probability and fair odds stay 0 here, since they need the sum over the whole table; the
        // loop after the sort fills them.
        f.implied.push_back(Implied{c.first, c.second, OddsOf(c), 0, 0});
    }
    // The favourites' share and the step below both read implied by rank, so the sort has to come
    // before them.
    std::stable_sort(f.implied.begin(), f.implied.end(),
                     [](const Implied& a, const Implied& b) { return a.odds < b.odds; });
    for (Implied& i : f.implied) {
        // With a sum of 1.25, odds of 2.0 give 0.5 / 1.25 = 0.4 and fair odds of 2.5.
        i.probability = (1.0 / i.odds) / sum;
        i.fairOdds = 1.0 / i.probability;
    }
    f.bookPct = sum * 100.0;
    // The tolerance is relative to the expected book: at 125 it is 12.5 points, so books from
    // 112.5 to 137.5 pass.
    f.suspect = f.priced == 0 || std::fabs(f.bookPct - f.expectedBookPct) >
                                     f.expectedBookPct * kBookTolerancePct / 100.0;
    // With fewer priced cells than topN the loop ends at the last one, and the share comes to
    // about 1.
    for (int k = 0; k < topN && k < int(f.implied.size()); ++k)
        f.topShare += f.implied[std::size_t(k)].probability;
    // Odds of 2.0, 3.0 and 9.0 give ratios of 1.5 and 3.0, so the step is 3.0 after rank 2. The
    // strict comparison keeps the earliest of equal steps. In sorted odds a ratio is at least 1,
    // so the first one always replaces the initial 0.
    for (std::size_t k = 1; k < f.implied.size(); ++k) {
        const double ratio = f.implied[k].odds / f.implied[k - 1].odds;
        if (ratio > f.cliffRatio) {
            f.cliffRatio = ratio;
            f.cliffAfterRank = int(k);
        }
    }
    return f;
}

namespace {

// Sum of 1/odds over the priced fields in the record's order, as PoolOf
// adds them; the priced odds in tenths, at each, and the count capped.
template <int kWidth, class Each>
[[gnu::always_inline]] inline double BookSum(const odds::RaceRecord& record,
                                             std::span<const odds::TablePlace> places, Each each,
                                             int& capped) {
    double sum = 0;
    for (const odds::TablePlace& place : places) {
        const OddsPoint p = ReadPointOf<kWidth>(record.bytes + place.offset);
        if (p.marker == odds::OddsMarker::Capped) ++capped;
        // The same condition as Priced, for a field that was never made into a cell. A capped
        // field is counted above and then skipped here.
        if (p.marker != odds::OddsMarker::None || p.tenths <= 0) continue;
        // Dividing by 10.0 first, as OddsOf does, keeps the rounding equal to PoolOf's; 10.0 /
        // tenths could differ in the last bits.
        sum += 1.0 / (p.tenths / 10.0);
        each(p.tenths);
    }
    return sum;
}

// Picks the field width once per table, so that the loop is compiled for a fixed width instead of
// testing it at each field.
template <class Each>
double BookSumOf(const odds::RaceRecord& record, odds::OddsTable table, Each each, int& capped) {
    const std::span<const odds::TablePlace> places = odds::TablePlaces(table);
    return odds::FieldWidth(table) == 5 ? BookSum<5>(record, places, each, capped)
                                        : BookSum<6>(record, places, each, capped);
}

}  // namespace

double BookPctOf(const odds::RaceRecord& record, odds::OddsTable table) {
    int capped = 0;
    // Only the sum is wanted: the callback does nothing and the capped count is dropped. A table
    // without odds gives 0.
    return BookSumOf(
               record, table, [](int) {}, capped) *
           100.0;
}

namespace {

// PoolOf's figures of the record's table; those of the favourites and the
// step only when ranked is set.
PoolFigures FiguresOf(const odds::RaceRecord& record, odds::OddsTable table,
                      const PayoutRates& rates, int topN, bool ranked) {
    PoolFigures f;
    f.table = table;
    f.topN = topN;
    f.expectedBookPct = 100.0 / rates.Of(table);
    // The callback below stores without a bounds check, so no table may have more places than
    // kQuinellaPairs.
    int priced[odds::kQuinellaPairs];
    int n = 0;
    const double sum = BookSumOf(
        record, table, [&](int tenths) { priced[n++] = tenths; }, f.capped);
    f.priced = n;
    f.bookPct = sum * 100.0;
    f.suspect = f.priced == 0 || std::fabs(f.bookPct - f.expectedBookPct) >
                                     f.expectedBookPct * kBookTolerancePct / 100.0;
    if (!ranked) return f;
    // Equal odds give equal figures, so the order among them, which PoolOf
    // keeps, changes nothing here.
    std::sort(priced, priced + n);
    // No division by a zero sum can happen: with nothing priced, n is 0 and the loop does not run.
    for (int k = 0; k < topN && k < n; ++k) f.topShare += (1.0 / (priced[k] / 10.0)) / sum;
    for (int k = 1; k < n; ++k) {
        // Both sides are turned into odds before dividing, as in PoolOf, so that the ratio rounds
        // the same way.
        const double ratio = (priced[k] / 10.0) / (priced[k - 1] / 10.0);
        if (ratio > f.cliffRatio) {
            f.cliffRatio = ratio;
            f.cliffAfterRank = k;
        }
    }
    return f;
}

}  // namespace

PoolFigures PoolFiguresOf(const odds::RaceRecord& record, odds::OddsTable table,
                          const PayoutRates& rates, int topN) {
    return FiguresOf(record, table, rates, topN, true);
}

PoolFigures BookOf(const odds::RaceRecord& record, odds::OddsTable table,
                   const PayoutRates& rates) {
    return FiguresOf(record, table, rates, 0, false);
}

int BracketOf(int horse, int runners) {
    // Also turns away a field of 0 runners, as any horse is then above runners.
    if (horse < 1 || horse > runners || runners > odds::kHorses) return 0;
    if (runners <= odds::kBrackets) return horse;
    // With 14 runners base is 1, larger 6 and smaller 2: brackets 1 and 2 hold one horse, 3 to 8
    // hold two. Horse 5 is past the first 2, so it gets 2 + (5 - 2 - 1) / 2 + 1 = 4.
    const int base = runners / odds::kBrackets;
    const int larger = runners % odds::kBrackets;  // the last brackets hold base + 1
    const int smaller = odds::kBrackets - larger;  // brackets 1 to smaller hold base
    // When runners divide evenly, smaller is 8 and this branch takes every horse.
    if (horse <= smaller * base) return (horse - 1) / base + 1;
    return smaller + (horse - smaller * base - 1) / (base + 1) + 1;
}

std::array<std::vector<int>, odds::kBrackets + 1> BracketMembers(int runners) {
    std::array<std::vector<int>, odds::kBrackets + 1> m;
    // With more than kHorses runners BracketOf gives 0 for each horse, so all brackets stay empty.
    // Otherwise each bracket lists its horses in ascending order.
    for (int h = 1; h <= runners && h <= odds::kHorses; ++h)
        if (const int b = BracketOf(h, runners)) m[std::size_t(b)].push_back(h);
    return m;
}

std::vector<BracketAgainstQuinella> CompareBracketsWithQuinella(std::span<const CellData> win,
                                                                std::span<const CellData> bracket,
                                                                std::span<const CellData> quinella,
                                                                int runners) {
    const Field field = ReadField(win);
    const auto members = BracketMembers(runners);
    // The quinella cells by pair.
    std::array<std::array<const CellData*, odds::kHorses + 1>, odds::kHorses + 1> pair{};
    // Holds pointers into quinella, used only during this call. The test bounds both indexes and
    // files each pair under its smaller horse.
    for (const CellData& c : quinella)
        if (c.first >= 1 && c.second <= odds::kHorses && c.first < c.second)
            pair[std::size_t(c.first)][std::size_t(c.second)] = &c;

    std::vector<BracketAgainstQuinella> out;
    for (const CellData& bc : bracket) {
        const int a = bc.first, b = bc.second;
        // Bounds both bracket numbers before they index members.
        if (a < 1 || b > odds::kBrackets || a > b) continue;
        const auto& ma = members[std::size_t(a)];
        const auto& mb = members[std::size_t(b)];
        if (ma.empty() || mb.empty() || (a == b && ma.size() < 2)) continue;
        BracketAgainstQuinella r;
        r.a = a;
        r.b = b;
        // A bracket pair without odds is still listed, with bracketOdds and differencePct left
        // empty.
        if (Priced(bc)) r.bracketOdds = OddsOf(bc);
        // Covered pairs at 10.0 and 40.0 add up to 0.125, so the synthetic odds are 8.0; bracket
        // odds of 10.0 then differ by +25%.
        double sum = 0;
        for (int i : ma)
            for (int j : mb) {
                // Inside one bracket both loops run over the same horses; keeping j above i counts
                // each pair once and never pairs a horse with itself.
                if (a == b && j <= i) continue;
                if (field.scratched[std::size_t(i)] || field.scratched[std::size_t(j)]) continue;
                const CellData* c = pair[std::size_t(std::min(i, j))][std::size_t(std::max(i, j))];
                if (!c || !Priced(*c)) continue;
                sum += 1.0 / OddsOf(*c);
                ++r.pairs;
            }
        // Without a covered pair the sum is 0, so synthetic stays empty rather than becoming
        // infinite.
        if (r.pairs) r.synthetic = 1.0 / sum;
        if (r.bracketOdds && r.synthetic)
            r.differencePct = (*r.bracketOdds / *r.synthetic - 1) * 100;
        out.push_back(r);
    }
    return out;
}

std::vector<PairAgainstWin> CompareQuinellaWithWin(std::span<const CellData> win,
                                                   std::span<const CellData> quinella) {
    const Field field = ReadField(win);
    std::vector<PairAgainstWin> out;
    out.reserve(quinella.size());
    double marketSum = 0, harvilleSum = 0;
    for (const CellData& c : quinella) {
        if (!Priced(c) || c.first < 1 || c.second > odds::kHorses) continue;
        const double pi = field.winProbability[std::size_t(c.first)];
        const double pj = field.winProbability[std::size_t(c.second)];
        // ReadField leaves 0 for a horse without win odds, and the win market then implies nothing
        // for the pair.
        if (pi <= 0 || pj <= 0) continue;
        // Win probabilities of 0.5 and 0.25 give 0.5 * 0.25 / 0.5 + 0.25 * 0.5 / 0.75, about
        // 0.417. Both market and harville are raw until the last loop scales them.
        PairAgainstWin p;
        p.first = c.first;
        p.second = c.second;
        p.odds = OddsOf(c);
        p.market = 1.0 / p.odds;
        // A field of one priced horse has p = 1 and no second place.
        p.harville = (pi < 1 ? pi * pj / (1 - pi) : 0) + (pj < 1 ? pj * pi / (1 - pj) : 0);
        if (p.harville <= 0) continue;
        marketSum += p.market;
        harvilleSum += p.harville;
        out.push_back(p);
    }
    // Needs the sums over all kept pairs, hence a second loop. A market share of 0.06 against 0.04
    // from the win odds gives a ratio of 1.5.
    for (PairAgainstWin& p : out) {
        p.market /= marketSum;
        p.harville /= harvilleSum;
        p.ratio = p.market / p.harville;
    }
    return out;
}

namespace {

double Hundredths(double v) { return std::round(v * 100) / 100; }

}  // namespace

// An anomaly of 1 or less flags nothing, here and in UnderBacked; otherwise one ratio could count
// as both.
bool OverBacked(double ratio, double anomaly) {
    return anomaly > 1 && Hundredths(ratio) >= Hundredths(anomaly);
}

bool UnderBacked(double ratio, double anomaly) {
    // For an anomaly of 1.5 the limit is 0.667, rounded to 0.67, so a ratio of 0.674 still counts.
    return anomaly > 1 && Hundredths(ratio) <= Hundredths(1 / anomaly);
}

namespace {

// A table's cells as the comparison reads them: who, the marker and the
// tenths. Their texts and colours, which it does not read, are not made.
template <int kWidth>
std::size_t ReadPricing(const odds::RaceRecord& record, odds::OddsTable table,
                        std::span<CellData> cells) {
    std::size_t n = 0;
    for (const odds::TablePlace& place : odds::TablePlaces(table)) {
        // Stops at the buffer's capacity; the count returned tells the caller how many cells were
        // written.
        if (n == cells.size()) break;
        const OddsPoint p = ReadPointOf<kWidth>(record.bytes + place.offset);
        CellData& c = cells[n++];
        c.first = place.first;
        c.second = place.second;
        c.marker = p.marker;
        c.tenths = p.tenths;
    }
    return n;
}

}  // namespace

WinMarketRatios::WinMarketRatios(const odds::RaceRecord& record) {
    // Ties the literal widths given to ReadPricing below to the record's layout.
    static_assert(odds::kWinWidth == 5 && odds::kQuinellaWidth == 6);
    // Made once a thread: a cell is some 50 bytes, and the ones read are
    // written whole where the comparison reads them.
    thread_local std::array<CellData, odds::kHorses> win;
    thread_local std::array<CellData, odds::kQuinellaPairs> quinella;
    // The span covers just the cells read in this call, since the rest of the buffer may hold
    // those of an earlier record.
    const std::span<const CellData> winCells(win.data(),
                                             ReadPricing<5>(record, odds::OddsTable::Win, win));
    const std::span<const CellData> quinellaCells(
        quinella.data(), ReadPricing<6>(record, odds::OddsTable::Quinella, quinella));
    // Pairs the comparison leaves out keep 0, which Of returns as none.
    for (const PairAgainstWin& p : CompareQuinellaWithWin(winCells, quinellaCells))
        ratio_[std::size_t(p.first)][std::size_t(p.second)] = p.ratio;
}

}  // namespace qodds
