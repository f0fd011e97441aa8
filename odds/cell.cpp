#include "odds/cell.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

#include "odds/colours.h"
#include "odds/record.h"
#include "winplat/base/gdi.h"

namespace odds {

namespace {

const char* CapText(OddsTable table) {
    switch (table) {
        case OddsTable::Win:
            return " 49.9";
        case OddsTable::BracketQuinella:
            return " 99.9";
        case OddsTable::Quinella:
            break;
    }
    return "999.9";
}

// Puts digits right-aligned in 5 characters into the cell, blanks on the
// left; a longer text stays whole.
void PutRight(OddsCell& cell, const char* digits, std::size_t len) {
    const std::size_t pad = len < 5 ? 5 - len : 0;
    std::memset(cell.text, ' ', pad);
    std::memcpy(cell.text + pad, digits, len);
    cell.length = int(pad + len);
    cell.text[cell.length] = '\0';
}

// n tenths with one decimal, built from the integer so that no binary
// rounding of the value can show through.
void TenthsText(OddsCell& cell, long long n) {
    // A sign, at most 19 digits, the point and the tenth.
    char digits[32];
    char* p = digits;
    const long long magnitude = std::llabs(n);
    if (n < 0) *p++ = '-';
    p = std::to_chars(p, digits + 21, magnitude / 10).ptr;
    *p++ = '.';
    *p++ = char('0' + magnitude % 10);
    PutRight(cell, digits, std::size_t(p - digits));
}

// The whole number of n tenths, a tenths digit of 5 or more rounding up,
// right-aligned in 5 and followed by a blank, then kept to 5 characters.
void WholeText(OddsCell& cell, long long n) {
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, (n + 5) / 10).ptr;
    const std::size_t len = std::size_t(end - digits);
    if (len < 5) {
        PutRight(cell, digits, len);
        return;
    }
    // No room for the blank: the first five of the digits.
    std::memcpy(cell.text, digits, 5);
    cell.text[5] = '\0';
    cell.length = 5;
}

OddsCell MakeCell(const char* text, double value) {
    OddsCell cell{};
    const std::size_t len = std::min(std::strlen(text), sizeof cell.text - 1);
    std::memcpy(cell.text, text, len);
    cell.text[len] = '\0';
    cell.length = int(len);
    cell.value = value;
    return cell;
}

}  // namespace

OddsCell OddsCellFromNumber(int n, OddsTable table) {
    OddsCell cell{};
    cell.value = n * 0.1;
    // value >= 1000.0 holds exactly when n >= 10000, for every n a field holds.
    if (table != OddsTable::Win && cell.value >= 1000.0)
        WholeText(cell, n);
    else
        TenthsText(cell, n);
    return cell;
}

OddsCell DecodeOddsCell(const unsigned char* field, OddsTable table) {
    switch (OddsFieldMarker(field)) {
        case OddsMarker::Capped:
            return MakeCell(CapText(table), 1000.0);
        case OddsMarker::Scratched:
            return MakeCell(" --- ", 0.0);
        case OddsMarker::Void:
            return MakeCell(" *** ", 0.0);
        case OddsMarker::None:
            break;
    }
    return OddsCellFromNumber(ReadNumField(field, FieldWidth(table)), table);
}

COLORREF OddsColor(double value) {
    if (value <= 10.0) return kBlack;
    if (value >= 1000.0) return kRed;
    if (value >= 100.0) return kMaroon;
    if (value >= 50.0) return kGreen;
    return kBlue;
}

void SetOddsColor(CDC* pDC, double value) { pDC->SetTextColor(OddsColor(value)); }

COLORREF RowShade(int row) { return row % 2 != 0 ? kWhite : kLightGrey; }

}  // namespace odds
