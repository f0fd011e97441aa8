/*
 * Pins where each odds field lies in a race record, and the Shift_JIS names of the courses. Worked
 * pairs fix single indices and offsets, the walks over all pairs show that the indices run on
 * without gaps, and the boundary test ties each table to the part that follows it. Taken together,
 * a changed width, count or start offset shows up in at least one of them. The course names are
 * compared with converted UTF-8 text, and two of them also with literal bytes.
 */
#include <cstring>
#include <string>

#include "gtest/gtest.h"
#include "odds/course_table.h"
#include "odds/record.h"
#include "tests/support/sjis.h"

namespace {

struct PairCase {
    const char* name;
    // Chooses which pair of functions the case calls: bracket or quinella.
    bool bracket;
    int first;
    int second;
    int index;
    // Counted from the start of the record: table start plus index times field width. Bracket
    // fields are 5 bytes from 119, quinella fields 6 bytes from 299.
    std::size_t offset;
};

std::ostream& operator<<(std::ostream& os, const PairCase& c) { return os << c.name; }

class PairPositionTest : public ::testing::TestWithParam<PairCase> {};

TEST_P(PairPositionTest, IndexAndOffset) {
    const PairCase& c = GetParam();
    if (c.bracket) {
        EXPECT_EQ(odds::BracketPairIndex(c.first, c.second), c.index);
        EXPECT_EQ(odds::BracketFieldOffset(c.first, c.second), c.offset);
    } else {
        EXPECT_EQ(odds::QuinellaPairIndex(c.first, c.second), c.index);
        EXPECT_EQ(odds::QuinellaFieldOffset(c.first, c.second), c.offset);
    }
}

// Bracket 3-5: the rows of 1 and 2 hold 8 + 7 = 15 pairs and 5 is third in its row, so the index
// is 17 and the offset 119 + 17 * 5 = 204. Quinella 5-9: the rows before it hold 17 + 16 + 15 + 14
// = 62 pairs and 9 is fourth after 5, so the index is 65 and the offset 299 + 65 * 6 = 689.
INSTANTIATE_TEST_SUITE_P(Worked, PairPositionTest,
                         ::testing::Values(PairCase{"Bracket1_1", true, 1, 1, 0, 119},
                                           PairCase{"Bracket1_8", true, 1, 8, 7, 154},
                                           PairCase{"Bracket2_2", true, 2, 2, 8, 159},
                                           PairCase{"Bracket3_5", true, 3, 5, 17, 204},
                                           PairCase{"Bracket8_8", true, 8, 8, 35, 294},
                                           PairCase{"Quinella1_2", false, 1, 2, 0, 299},
                                           PairCase{"Quinella1_18", false, 1, 18, 16, 395},
                                           PairCase{"Quinella2_3", false, 2, 3, 17, 401},
                                           PairCase{"Quinella5_9", false, 5, 9, 65, 689},
                                           PairCase{"Quinella17_18", false, 17, 18, 152, 1211}),
                         [](const auto& info) { return std::string(info.param.name); });

// Walking the pairs in their order must give every index once, one after the
// other, so the tables neither overlap nor leave holes.
TEST(PairPositions, BracketPairsAreConsecutiveInOrder) {
    int expected = 0;
    // The inner loop starts at a itself, because a bracket can be paired with itself.
    for (int a = 1; a <= odds::kBrackets; ++a)
        for (int b = a; b <= odds::kBrackets; ++b) {
            EXPECT_EQ(odds::BracketPairIndex(a, b), expected) << a << "-" << b;
            ++expected;
        }
    // With 8 brackets the rows add up to 8 + 7 + ... + 1 = 36 pairs.
    EXPECT_EQ(expected, odds::kBracketPairs);
}

TEST(PairPositions, QuinellaPairsAreConsecutiveInOrder) {
    int expected = 0;
    // A horse is never paired with itself, so j starts one above i and i stops before the last
    // horse.
    for (int i = 1; i < odds::kHorses; ++i)
        for (int j = i + 1; j <= odds::kHorses; ++j) {
            EXPECT_EQ(odds::QuinellaPairIndex(i, j), expected) << i << "-" << j;
            ++expected;
        }
    // With 18 horses this is 18 * 17 / 2 = 153 pairs.
    EXPECT_EQ(expected, odds::kQuinellaPairs);
}

// The last field of each table ends where the next part of the record begins.
TEST(PairPositions, TablesFillTheRecordBetweenTheirNeighbours) {
    EXPECT_EQ(odds::WinFieldOffset(1), 29u);
    EXPECT_EQ(odds::WinFieldOffset(18) + odds::kWinWidth, odds::field::kBracket);
    EXPECT_EQ(odds::BracketFieldOffset(8, 8) + odds::kBracketWidth, odds::field::kQuinella);
    // The last quinella field starts at 1211 and is 6 bytes wide, so the creation date starts at
    // 1217. Its 8 bytes and the 2 of the terminator bring the record to 1227.
    EXPECT_EQ(odds::QuinellaFieldOffset(17, 18) + odds::kQuinellaWidth, odds::field::kCreated);
    EXPECT_EQ(odds::field::kCreated + 8, odds::field::kTerminator);
    EXPECT_EQ(odds::field::kTerminator + 2, odds::kRecordSize);
}

struct CourseCase {
    int code;
    const char* utf8;
};

std::ostream& operator<<(std::ostream& os, const CourseCase& c) { return os << "code " << c.code; }

class CourseTableTest : public ::testing::TestWithParam<CourseCase> {};

TEST_P(CourseTableTest, HoldsTheShiftJisName) {
    const CourseCase& c = GetParam();
    const std::string expected = testsupport::sjis(c.utf8);
    // Two characters of two bytes each; a conversion that came back empty or short stops the case
    // here.
    ASSERT_EQ(expected.size(), 4u);
    EXPECT_EQ(std::string(odds::CourseTable[c.code]), expected);
}

INSTANTIATE_TEST_SUITE_P(Codes, CourseTableTest,
                         ::testing::Values(CourseCase{0, "京都"}, CourseCase{1, "阪神"},
                                           CourseCase{2, "中京"}, CourseCase{3, "小倉"},
                                           CourseCase{4, "東京"}, CourseCase{5, "中山"},
                                           CourseCase{6, "福島"}, CourseCase{7, "新潟"},
                                           CourseCase{8, "札幌"}, CourseCase{9, "函館"}),
                         [](const auto& info) { return "Code" + std::to_string(info.param.code); });

// The compiler and the test helper both convert through iconv; the code points
// of two names pin the table to CP932 independently of either.
TEST(CourseTable, FirstAndLastNamesAsBytes) {
    EXPECT_EQ(std::string(odds::CourseTable[0]), "\x8B\x9E\x93\x73");
    EXPECT_EQ(std::string(odds::CourseTable[9]), "\x94\x9F\x8A\xD9");
}

}  // namespace
