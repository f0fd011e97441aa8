// The market figures against values worked out by hand.
#include "cli/model/market.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "cli/print/market.h"

namespace qodds {
namespace {

using odds::OddsMarker;
using odds::OddsTable;

CellData Odds(int first, int second, int tenths) {
    return {.first = first, .second = second, .tenths = tenths};
}

CellData Marked(int first, int second, OddsMarker marker) {
    return {.first = first, .second = second, .marker = marker};
}

std::vector<CellData> Win(std::initializer_list<int> tenths) {
    std::vector<CellData> cells;
    int h = 0;
    for (int t : tenths) cells.push_back(Odds(++h, 0, t));
    return cells;
}

TEST(PoolFigures, BookFairOddsTopShareAndCliff) {
    // 1/2 + 1/4 + 1/5 + 1/10 = 1.05: a book of 105 %, far below the 125 %
    // that a payout rate of 80 % gives.
    std::vector<CellData> cells = Win({20, 40, 50, 100});
    cells.push_back(Marked(5, 0, OddsMarker::Capped));
    cells.push_back(Marked(6, 0, OddsMarker::Scratched));
    cells.push_back(Marked(7, 0, OddsMarker::Void));
    const PoolFigures f = PoolOf(cells, OddsTable::Win, PayoutRates{}, 3);
    EXPECT_EQ(f.priced, 4);
    EXPECT_EQ(f.capped, 1);
    EXPECT_NEAR(f.bookPct, 105.0, 1e-9);
    EXPECT_NEAR(f.expectedBookPct, 125.0, 1e-9);
    EXPECT_TRUE(f.suspect);
    ASSERT_EQ(f.implied.size(), 4u);
    const double fair[] = {2.1, 4.2, 5.25, 10.5};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(f.implied[std::size_t(k)].first, k + 1);
        EXPECT_NEAR(f.implied[std::size_t(k)].fairOdds, fair[k], 1e-9);
    }
    EXPECT_NEAR(f.topShare, 0.95 / 1.05, 1e-12);
    // Steps of 2, 1.25 and 2: the first of the largest.
    EXPECT_EQ(f.cliffAfterRank, 1);
    EXPECT_NEAR(f.cliffRatio, 2.0, 1e-12);
}

TEST(PoolFigures, BookAtTheEdgeOfItsToleranceIsSound) {
    struct Case {
        std::vector<CellData> cells;
        OddsTable table;
        bool suspect;
    };
    const Case cases[] = {
        // 1/2 + 1/2 + 1/4 + 1/8 = 137.5 %: the expected 125 % and 10 % of it.
        {Win({20, 20, 40, 80}), OddsTable::Win, false},
        {Win({20, 20, 40, 40}), OddsTable::Win, true},
        // No odds at all: nothing to measure, which is itself a warning.
        {{Marked(1, 0, OddsMarker::Void)}, OddsTable::Win, true},
        // 100 / 77.5 = 129.0 %; 1/2 + 1/2 + 1/4 = 125 % is near it.
        {{Odds(1, 2, 20), Odds(1, 3, 20), Odds(2, 3, 40)}, OddsTable::Quinella, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PoolOf(c.cells, c.table, PayoutRates{}).suspect, c.suspect)
            << PoolOf(c.cells, c.table, PayoutRates{}).bookPct;
}

TEST(PoolFigures, PayoutRatesAreData) {
    PayoutRates rates;
    rates.win = 0.75;
    EXPECT_NEAR(PoolOf(Win({20}), OddsTable::Win, rates).expectedBookPct, 100 / 0.75, 1e-9);
}

TEST(Brackets, FollowTheDrawOfTheField) {
    struct Case {
        int runners;
        std::vector<std::vector<int>> brackets;  // 1 to 8
    };
    const Case cases[] = {
        {5, {{1}, {2}, {3}, {4}, {5}, {}, {}, {}}},
        {8, {{1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}}},
        {9, {{1}, {2}, {3}, {4}, {5}, {6}, {7}, {8, 9}}},
        {10, {{1}, {2}, {3}, {4}, {5}, {6}, {7, 8}, {9, 10}}},
        {16, {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}, {11, 12}, {13, 14}, {15, 16}}},
        {18, {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}, {11, 12}, {13, 14, 15}, {16, 17, 18}}},
    };
    for (const Case& c : cases) {
        const auto m = BracketMembers(c.runners);
        for (int b = 1; b <= 8; ++b)
            EXPECT_EQ(m[std::size_t(b)], c.brackets[std::size_t(b - 1)])
                << c.runners << " runners, bracket " << b;
    }
    EXPECT_EQ(BracketOf(11, 10), 0);
    EXPECT_EQ(BracketOf(0, 10), 0);
}

