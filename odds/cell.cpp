#include "odds/cell.h"

#include <algorithm>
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

// Blanks on the left up to width characters; a longer text stays whole.
std::string PadLeft(std::string s, std::size_t width) {
    if (s.size() < width) s.insert(0, width - s.size(), ' ');
    return s;
}

// n tenths with one decimal, built from the integer so that no binary
// rounding of the value can show through.
std::string TenthsText(long long n) {
    const long long magnitude = std::llabs(n);
    std::string s = std::to_string(magnitude / 10) + '.' + char('0' + magnitude % 10);
    if (n < 0) s.insert(0, 1, '-');
    return PadLeft(std::move(s), 5);
}

// The whole number of n tenths, a tenths digit of 5 or more rounding up,
// right-aligned in 5 and followed by a blank, then kept to 5 characters.
std::string WholeText(long long n) {
    const long long m = (n + 5) / 10;
    return (PadLeft(std::to_string(m), 5) + ' ').substr(0, 5);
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
    const double value = n * 0.1;
    // value >= 1000.0 holds exactly when n >= 10000, for every n a field holds.
    const std::string text =
        (table != OddsTable::Win && value >= 1000.0) ? WholeText(n) : TenthsText(n);
    return MakeCell(text.c_str(), value);
}

OddsMarker OddsFieldMarker(const unsigned char* field) {
    switch (field[0]) {
        case '*':
            return OddsMarker::Capped;
        case '-':
            return OddsMarker::Scratched;
        case '/':
            return OddsMarker::Void;
        default:
            return OddsMarker::None;
    }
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
