// One odds field through DecodeOddsCell, its colour and the shade of a row.
// Byte 0 picks the table, bytes 1 to 4 a row number, the rest is the field:
// a marker is handed over alone, so that reading past it shows.
#include "odds/cell.h"

#include <cstring>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "fuzz/oracle.h"
#include "winplat/base/recording_dc.h"

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    if (size < 6) return;
    const odds::OddsTable tables[] = {odds::OddsTable::Win, odds::OddsTable::BracketQuinella,
                                      odds::OddsTable::Quinella};
    const int t = data[0] % 3;
    std::int32_t row;
    std::memcpy(&row, data + 1, sizeof row);
    const std::uint8_t* f = data + 5;
    const std::size_t rest = size - 5;
    const bool marker = f[0] == '*' || f[0] == '-' || f[0] == '/';
    const std::size_t width = marker ? 1 : std::size_t(oracle::Width(tables[t]));
    if (rest < width) return;
    const std::vector<unsigned char> field(f, f + width);

    const odds::OddsCell cell = odds::DecodeOddsCell(field.data(), tables[t]);
    const oracle::Cell want = oracle::OddsCell(field.data(), tables[t]);
    FUZZ_CHECK(cell.length >= 0 && std::size_t(cell.length) < sizeof cell.text, "length %d",
               cell.length);
    FUZZ_CHECK(cell.text[cell.length] == '\0', "text not ended at its length");
    const std::string text(cell.text, std::size_t(cell.length));
    FUZZ_CHECK(text == want.text, "table %d: text \"%s\", want \"%s\"", t, text.c_str(),
               want.text.c_str());
    FUZZ_CHECK(cell.value == want.value, "value %.17g, want %.17g", cell.value, want.value);

    const COLORREF colour = oracle::Colour(want.value);
    FUZZ_CHECK(odds::OddsColor(cell.value) == colour, "colour of %.17g", cell.value);
    // The colour rule sets the text colour and does nothing else.
    CRecordingDC dc(RGB(1, 2, 3), RGB(4, 5, 6));
    odds::SetOddsColor(&dc, cell.value);
    FUZZ_CHECK(dc.calls.size() == 1 && dc.calls[0].kind == CRecordingDC::Call::TextColor &&
                   dc.GetTextColor() == colour,
               "SetOddsColor of %.17g", cell.value);
    FUZZ_CHECK(dc.GetBkColor() == RGB(4, 5, 6), "background touched");

    FUZZ_CHECK(odds::RowShade(row) == oracle::Shade(row), "shade of row %d", int(row));
}
