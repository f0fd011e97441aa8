// The whole drawing of the grid, recorded call by call through a drawing
// context of the test's own.
#include "odds/grid.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "odds/colours.h"
#include "tests/support/record_builder.h"
#include "tests/support/sjis.h"
#include "winplat/base/recording_dc.h"

namespace {

using odds::OddsTable;
using testsupport::RecordBuilder;
using testsupport::sjis;

using odds::kBlack, odds::kBlue, odds::kGreen, odds::kLightGrey, odds::kMaroon, odds::kRed,
    odds::kWhite;

// The window's two fonts as handles that are never created: the drawing
// selects them and reads nothing of them.
CFont gTitleFont;
// It has to be an object of its own beside the title font, because the tests tell the two apart by
// address alone.
CFont gCellFont;
CFont* const kTitle = &gTitleFont;
CFont* const kCell = &gCellFont;

using Op = CRecordingDC::Call;

// The call starts value-initialised, so callers set just the fields that belong to its kind.
Op MakeOp(Op::Kind kind, COLORREF colour = 0) {
    Op op{};
    op.kind = kind;
    op.colour = colour;
    return op;
}

}  // namespace

// Beside the call's type, where the test's failures find it.
static std::ostream& operator<<(std::ostream& os, const CRecordingDC::Call& op) {
    switch (op.kind) {
        case Op::Fill:
            // Colours are printed in hex, and each case goes back to decimal because the base
            // would otherwise stick to the stream and garble later coordinates.
            return os << "Fill(" << op.rect.left << "," << op.rect.top << "," << op.rect.right
                      << "," << op.rect.bottom << " " << std::hex << op.colour << std::dec << ")";
        case Op::TextColor:
            return os << "SetTextColor(" << std::hex << op.colour << std::dec << ")";
        case Op::BkColor:
            return os << "SetBkColor(" << std::hex << op.colour << std::dec << ")";
        case Op::Select:
            return os << "SelectObject(" << (op.font == kTitle ? "title" : "cell") << ")";
        case Op::Text:
            // A text is printed with the colours and font recorded along with it, so a failure
            // shows a wrong state even when position and string are right.
            return os << "TextOut(" << op.x << "," << op.y << ",\"" << op.text << "\" fg "
                      << std::hex << op.fg << " bg " << op.bg << std::dec << " "
                      << (op.textFont == kTitle ? "title" : "cell") << ")";
    }
    return os;
}

namespace {

// Starts from colours the drawing never sets, so that a text drawn before
// its colours are set shows.
class RecordingDC : public CRecordingDC {
public:
    RecordingDC() : CRecordingDC(RGB(9, 9, 9), RGB(9, 9, 9)) {}