// Ten runners: brackets 7 (horses 7, 8) and 8 (9, 10) hold two each.
std::vector<CellData> TenRunners() { return Win({30, 40, 50, 60, 70, 80, 90, 100, 110, 120}); }

std::vector<CellData> QuinellaOfTen() {
    std::vector<CellData> q;
    for (int i = 1; i < 18; ++i)
        for (int j = i + 1; j <= 18; ++j) {
            int tenths = 500;
            if (i == 7 && j == 8) tenths = 250;
            if ((i == 7 && j == 9)) tenths = 100;
            if ((i == 7 && j == 10) || (i == 8 && j == 9)) tenths = 200;
            if (i == 8 && j == 10) tenths = 400;
            q.push_back(j <= 10 ? Odds(i, j, tenths) : Marked(i, j, OddsMarker::Void));
        }
    return q;
}

const BracketAgainstQuinella* Find(const std::vector<BracketAgainstQuinella>& v, int a, int b) {
    for (const auto& r : v)
        if (r.a == a && r.b == b) return &r;
    return nullptr;
}

TEST(BracketsAgainstQuinella, SyntheticOddsOfTheCoveredPairs) {
    const std::vector<CellData> bracket = {Odds(1, 1, 0), Odds(1, 2, 150), Odds(7, 7, 200),
                                           Odds(7, 8, 50), Marked(8, 8, OddsMarker::Capped)};
    std::vector<CellData> win = TenRunners();
    const auto all = CompareBracketsWithQuinella(win, bracket, QuinellaOfTen(), 10);
    // Bracket 1 holds one horse: no same-bracket pair.
    EXPECT_EQ(Find(all, 1, 1), nullptr);
    // (1,2) covers the pair 1-2 alone, at 50.0.
    const auto* b12 = Find(all, 1, 2);
    ASSERT_TRUE(b12 && b12->synthetic);
    EXPECT_NEAR(*b12->synthetic, 50.0, 1e-9);
    EXPECT_NEAR(*b12->differencePct, (15.0 / 50.0 - 1) * 100, 1e-9);
    // (7,7) covers 7-8 at 25.0; the bracket's 20.0 pays 20 % less.
    const auto* b77 = Find(all, 7, 7);
    ASSERT_TRUE(b77 && b77->differencePct);
    EXPECT_NEAR(*b77->differencePct, -20.0, 1e-9);
    // (7,8) covers 7-9, 7-10, 8-9, 8-10 at 10, 20, 20, 40: 1 / 0.225.
    const auto* b78 = Find(all, 7, 8);
    ASSERT_TRUE(b78 && b78->synthetic);
    EXPECT_EQ(b78->pairs, 4);
    EXPECT_NEAR(*b78->synthetic, 1 / 0.225, 1e-9);
    EXPECT_NEAR(*b78->differencePct, 12.5, 1e-9);
    // A capped bracket has no odds to set beside its pairs.
    const auto* b88 = Find(all, 8, 8);
    ASSERT_TRUE(b88);
    EXPECT_FALSE(b88->bracketOdds);
    EXPECT_TRUE(b88->synthetic);
    EXPECT_FALSE(b88->differencePct);

    // Horse 9 scratched: its pairs leave the synthetic odds, 1 / (1/20 + 1/40).
    win[8] = Marked(9, 0, OddsMarker::Scratched);
    const auto scratched = CompareBracketsWithQuinella(win, bracket, QuinellaOfTen(), 10);
    const auto* s78 = Find(scratched, 7, 8);
    ASSERT_TRUE(s78 && s78->synthetic);
    EXPECT_EQ(s78->pairs, 2);
    EXPECT_NEAR(*s78->synthetic, 1 / 0.075, 1e-9);
    EXPECT_NEAR(*s78->differencePct, -62.5, 1e-9);
}

