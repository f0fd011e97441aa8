// What the grid shows for one odds field: its text, its value, the colour of
// the value and the shade of the row it stands in.
#pragma once

#include "odds/table.h"
#include "winplat/base/wintypes.h"

class CDC;

namespace odds {

struct OddsCell {
    char text[8];  // zero-terminated; 5 characters, 6 for some win values and large negatives
    int length;
    double value;
};

// What a field's first byte marks instead of a number: the table's cap ("*"),
// " --- " ("-", a scratched horse) or " *** " ("/", a horse or pair that does
// not run).
enum class OddsMarker { None, Capped, Scratched, Void };
inline OddsMarker OddsFieldMarker(const unsigned char* field) {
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

// field points at the field's first byte inside a record.
OddsCell DecodeOddsCell(const unsigned char* field, OddsTable table);
// The cell of a field that is not a marker and reads as the integer n.
OddsCell OddsCellFromNumber(int n, OddsTable table);

COLORREF OddsColor(double value);
// Sets the text colour of the context by the value; the background is left alone.
void SetOddsColor(CDC* pDC, double value);
// White for odd rows, light grey for even ones.
COLORREF RowShade(int row);

}  // namespace odds
