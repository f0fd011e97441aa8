// Text, value and colour of one odds field, and the shade of its row.
#include "odds/cell.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "odds/colours.h"
#include "winplat/base/recording_dc.h"

namespace {

using odds::OddsTable;

using odds::kBlack, odds::kBlue, odds::kGreen, odds::kMaroon, odds::kRed;

std::string CellText(const odds::OddsCell& c) {
    EXPECT_EQ(c.text[c.length], '\0');
    return std::string(c.text, std::size_t(c.length));
}

odds::OddsCell Decode(const std::string& field, OddsTable table) {
    // The field sits inside a larger buffer whose following bytes are digits,
    // so reading past the field's width would change the number.
    unsigned char buf[16];
    // The sevens go in first and the field is laid over the front of them without a terminator, so
    // "00100" stands in the buffer as "001007…". A decoder that read six bytes for a five-wide
    // table would get 1007 in place of 100.
    std::memset(buf, '7', sizeof buf);
    std::memcpy(buf, field.data(), field.size());
    return odds::DecodeOddsCell(buf, table);
}

// One field with all that must come out of it. The colour is not part of the decoded cell: the
// test derives it from the cell's value.
struct CellCase {
    const char* name;
    OddsTable table;
    const char* field;
    const char* text;
    COLORREF colour;
    double value;
};

// Values are written as products such as 101 * 0.1 because they are compared bit for bit, and a
// product need not equal the decimal literal (3 * 0.1 is not 0.3). A leading '*', '-' or '/' is a
// marker and the rest of the field is ignored: '*' gives 1000.0, the other two 0.0. So a negative
// number needs a blank in front of its sign. From 1000.0 up the pair tables drop the tenths,
// rounding halves up: 20005 gives 2001, where rounding to even would give 2000.
const CellCase kCellCases[] = {
    {"WinTen", OddsTable::Win, "00100", " 10.0", kBlack, 10.0},
    {"WinTenPointOne", OddsTable::Win, "00101", " 10.1", kBlue, 101 * 0.1},
    {"WinJustBelowFifty", OddsTable::Win, "00499", " 49.9", kBlue, 499 * 0.1},
    {"WinFifty", OddsTable::Win, "00500", " 50.0", kGreen, 50.0},
    {"WinJustBelowHundred", OddsTable::Win, "00999", " 99.9", kGreen, 999 * 0.1},
    {"WinHundred", OddsTable::Win, "01000", "100.0", kMaroon, 100.0},
    {"WinJustBelowThousand", OddsTable::Win, "09999", "999.9", kMaroon, 9999 * 0.1},
    {"WinThousandIsSixWide", OddsTable::Win, "10000", "1000.0", kRed, 1000.0},
    {"WinHalfKeepsTenths", OddsTable::Win, "12345", "1234.5", kRed, 12345 * 0.1},
    {"WinBlankPadded", OddsTable::Win, "  123", " 12.3", kBlue, 123 * 0.1},
    {"WinCap", OddsTable::Win, "*0001", " 49.9", kRed, 1000.0},
    {"WinCapIgnoresRest", OddsTable::Win, "*    ", " 49.9", kRed, 1000.0},
    {"WinDash", OddsTable::Win, "-0123", " --- ", kBlack, 0.0},
    {"WinSlash", OddsTable::Win, "/9999", " *** ", kBlack, 0.0},
    {"WinBlankThenMinus", OddsTable::Win, "  -12", " -1.2", kBlack, -12 * 0.1},
    {"WinMostNegative", OddsTable::Win, " -999", "-99.9", kBlack, -999 * 0.1},
    {"WinPlusSign", OddsTable::Win, "+0123", " 12.3", kBlue, 123 * 0.1},
    {"WinBlank", OddsTable::Win, "     ", "  0.0", kBlack, 0.0},
    {"WinRubbish", OddsTable::Win, "A1234", "  0.0", kBlack, 0.0},
    {"WinDigitsAfterRubbishIgnored", OddsTable::Win, "12x45", "  1.2", kBlack, 12 * 0.1},
    {"WinTabLead", OddsTable::Win, "\t0555", " 55.5", kGreen, 555 * 0.1},
    {"BracketJustBelowThousand", OddsTable::BracketQuinella, "09999", "999.9", kMaroon, 9999 * 0.1},
    {"BracketThousand", OddsTable::BracketQuinella, "10000", " 1000", kRed, 1000.0},
    {"BracketHalfRoundsUp", OddsTable::BracketQuinella, "12345", " 1235", kRed, 12345 * 0.1},
    {"BracketTopRoundsToTenThousand", OddsTable::BracketQuinella, "99995", "10000", kRed,
     99995 * 0.1},
    {"BracketTopTenThousand", OddsTable::BracketQuinella, "99999", "10000", kRed, 99999 * 0.1},
    {"BracketBelowHalfRoundsDown", OddsTable::BracketQuinella, "12344", " 1234", kRed, 12344 * 0.1},
    {"BracketTen", OddsTable::BracketQuinella, "00100", " 10.0", kBlack, 10.0},
    {"BracketFiftyPointFive", OddsTable::BracketQuinella, "00505", " 50.5", kGreen, 505 * 0.1},
    {"BracketCap", OddsTable::BracketQuinella, "*1234", " 99.9", kRed, 1000.0},
    {"BracketDash", OddsTable::BracketQuinella, "-    ", " --- ", kBlack, 0.0},
    {"BracketSlash", OddsTable::BracketQuinella, "/    ", " *** ", kBlack, 0.0},
    {"BracketBlankThenMinus", OddsTable::BracketQuinella, "  -12", " -1.2", kBlack, -12 * 0.1},
    {"QuinellaHalfRoundsUp", OddsTable::Quinella, "012345", " 1235", kRed, 12345 * 0.1},
    {"QuinellaTwoThousandHalf", OddsTable::Quinella, "020005", " 2001", kRed, 20005 * 0.1},
    {"QuinellaJustBelowTop", OddsTable::Quinella, "999994", "99999", kRed, 999994 * 0.1},
    {"QuinellaTopHalf", OddsTable::Quinella, "999995", "10000", kRed, 999995 * 0.1},
    {"QuinellaTop", OddsTable::Quinella, "999999", "10000", kRed, 999999 * 0.1},
    {"QuinellaThousand", OddsTable::Quinella, "010000", " 1000", kRed, 1000.0},
    {"QuinellaSixthByteCounts", OddsTable::Quinella, "000101", " 10.1", kBlue, 101 * 0.1},
    {"QuinellaJustBelowThousand", OddsTable::Quinella, "009999", "999.9", kMaroon, 9999 * 0.1},
    {"QuinellaCap", OddsTable::Quinella, "*12345", "999.9", kRed, 1000.0},
    {"QuinellaDash", OddsTable::Quinella, "-12345", " --- ", kBlack, 0.0},
    {"QuinellaSlash", OddsTable::Quinella, "/12345", " *** ", kBlack, 0.0},
    {"QuinellaMostNegative", OddsTable::Quinella, " -9999", "-999.9", kBlack, -9999 * 0.1},
    {"QuinellaBlankThenMinus", OddsTable::Quinella, "   -12", " -1.2", kBlack, -12 * 0.1},
};

// GoogleTest finds PrintTo by the argument's type and uses it in failure messages. Without it the
// struct would be printed as raw bytes.
void PrintTo(const CellCase& c, std::ostream* os) { *os << c.name; }

class CellCaseTest : public ::testing::TestWithParam<CellCase> {};

TEST_P(CellCaseTest, TextValueAndColour) {
    const CellCase& c = GetParam();
    const odds::OddsCell cell = Decode(c.field, c.table);
    EXPECT_EQ(CellText(cell), c.text);
    EXPECT_EQ(cell.value, c.value);
    // Colour follows the value and not the text: the capped win field "*0001" shows 49.9, which
    // would be blue, but its value of 1000.0 makes it red.
    EXPECT_EQ(odds::OddsColor(cell.value), c.colour);
}

// GoogleTest builds the test names from these strings, so each name in the table has to be unique
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, CellCaseTest, ::testing::ValuesIn(kCellCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Rounds the exact decimal expansion of v at `places` decimals by the next
// digit, 5 or more away from zero, and pads it to 5 characters.
std::string HalfUpText(double v, int places) {
    char buf[128];
    // The sign is taken off here and put back at the end, so the rounding works on the magnitude.
    // Thirty decimals keep printf's own rounding far from the digit that decides; asked for no
    // decimals, printf could turn a tie such as 2000.5 into 2000.
    std::snprintf(buf, sizeof buf, "%.30f", v < 0 ? -v : v);
    std::string digits(buf);
    const std::size_t point = digits.find('.');
    // The first digit that will be cut off decides. The double nearest 10.1 prints as 10.0999…, so
    // at one decimal it has a 9 here and still becomes 10.1.
    const bool up = digits[point + 1 + std::size_t(places)] >= '5';
    // With no decimals the point goes as well; otherwise the point and `places` digits stay.
    digits.resize(point + (places > 0 ? 1 + std::size_t(places) : 0));
    // Carries the one leftwards until a digit other than 9 takes it. 9999.5 at no decimals starts
    // as "9999", turns into "0000" from the right, and gets its leading 1 at index 0, giving
    // "10000".
    for (std::size_t i = digits.size(); up && i-- > 0;) {
        // The carry passes over the point, from the tenths to the units.
        if (digits[i] == '.') continue;
        if (digits[i] == '9') {
            digits[i] = '0';
            if (i == 0) digits.insert(0, 1, '1');
            continue;
        }
        ++digits[i];
        break;
    }
    // Looked up after rounding, so a negative value that rounds to zero gets no minus sign.
    bool nonZero = digits.find_first_of("123456789") != std::string::npos;
    if (v < 0 && nonZero) digits.insert(0, 1, '-');
    // This is a minimum width only: "1000.0" and "-999.9" keep their six characters.
    if (digits.size() < 5) digits.insert(0, 5 - digits.size(), ' ');
    return digits;
}

std::string ExpectedText(int n, OddsTable table) {
    const double v = n * 0.1;
    // Only the pair tables lose their tenths, and only from 1000.0 up, so -99999 still reads
    // "-9999.9". The cut to five characters matters from 999995 on, where rounding gives "100000"
    // and "10000" is shown.
    if (table != OddsTable::Win && v >= 1000.0) return (HalfUpText(v, 0) + ' ').substr(0, 5);
    return HalfUpText(v, 1);
}

// The colour bands by the number in tenths, from the top down, each from its
// lowest number; 10.0 and below is black.
struct ColourBand {
    int from;
    COLORREF colour;
};
constexpr ColourBand kColourBands[] = {{10000, kRed}, {1000, kMaroon}, {500, kGreen}, {101, kBlue}};

COLORREF ExpectedColour(int n) {
    // The bands are compared as whole tenths, so no floating-point error can move a border: 100 is
    // below 101 and falls through to black, 101 is blue. The order from the top down matters, as
    // the first match wins.
    for (const ColourBand& band : kColourBands)
        if (n >= band.from) return band.colour;
    return kBlack;
}

// Every number a field of the table can hold, compared against the value's
// own decimal expansion rounded half up. Where a right-aligned field text of
// n exists (its first byte is not the marker '-') it goes through the field.
void CheckAllNumbers(OddsTable table, int width, int lo, int hi) {
    int failures = 0;
    // Stops after ten failures, since one wrong rule could otherwise report hundreds of thousands
    // of numbers.
    for (int n = lo; n <= hi && failures < 10; ++n) {
        char field[16];
        // The width is a minimum, so a number too long for the field gives a larger len. For width
        // 5, -999 becomes " -999" and is decoded as a field, while -1234 starts with '-' and
        // -99999 takes six characters; both of these go to OddsCellFromNumber.
        const int len = std::snprintf(field, sizeof field, "%*d", width, n);
        const odds::OddsCell cell = (len == width && field[0] != '-')
                                        ? Decode(std::string(field, std::size_t(len)), table)
                                        : odds::OddsCellFromNumber(n, table);
        const std::string got = CellText(cell);
        const std::string want = ExpectedText(n, table);
        // Exact comparison of doubles is intended: the cell's value has to be the same product n *
        // 0.1, not merely close to it.
        const bool ok = got == want && cell.value == n * 0.1 &&
                        odds::OddsColor(cell.value) == ExpectedColour(n);
        if (!ok) {
            ++failures;
            ADD_FAILURE() << "n=" << n << " text \"" << got << "\" want \"" << want << "\"";
        }
    }
}

TEST(NumberTexts, EveryWinNumber) { CheckAllNumbers(OddsTable::Win, 5, -99999, 99999); }
TEST(NumberTexts, EveryBracketNumber) {
    CheckAllNumbers(OddsTable::BracketQuinella, 5, -99999, 99999);
}
// The upper limit is the largest number six digits can hold. The lower one fills the field too,
// but with '-' in first place, so it is made from the number directly.
TEST(NumberTexts, EveryQuinellaNumber) { CheckAllNumbers(OddsTable::Quinella, 6, -99999, 999999); }

TEST(NumberTexts, ZeroPaddedFieldsReadLikeBlankPadded) {
    // A step of 7 keeps the run short and still passes through every last digit, as 7 and 10 share
    // no factor.
    for (int n = 0; n <= 99999; n += 7) {
        char padded[8];
        char blanked[8];
        std::snprintf(padded, sizeof padded, "%05d", n);
        std::snprintf(blanked, sizeof blanked, "%5d", n);
        ASSERT_EQ(CellText(Decode(padded, OddsTable::BracketQuinella)),
                  CellText(Decode(blanked, OddsTable::BracketQuinella)))
            << n;
    }
}

struct ColourCase {
    const char* name;
    double value;
    COLORREF colour;
};

// Each colour border is tested from both sides, here with plain decimal literals instead of
// products of 0.1.
const ColourCase kColourCases[] = {
    {"Zero", 0.0, kBlack},
    {"Negative", -12.3, kBlack},
    {"Ten", 10.0, kBlack},
    {"AboveTen", 10.1, kBlue},
    {"BelowFifty", 49.9, kBlue},
    {"Fifty", 50.0, kGreen},
    {"BelowHundred", 99.9, kGreen},
    {"Hundred", 100.0, kMaroon},
    {"BelowThousand", 999.9, kMaroon},
    {"Thousand", 1000.0, kRed},
    {"TenThousand", 99999.9, kRed},
};

void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name; }

class SetOddsColorTest : public ::testing::TestWithParam<ColourCase> {};

TEST_P(SetOddsColorTest, SetsOnlyTheTextColour) {
    // The starting colours are not in the palette, so a text colour left as it was could not pass
    // for a right one. The single recorded call shows that the background is not set and then
    // restored.
    CRecordingDC dc(RGB(1, 2, 3), RGB(4, 5, 6));
    odds::SetOddsColor(&dc, GetParam().value);
    EXPECT_EQ(dc.GetTextColor(), GetParam().colour);
    EXPECT_EQ(dc.GetBkColor(), RGB(4, 5, 6));
    EXPECT_EQ(dc.calls.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, SetOddsColorTest, ::testing::ValuesIn(kColourCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The grid's colours as the user sees them: the tests of the grid name them,
// and these pin what they are.
TEST(Palette, HoldsTheGridsColours) {
    // The colours are spelled out as numbers because the other tests use the constants on both
    // sides of a comparison, and a changed constant would go unnoticed there.
    const struct {
        COLORREF colour;
        COLORREF rgb;
    } palette[] = {
        {odds::kBlack, RGB(0, 0, 0)},           {odds::kBlue, RGB(0, 0, 255)},
        {odds::kGreen, RGB(0, 128, 0)},         {odds::kMaroon, RGB(128, 0, 0)},
        {odds::kRed, RGB(255, 0, 0)},           {odds::kWhite, RGB(255, 255, 255)},
        {odds::kLightGrey, RGB(224, 224, 224)},
    };
    for (const auto& p : palette) EXPECT_EQ(p.colour, p.rgb) << std::hex << p.rgb;
}

// Rows count from 1, odd ones white and even ones grey. The shades are literals again, so the test
// does not lean on the palette's names.
TEST(RowShade, StripesByRowNumber) {
    const COLORREF white = RGB(255, 255, 255);
    const COLORREF grey = RGB(224, 224, 224);
    EXPECT_EQ(odds::RowShade(1), white);
    EXPECT_EQ(odds::RowShade(2), grey);
    EXPECT_EQ(odds::RowShade(9), white);
    EXPECT_EQ(odds::RowShade(10), grey);
    EXPECT_EQ(odds::RowShade(17), white);
    EXPECT_EQ(odds::RowShade(18), grey);
}

}  // namespace