TEST(QuinellaAgainstWin, HarvilleOfTheNormalisedWinProbabilities) {
    // Win probabilities 1/2, 1/4, 1/4: Harville gives 5/12, 5/12 and 1/6.
    std::vector<CellData> win = Win({20, 40, 40});
    win.push_back(Marked(4, 0, OddsMarker::Scratched));
    const std::vector<CellData> q = {Odds(1, 2, 20), Odds(1, 3, 40), Odds(2, 3, 40),
                                     Marked(1, 4, OddsMarker::Scratched)};
    const auto pairs = CompareQuinellaWithWin(win, q);
    ASSERT_EQ(pairs.size(), 3u);
    const double harville[] = {5.0 / 12, 5.0 / 12, 1.0 / 6};
    const double market[] = {0.5, 0.25, 0.25};
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(pairs[k].harville, harville[k], 1e-12);
        EXPECT_NEAR(pairs[k].market, market[k], 1e-12);
        EXPECT_NEAR(pairs[k].ratio, market[k] / harville[k], 1e-12);
    }
    EXPECT_NEAR(pairs[0].ratio, 1.2, 1e-12);
    EXPECT_NEAR(pairs[2].ratio, 1.5, 1e-12);
    // At --pair-anomaly 1.5: 2-3 at 1.50 is over-backed however the floating
    // point lands, 1-3 at 0.60 (below 1/1.5) under-backed, 1-2 neither.
    EXPECT_EQ(BackingOf(pairs[2].ratio, 1.5), Backing::Over);
    EXPECT_EQ(BackingOf(pairs[1].ratio, 1.5), Backing::Under);
    EXPECT_EQ(BackingOf(pairs[0].ratio, 1.5), Backing::Even);
    EXPECT_EQ(BackingOf(pairs[0].ratio, 1.2), Backing::Over);
}

TEST(QuinellaAgainstWin, TheBoundariesAsShown) {
    struct Case {
        double ratio, anomaly;
        Backing backing;
    };
    const Case cases[] = {
        {1.4999999999, 1.5, Backing::Over}, {1.494, 1.5, Backing::Even}, {1.0, 1.5, Backing::Even},
        {0.6667, 1.5, Backing::Under},      {0.68, 1.5, Backing::Even},  {2.0, 1.0, Backing::Even},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BackingOf(c.ratio, c.anomaly), c.backing) << c.ratio << " at " << c.anomaly;
}

// The figures read straight from a record are PoolOf's of its cells, to the
// last bit: fields of digits, markers, blanks, signs and other bytes, ties
// among the favourites, tables with no odds at all.
TEST(PoolFigures, ReadFromTheRecordAsFromItsCells) {
    const unsigned char alphabet[] = " -*/0123456789a\xFF";
    std::mt19937 random(1122);
    std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 2);
    std::uniform_int_distribution<int> style(0, 5);
    const PayoutRates rates{0.8, 0.775, 0.7};
    for (int round = 0; round < 3000; ++round) {
        odds::RaceRecord record;
        std::memset(record.bytes, '0', sizeof record.bytes);
        const int s = style(random);
        for (OddsTable table : kTables)
            for (const odds::TablePlace& place : odds::TablePlaces(table)) {
                const int width = odds::FieldWidth(table);
                unsigned char* field = record.at(place.offset);
                const int pickHow = s == 5 ? 0 : std::uniform_int_distribution<int>(0, 9)(random);
                if (pickHow == 0 && s == 5) {
                    std::memset(field, '-', std::size_t(width));  // no odds anywhere
                } else if (pickHow < 2) {
                    for (int k = 0; k < width; ++k) field[k] = alphabet[pick(random)];
                } else {
                    // Digits, few of them where ties should be common.
                    const int most = s < 2 ? 60 : 99999;
                    int v = std::uniform_int_distribution<int>(0, most)(random);
                    for (int k = width - 1; k >= 0; --k, v /= 10) field[k] = '0' + v % 10;
                }
            }
        for (OddsTable table : kTables) {
            std::vector<CellData> cells;
            ForEachCell(record, table, [&](const CellData& c) { cells.push_back(c); });
            const PoolFigures want = PoolOf(cells, table, rates);
            const PoolFigures got = PoolFiguresOf(record, table, rates);
            const PoolFigures book = BookOf(record, table, rates);
            SCOPED_TRACE(round);
            for (const PoolFigures* f : {&got, &book}) {
                EXPECT_EQ(f->table, want.table);
                EXPECT_EQ(f->bookPct, want.bookPct);
                EXPECT_EQ(f->expectedBookPct, want.expectedBookPct);
                EXPECT_EQ(f->suspect, want.suspect);
                EXPECT_EQ(f->priced, want.priced);
                EXPECT_EQ(f->capped, want.capped);
            }
            EXPECT_EQ(BookPctOf(record, table), want.bookPct);
            EXPECT_EQ(got.topN, want.topN);
            EXPECT_EQ(got.topShare, want.topShare);
            EXPECT_EQ(got.cliffAfterRank, want.cliffAfterRank);
            EXPECT_EQ(got.cliffRatio, want.cliffRatio);
        }
    }
}

}  // namespace
}  // namespace qodds