    // Finds the first text drawn at exactly this point, or null if there is none. The pointer
    // leads into `calls`, so it is good only while this object lives and records nothing more;
    // callers keep the context in a variable for that reason.
    const Op* textAt(int x, int y) const {
        for (const Op& op : calls)
            if (op.kind == Op::Text && op.x == x && op.y == y) return &op;
        return nullptr;
    }
};

// Every odds field of the test race gets a value of its own, running through
// the five colour classes, so that a field drawn in the wrong place or order
// shows a text that does not belong there. k counts fields in record order:
// win 0..17, bracket quinella 18..53, quinella 54..206.
int FieldNumber(int k) {
    // Over k = 0..206 the classes stay apart: 0..41, 101..142, 502..702, 1003..1203 and
    // 10045..12045, all within five digits. Every red number ends in 5, so a pair table must round
    // it up: k = 4 gives 10045, which is 1004.5 and shows as 1005.
    switch (k % 5) {
        case 0:
            return k / 5;  // black
        case 1:
            return 101 + k / 5;  // blue
        case 2:
            return 500 + k;  // green
        case 3:
            return 1000 + k;  // maroon
    }
    return 10005 + 10 * k;  // red, with a half in the tenths
}

COLORREF FieldColour(int k) {
    // The order has to match the cases of FieldNumber, since both pick by k % 5.
    static const COLORREF colours[] = {kBlack, kBlue, kGreen, kMaroon, kRed};
    return colours[k % 5];
}

std::string FieldText(int k, bool win) {
    const int n = FieldNumber(k);
    char buf[16];
    // Red numbers in a pair table are rounded to whole ones, the win column keeps the tenths. For
    // k = 19 the number is 10195, shown as " 1020" here; the win field k = 4 shows "1004.5", one
    // character wider than the rest.
    if (n >= 10000 && !win) {
        std::snprintf(buf, sizeof buf, "%5d", (n + 5) / 10);
    } else {
        std::snprintf(buf, sizeof buf, "%3d.%d", n / 10, n % 10);
    }
    return buf;
}

std::string Field(int k, int width) {
    char buf[16];
    // Padded with zeros to the field's width: k = 54 is 10545 and becomes "010545" in a quinella
    // field.
    std::snprintf(buf, sizeof buf, "%0*d", width, FieldNumber(k));
    return buf;
}

// Needs a <= b. The middle term counts the pairs whose lower number is below a, as those hold 8,
// 7, 6… pairs: 1-1 is 18, 2-2 is 18 + 8 = 26, and 8-8 is 18 + 35 = 53.
int BracketK(int a, int b) { return 18 + (a - 1) * (18 - a) / 2 + (b - a); }
// Needs i < j, as no number pairs with itself. The lower numbers hold 17, 16, 15… pairs: 1-2 is
// 54, 2-3 is 54 + 17 = 71, and 17-18 is 54 + 152 = 206.
int QuinellaK(int i, int j) { return 54 + (i - 1) * (36 - i) / 2 + (j - i - 1); }

odds::RaceRecord TestRace() {
    RecordBuilder b;
    // Despite these two settings every field up to 18 is filled, and the expected drawing contains
    // them all, so neither setting may shorten the grid or blank a row.
    b.entries(8).scratched(2);
    for (int h = 1; h <= 18; ++h) b.win(h, Field(h - 1, 5));
    for (int a = 1; a <= 8; ++a)
        for (int c = a; c <= 8; ++c) b.bracket(a, c, Field(BracketK(a, c), 5));
    for (int i = 1; i <= 17; ++i)
        for (int j = i + 1; j <= 18; ++j) b.quinella(i, j, Field(QuinellaK(i, j), 6));
    return b.record();
}

// Its win fields carry the '/' marker, which decodes to " *** ". No field of the test race gives
// that text, so drawing the wrong record shows at once.
odds::RaceRecord OtherRace() {
    RecordBuilder b;
    for (int h = 1; h <= 18; ++h) b.win(h, "/    ");
    return b.record();
}

// Rows are 14 apart, from 32 to 270. The positions are listed as numbers so that the tests do not
// repeat the drawing's own arithmetic.
constexpr int kRowY[18] = {32,  46,  60,  74,  88,  102, 116, 130, 144,
                           158, 172, 186, 200, 214, 228, 242, 256, 270};
constexpr int kBracketX[8] = {81, 116, 151, 186, 221, 256, 291, 326};
// Columns are 35 apart except after the eighth, where the step from 326 to 375 is 49: the extra 14
// make room for the second column of row numbers at x = 361.
constexpr int kQuinellaX[17] = {81,  116, 151, 186, 221, 256, 291, 326, 375,
                                410, 445, 480, 515, 550, 585, 620, 655};

// The call log the drawing must produce, written out from the layout.
class ExpectedLog {
public:
    // Text colour first, then background. The order counts, because the log is compared call by
    // call.
    void colours(COLORREF fg, COLORREF bg) {
        add(MakeOp(Op::TextColor, fg));
        add(MakeOp(Op::BkColor, bg));
    }
    void select(CFont* f) {
        Op op = MakeOp(Op::Select);
        op.font = f;
        add(op);
        font_ = f;
    }
    // Stamps the text with the colours and font in force at this point, so callers must set those
    // first.
    void text(int x, int y, const std::string& s) {
        Op op = MakeOp(Op::Text);
        op.x = x;
        op.y = y;
        op.text = s;
        op.fg = fg_;
        op.bg = bg_;
        op.textFont = font_;
        add(op);
    }
    void fill(const CRect& r) {
        Op op = MakeOp(Op::Fill, kWhite);
        op.rect = r;
        add(op);
        // The fill takes the background colour along with it, so the tracked state changes without
        // a BkColor entry in the log.
        bg_ = kWhite;
    }
    // Leaves the cell font selected but the colours at green on white, so whatever follows has to
    // set its own colours.
    void heading(int x, const char* utf8) {
        colours(kGreen, kWhite);
        select(kTitle);
        text(x, 4, sjis(utf8));
        select(kCell);
    }
    // Sets no colours itself; the caller puts white on black in force beforehand.
    void label(int x, int y, const char* format, int number) {
        char buf[16];
        std::snprintf(buf, sizeof buf, format, number);
        text(x, y, buf);
    }
    void cell(int x, int row, int k, bool win) {
        // The row counts from 1 and decides the shade, while k decides the text colour. Both
        // colours are logged for each cell, even when they are the same as before.
        colours(FieldColour(k), row % 2 ? kWhite : kLightGrey);
        text(x, kRowY[row - 1], FieldText(k, win));
    }
    std::vector<Op> ops;

private:
    // Every entry passes through here, which keeps fg_ and bg_ in step with the colour calls
    // already logged.
    void add(const Op& op) {
        if (op.kind == Op::TextColor) fg_ = op.colour;
        if (op.kind == Op::BkColor) bg_ = op.colour;
        ops.push_back(op);
    }
    COLORREF fg_ = 0;
    COLORREF bg_ = 0;
    CFont* font_ = nullptr;
};

const CRect kClient{0, 0, 720, 300};

// The win column comes first whatever table is shown, then the triangle of the shown pair table,
// column by column. With Win as the shown table there is no triangle.
std::vector<Op> ExpectedDrawing(OddsTable shown) {
    ExpectedLog e;
    e.fill(kClient);
    // The win heading leaves the cell font selected through the column.
    e.colours(kGreen, kWhite);
    e.select(kTitle);
    e.text(4, 4, sjis("単勝ｵｯｽﾞ"));
    e.select(kCell);
    for (int h = 1; h <= 18; ++h) {
        // Set anew in each row, because the odds cell of the row before has left its own colours
        // behind.
        e.colours(kWhite, kBlack);
        e.label(4, kRowY[h - 1], "%2d", h);
        e.cell(18, h, h - 1, true);
    }
    if (shown == OddsTable::BracketQuinella) {
        e.heading(67, "枠連ｵｯｽﾞ");
        // One pass draws the head of column a, the number of row a, and then the cells from row a
        // down. Both labels share one colour setting since no cell comes between them.
        for (int a = 1; a <= 8; ++a) {
            e.colours(kWhite, kBlack);
            e.label(kBracketX[a - 1], 18, "  %-2d ", a);
            e.label(67, kRowY[a - 1], "%2d", a);
            for (int b = a; b <= 8; ++b) e.cell(kBracketX[a - 1], b, BracketK(a, b), false);
        }
    } else if (shown == OddsTable::Quinella) {
        e.heading(67, "馬連ｵｯｽﾞ");
        // Runs to 18 although there are 17 columns, since no pair has 18 as its lower number but
        // row 18 still needs its two row numbers. The checks on i leave out the head and the cells
        // in that last pass.
        for (int i = 1; i <= 18; ++i) {
            e.colours(kWhite, kBlack);
            if (i <= 17) e.label(kQuinellaX[i - 1], 18, "  %-2d ", i);
            e.label(67, kRowY[i - 1], "%2d", i);
            e.label(361, kRowY[i - 1], "%2d", i);
            if (i <= 17)
                for (int j = i + 1; j <= 18; ++j)
                    e.cell(kQuinellaX[i - 1], j, QuinellaK(i, j), false);
        }
    }
    return e.ops;
}

class GridDrawing : public ::testing::TestWithParam<OddsTable> {
protected:
    void SetUp() override {
        // The test race sits at index 1, so the drawing has to go by curRace and cannot just take
        // the first record.
        records_[0] = OtherRace();
        records_[1] = TestRace();
        odds::GridView view;
        view.records = records_;
        view.raceCount = 2;
        view.curRace = 1;
        view.shownTable = GetParam();
        view.titleFont = kTitle;
        view.cellFont = kCell;
        view.client = kClient;
        odds::DrawGrid(&dc_, view);
    }

