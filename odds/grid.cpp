#include "odds/grid.h"

#include <cstdio>

#include "odds/cell.h"
#include "odds/colours.h"

namespace odds {

namespace {

constexpr int kHeadingY = 4;
constexpr int kColumnLabelY = 18;
constexpr int kRowLabelX = 67;
constexpr int kSecondRowLabelX = 361;
constexpr int kPairHeadingX = 67;

constexpr int RowY(int r) { return 32 + 14 * (r - 1); }
constexpr int BracketColumnX(int a) { return 81 + 35 * (a - 1); }
// Columns from 9 on leave room for the second column of row labels.
constexpr int QuinellaColumnX(int i) { return 81 + 7 * (5 * (i - 1) + (i >= 9 ? 2 : 0)); }

void DrawNumber(CDC* pDC, int x, int y, const char* format, int number) {
    char buf[16];
    const int n = std::snprintf(buf, sizeof buf, format, number);
    pDC->TextOut(x, y, buf, n);
}

void DrawHeading(CDC* pDC, int x, const char* text, const GridView& view) {
    pDC->SetTextColor(kGreen);
    pDC->SetBkColor(kWhite);
    pDC->SelectObject(view.titleFont);
    pDC->TextOut(x, kHeadingY, CString(text));
}

void DrawCell(CDC* pDC, int x, int row, const unsigned char* field, OddsTable table) {
    const OddsCell cell = DecodeOddsCell(field, table);
    SetOddsColor(pDC, cell.value);
    pDC->SetBkColor(RowShade(row));
    pDC->TextOut(x, RowY(row), cell.text, cell.length);
}

void DrawLabelColours(CDC* pDC) {
    pDC->SetTextColor(kWhite);
    pDC->SetBkColor(kBlack);
}

// Column a holds the fields whose first member is a, each in the row of its
// second member.
void DrawTriangle(CDC* pDC, const RaceRecord& rec, OddsTable table, const GridView& view) {
    const bool quinella = table == OddsTable::Quinella;
    DrawHeading(pDC, kPairHeadingX, quinella ? "馬連ｵｯｽﾞ" : "枠連ｵｯｽﾞ", view);
    pDC->SelectObject(view.cellFont);
    for (int a = 1; a <= TableMembers(table); ++a) {
        const int x = quinella ? QuinellaColumnX(a) : BracketColumnX(a);
        const int y = RowY(a);
        const std::span<const TablePlace> column = TableColumn(table, a);
        DrawLabelColours(pDC);
        // Horse 18 has a row but no column: it is never the smaller member.
        if (!column.empty()) DrawNumber(pDC, x, kColumnLabelY, "  %-2d ", a);
        DrawNumber(pDC, kRowLabelX, y, "%2d", a);
        if (quinella) DrawNumber(pDC, kSecondRowLabelX, y, "%2d", a);
        for (const TablePlace& p : column) DrawCell(pDC, x, p.second, rec.at(p.offset), table);
    }
}

}  // namespace

void DrawGrid(CDC* pDC, const GridView& view) {
    pDC->FillSolidRect(view.client, kWhite);
    if (view.raceCount == 0) return;
    const RaceRecord& rec = view.records[view.curRace];

    DrawHeading(pDC, 4, "単勝ｵｯｽﾞ", view);
    pDC->SelectObject(view.cellFont);
    // Every row is drawn whatever the number of entered horses: the record
    // holds all 18 fields either way.
    for (const TablePlace& p : TablePlaces(OddsTable::Win)) {
        DrawLabelColours(pDC);
        DrawNumber(pDC, 4, RowY(p.first), "%2d", p.first);
        DrawCell(pDC, 18, p.first, rec.at(p.offset), OddsTable::Win);
    }

    if (view.shownTable == OddsTable::BracketQuinella || view.shownTable == OddsTable::Quinella)
        DrawTriangle(pDC, rec, view.shownTable, view);
}

}  // namespace odds
