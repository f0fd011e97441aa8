// The order of the fields of each odds table, and which table a bet kind of
// the window's buttons shows.
#include "odds/table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "odds/grid.h"

namespace {

using odds::OddsTable;
using odds::TablePlace;

// Ties one position in a table to the members and byte offset expected there, so a change of the
// record's layout shows up as a named case.
struct PlaceCase {
    const char* name;
    OddsTable table;
    std::size_t index;  // in the record's order
    int first;
    // Zero in the Win cases, whose fields belong to a single horse.
    int second;
    // Grows by the field width: the Win cases run from 29 to 114 over 17 steps of 5, the quinella
    // ones from 299 to 395 over 16 steps of 6.
    std::size_t offset;
};

// googletest finds this by argument lookup and prints the name instead of the struct's raw bytes.
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class TableOrder : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(TableOrder, FieldStandsAtItsPlace) {
    const PlaceCase& c = GetParam();
    const std::span<const TablePlace> places = odds::TablePlaces(c.table);
    // Must be fatal: indexing a span past its end is undefined, so the checks below may not run on
    // a bad index.
    ASSERT_LT(c.index, places.size());
    EXPECT_EQ(places[c.index].first, c.first);
    EXPECT_EQ(places[c.index].second, c.second);
    EXPECT_EQ(places[c.index].offset, c.offset);
}

// The worked positions of the record's layout.
const PlaceCase kPlaces[] = {
    {"WinFirst", OddsTable::Win, 0, 1, 0, 29},
    {"WinLast", OddsTable::Win, 17, 18, 0, 114},
    {"BracketOneOne", OddsTable::BracketQuinella, 0, 1, 1, 119},
    {"BracketOneEight", OddsTable::BracketQuinella, 7, 1, 8, 154},
    {"BracketTwoTwo", OddsTable::BracketQuinella, 8, 2, 2, 159},
    {"BracketThreeFive", OddsTable::BracketQuinella, 17, 3, 5, 204},
    {"BracketEightEight", OddsTable::BracketQuinella, 35, 8, 8, 294},
    {"QuinellaOneTwo", OddsTable::Quinella, 0, 1, 2, 299},
    {"QuinellaOneEighteen", OddsTable::Quinella, 16, 1, 18, 395},
    {"QuinellaTwoThree", OddsTable::Quinella, 17, 2, 3, 401},
    {"QuinellaFiveNine", OddsTable::Quinella, 65, 5, 9, 689},
    {"QuinellaSeventeenEighteen", OddsTable::Quinella, 152, 17, 18, 1211},
};

INSTANTIATE_TEST_SUITE_P(Places, TableOrder, ::testing::ValuesIn(kPlaces),
                         [](const auto& info) { return std::string(info.param.name); });

struct TableCase {
    const char* name;
    OddsTable table;
    // For pairs this follows from the members: 8 * 9 / 2 = 36 brackets with doubles, 18 * 17 / 2 =
    // 153 quinella pairs without.
    std::size_t fields;
    int members;
    // Decides whether a pair such as 2-2 may stand in the table.
    bool pairsWithItself;
};

void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

class TableWalk : public ::testing::TestWithParam<TableCase> {};

// The columns, one after another, are the whole table in its order; the
// fields lie back to back from the table's first.
TEST_P(TableWalk, ColumnsMakeTheTableInOrder) {
    const TableCase& c = GetParam();
    const std::span<const TablePlace> all = odds::TablePlaces(c.table);
    ASSERT_EQ(all.size(), c.fields);
    EXPECT_EQ(odds::TableMembers(c.table), c.members);
    std::vector<const TablePlace*> walked;
    for (int a = 1; a <= c.members; ++a)
        for (const TablePlace& p : odds::TableColumn(c.table, a)) {
            EXPECT_EQ(p.first, a);
            // Keeps the address, not a copy, so the comparison below also demands that the columns
            // are views into the same array as the whole table.
            walked.push_back(&p);
        }
    // Stops here on a mismatch, since the loop indexes both sequences with one counter.
    ASSERT_EQ(walked.size(), all.size());
    for (std::size_t k = 0; k < all.size(); ++k) {
        EXPECT_EQ(walked[k], &all[k]) << k;
        // The first field has no predecessor; its own offset is pinned by the place cases.
        if (k > 0) {
            EXPECT_EQ(all[k].offset, all[k - 1].offset + std::size_t(odds::FieldWidth(c.table)));
        }
        if (c.table == OddsTable::Win) continue;
        // The smaller member first, each pair once.
        EXPECT_TRUE(c.pairsWithItself ? all[k].first <= all[k].second
                                      : all[k].first < all[k].second)
            << k;
        if (k > 0) {
            // Strictly rising order, which also rules out duplicates: 1-18 is followed by 2-3
            // because 1 < 2, and 2-3 by 2-4 because 3 < 4.
            EXPECT_TRUE(all[k - 1].first < all[k].first ||
                        (all[k - 1].first == all[k].first && all[k - 1].second < all[k].second))
                << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tables, TableWalk,
    ::testing::Values(TableCase{"Win", OddsTable::Win, 18, 18, false},
                      TableCase{"Bracket", OddsTable::BracketQuinella, 36, 8, true},
                      TableCase{"Quinella", OddsTable::Quinella, 153, 18, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TableColumns, HorseEighteenHeadsNoQuinellaColumn) {
    // A column holds the pairs whose smaller member heads it, and 18 has no larger partner; 17
    // keeps just 17-18, while bracket 8 still has 8-8.
    EXPECT_TRUE(odds::TableColumn(OddsTable::Quinella, 18).empty());
    EXPECT_EQ(odds::TableColumn(OddsTable::Quinella, 17).size(), 1u);
    EXPECT_EQ(odds::TableColumn(OddsTable::BracketQuinella, 8).size(), 1u);
    EXPECT_EQ(odds::TableColumn(OddsTable::BracketQuinella, 1).size(), 8u);
}

TEST(BetKind, ZeroAndOneAreTheTrianglesAnyOtherNone) {
    EXPECT_EQ(odds::TableOfBetKind(0), OddsTable::BracketQuinella);
    EXPECT_EQ(odds::TableOfBetKind(1), OddsTable::Quinella);
    // No button of the group pressed, and values the buttons never give.
    for (int other : {-1, 2, 1000}) EXPECT_EQ(odds::TableOfBetKind(other), OddsTable::Win) << other;
}

}  // namespace