    odds::RaceRecord records_[2];
    RecordingDC dc_;
};

TEST_P(GridDrawing, MakesExactlyTheCallsOfTheLayout) {
    const std::vector<Op> want = ExpectedDrawing(GetParam());
    const std::vector<Op>& got = dc_.calls;
    const std::size_t common = std::min(want.size(), got.size());
    // Stops at the first difference, as one extra or lost call would shift all those after it. The
    // size check below then catches a log that matches but ends early or runs on.
    for (std::size_t i = 0; i < common; ++i) {
        ASSERT_EQ(got[i], want[i]) << "call " << i;
    }
    EXPECT_EQ(got.size(), want.size());
}

TEST_P(GridDrawing, WinColumnHasEighteenRowsAboveTheLastLine) {
    int numbers = 0;
    int cells = 0;
    for (const Op& t : dc_.Texts()) {
        if (t.x != 4 && t.x != 18) continue;
        // The win heading also starts at x = 4 and is told from the row numbers by its y.
        if (t.y == 4) continue;
        // 284 is one row height below the last row at 270, where a nineteenth row would stand.
        EXPECT_LT(t.y, 284) << t;
        (t.x == 4 ? numbers : cells)++;
    }
    EXPECT_EQ(numbers, 18);
    EXPECT_EQ(cells, 18);
    const Op* last = dc_.textAt(18, 270);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->text, FieldText(17, true));
}

