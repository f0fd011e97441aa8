// The grid set out in characters: every cell under its column's label, on its
// row's line, and never touching its neighbour.
#include "cli/print/text_grid.h"

#include <gtest/gtest.h>

#include "odds/grid.h"
#include "tests/support/record_builder.h"

namespace {

using testsupport::RecordBuilder;

// Every field as wide as its table allows, so that neighbours would touch.
RecordBuilder WideRecord() {
    RecordBuilder rec;
    for (int h = 1; h <= 18; ++h) rec.win(h, "12345");
    for (int a = 1; a <= 8; ++a)
        for (int b = a; b <= 8; ++b) rec.bracket(a, b, "09999");
    for (int i = 1; i <= 17; ++i)
        for (int j = i + 1; j <= 18; ++j) rec.quinella(i, j, "009999");
    return rec;
}

const qodds::GridRun* RunAt(const std::vector<qodds::GridLine>& lines, std::size_t line,
                            int column) {
    if (line >= lines.size()) return nullptr;
    for (const qodds::GridRun& r : lines[line])
        if (r.column == column) return &r;
    return nullptr;
}

struct KindCase {
    const char* name;
    odds::OddsTable table;
    int columns;  // pair columns
};

void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class TextGrid : public ::testing::TestWithParam<KindCase> {};

TEST_P(TextGrid, CellsStandUnderTheirLabelsAndApart) {
    const KindCase& c = GetParam();
    const std::vector<qodds::GridLine> lines = qodds::GridText(WideRecord().record(), c.table);
    ASSERT_EQ(lines.size(), 20u);  // heading, column labels, 18 rows

    for (const qodds::GridLine& line : lines)
        for (std::size_t k = 1; k < line.size(); ++k)
            EXPECT_GT(line[k].column, line[k - 1].column + int(line[k - 1].text.size()))
                << "runs touch: '" << line[k - 1].text << "' and '" << line[k].text << "'";

    // The column labels on line 1, in order; each column's cells start where
    // its label starts, on the lines of their rows.
    std::vector<int> labelColumns;
    for (const qodds::GridRun& r : lines[1]) labelColumns.push_back(r.column);
    ASSERT_EQ(int(labelColumns.size()), c.columns);
    const int last = c.table == odds::OddsTable::BracketQuinella ? 8 : 18;
    for (int a = 1; a <= c.columns; ++a) {
        const int first = c.table == odds::OddsTable::BracketQuinella ? a : a + 1;
        for (int b = first; b <= last; ++b) {
            const qodds::GridRun* cell = RunAt(lines, std::size_t(b + 1), labelColumns[a - 1]);
            ASSERT_NE(cell, nullptr) << "pair " << a << "-" << b;
            EXPECT_EQ(cell->text, "999.9");
            EXPECT_FALSE(cell->label);
        }
    }
    // Every row starts with its number and its win cell.
    for (int h = 1; h <= 18; ++h) {
        const qodds::GridLine& line = lines[std::size_t(h + 1)];
        ASSERT_GE(line.size(), 2u);
        EXPECT_TRUE(line[0].label);
        EXPECT_EQ(line[0].column, 0);
        EXPECT_EQ(line[1].text, "1234.5");
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, TextGrid,
                         ::testing::Values(KindCase{"Bracket", odds::OddsTable::BracketQuinella, 8},
                                           KindCase{"Quinella", odds::OddsTable::Quinella, 17}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextGridWinOnly, AnotherKindDrawsTheWinColumnAlone) {
    const std::vector<qodds::GridLine> lines =
        qodds::GridText(WideRecord().record(), odds::OddsTable::Win);
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines[0].size(), 1u);  // the heading
    EXPECT_TRUE(lines[1].empty());
    for (int h = 1; h <= 18; ++h) EXPECT_EQ(lines[std::size_t(h + 1)].size(), 2u);
}

}  // namespace