TEST_P(GridDrawing, HeadingsInTitleFontEverythingElseInCellFont) {
    for (const Op& t : dc_.Texts()) {
        // Only headings stand at y = 4: column heads are at 18 and the rows begin at 32.
        EXPECT_EQ(t.textFont, t.y == 4 ? kTitle : kCell) << t;
        if (t.y == 4) {
            EXPECT_EQ(t.fg, kGreen) << t;
            EXPECT_EQ(t.bg, kWhite) << t;
        }
    }
}

std::string TableName(const ::testing::TestParamInfo<OddsTable>& info) {
    return info.param == OddsTable::BracketQuinella ? std::string("Bracket")
           : info.param == OddsTable::Quinella      ? std::string("Quinella")
                                                    : std::string("NoTriangle");
}

const OddsTable kShown[] = {OddsTable::BracketQuinella, OddsTable::Quinella, OddsTable::Win};

INSTANTIATE_TEST_SUITE_P(Kinds, GridDrawing, ::testing::ValuesIn(kShown), TableName);

RecordingDC Draw(OddsTable shown, int raceCount = 1) {
    // Built once and shared by all calls. The record is handed over even when raceCount is 0, so
    // it is the count, not a null pointer, that has to keep the grid empty.
    static const odds::RaceRecord rec = TestRace();
    odds::GridView view;
    view.records = &rec;
    view.raceCount = raceCount;
    view.shownTable = shown;
    view.titleFont = kTitle;
    view.cellFont = kCell;
    view.client = kClient;
    RecordingDC dc;
    odds::DrawGrid(&dc, view);
    return dc;
}

struct PairSpot {
    const char* name;
    OddsTable table;
    int first;
    int second;
    int x;
    int y;
};

// The lower number picks the column and the higher one the row. The entries take in the corners of
// both triangles and both sides of the gap: pair 8-9 stands at x = 326, pair 9-10 at 375.
const PairSpot kSpots[] = {
    {"BracketOneOne", OddsTable::BracketQuinella, 1, 1, 81, 32},
    {"BracketEightEight", OddsTable::BracketQuinella, 8, 8, 326, 130},
    {"BracketOneEight", OddsTable::BracketQuinella, 1, 8, 81, 130},
    {"BracketTwoTwo", OddsTable::BracketQuinella, 2, 2, 116, 46},
    {"QuinellaOneTwo", OddsTable::Quinella, 1, 2, 81, 46},
    {"QuinellaSeventeenEighteen", OddsTable::Quinella, 17, 18, 655, 270},
    {"QuinellaEightNine", OddsTable::Quinella, 8, 9, 326, 144},
    {"QuinellaNineTen", OddsTable::Quinella, 9, 10, 375, 158},
    {"QuinellaOneEighteen", OddsTable::Quinella, 1, 18, 81, 270},
};

void PrintTo(const PairSpot& s, std::ostream* os) { *os << s.name; }

class PairPosition : public ::testing::TestWithParam<PairSpot> {};

TEST_P(PairPosition, CellOfThePairStandsThere) {
    const PairSpot& s = GetParam();
    const RecordingDC dc = Draw(s.table);
    const int k = s.table == OddsTable::BracketQuinella ? BracketK(s.first, s.second)
                                                        : QuinellaK(s.first, s.second);
    const Op* t = dc.textAt(s.x, s.y);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->text, FieldText(k, false));
    EXPECT_EQ(t->fg, FieldColour(k));
    // The shade belongs to the row, so it goes by the pair's second number.
    EXPECT_EQ(t->bg, s.second % 2 ? kWhite : kLightGrey);
}

INSTANTIATE_TEST_SUITE_P(Spots, PairPosition, ::testing::ValuesIn(kSpots),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GridShading, RowTwoGreyRowThreeWhiteAcrossTheGrid) {
    for (OddsTable kind : {OddsTable::BracketQuinella, OddsTable::Quinella}) {
        int seen = 0;
        for (const Op& t : Draw(kind).Texts()) {
            // Keeps the win cells at x = 18 and the triangle's cells. The limit on y drops the
            // heading and the column heads, and x = 361 is the second column of row numbers, which
            // is white on black.
            const bool cell = t.x == 18 || (t.x >= 81 && t.y >= 32 && t.x != 361);
            // 46 and 60 are the y of rows 2 and 3.
            if (!cell || (t.y != 46 && t.y != 60)) continue;
            EXPECT_EQ(t.bg, t.y == 46 ? kLightGrey : kWhite) << "kind " << int(kind) << " " << t;
            ++seen;
        }
        // Win cells of rows 2 and 3 plus the triangle's cells in those rows.
        EXPECT_EQ(seen, kind == OddsTable::BracketQuinella ? 2 + 2 + 3 : 2 + 1 + 2)
            << "kind " << int(kind);
    }
}

TEST(GridLabels, QuinellaRowNumbersOnBothSidesAndColumnsToSeventeen) {
    const RecordingDC dc = Draw(OddsTable::Quinella);
    for (int r = 1; r <= 18; ++r) {
        char want[4];
        std::snprintf(want, sizeof want, "%2d", r);
        for (int x : {67, 361}) {
            const Op* t = dc.textAt(x, kRowY[r - 1]);
            ASSERT_NE(t, nullptr) << x << "," << r;
            EXPECT_EQ(t->text, want);
            EXPECT_EQ(t->fg, kWhite);
            EXPECT_EQ(t->bg, kBlack);
        }
    }
    std::vector<std::string> columns;
    // Column heads are the only texts at y = 18, and they are gathered in drawing order, so front
    // and back are columns 1 and 17.
    for (const Op& t : dc.Texts())
        if (t.y == 18) columns.push_back(t.text);
    ASSERT_EQ(columns.size(), 17u);
    EXPECT_EQ(columns.front(), "  1  ");
    EXPECT_EQ(columns[8], "  9  ");
    EXPECT_EQ(columns[9], "  10 ");
    EXPECT_EQ(columns.back(), "  17 ");
}

TEST(GridLabels, BracketHasNoSecondRowLabels) {
    const RecordingDC dc = Draw(OddsTable::BracketQuinella);
    for (const Op& t : dc.Texts()) EXPECT_NE(t.x, 361) << t;
    EXPECT_EQ(dc.textAt(326, 18)->text, "  8  ");
    EXPECT_EQ(dc.textAt(67, 130)->text, " 8");
    // 144 is where row 9 would stand; the bracket table ends at row 8 although the win column
    // beside it goes on to 18.
    EXPECT_EQ(dc.textAt(67, 144), nullptr);
}

class EmptyGrid : public ::testing::TestWithParam<OddsTable> {};

TEST_P(EmptyGrid, OnlyAWhiteFillWhenNothingIsLoaded) {
    const RecordingDC dc = Draw(GetParam(), 0);
    // Exactly one call means that no heading, font or colour is set either when there are no
    // races.
    ASSERT_EQ(dc.calls.size(), 1u);
    EXPECT_EQ(dc.calls[0].kind, Op::Fill);
    EXPECT_EQ(dc.calls[0].rect, kClient);
    EXPECT_EQ(dc.calls[0].colour, kWhite);
}

INSTANTIATE_TEST_SUITE_P(Kinds, EmptyGrid, ::testing::ValuesIn(kShown), TableName);

TEST(GridDrawingWithRecords, FillIsTheOnlyFillAndComesFirst) {
    const RecordingDC dc = Draw(OddsTable::Quinella);
    ASSERT_FALSE(dc.calls.empty());
    EXPECT_EQ(dc.calls[0].kind, Op::Fill);
    EXPECT_EQ(dc.calls[0].rect, kClient);
    // A later fill of the window would paint over the texts drawn before it.
    for (std::size_t i = 1; i < dc.calls.size(); ++i) EXPECT_NE(dc.calls[i].kind, Op::Fill) << i;
}

}  // namespace
