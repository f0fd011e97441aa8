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

void DrawBracketTriangle(CDC* pDC, const RaceRecord& rec, const GridView& view) {
    DrawHeading(pDC, kPairHeadingX, "枠連ｵｯｽﾞ", view);
    pDC->SelectObject(view.cellFont);
    const unsigned char* field = rec.at(field::kBracket);
    for (int a = 1; a <= kBrackets; ++a) {
        const int x = BracketColumnX(a);
        DrawLabelColours(pDC);
        DrawNumber(pDC, x, kColumnLabelY, "  %-2d ", a);
        DrawNumber(pDC, kRowLabelX, RowY(a), "%2d", a);
        for (int b = a; b <= kBrackets; ++b) {
            DrawCell(pDC, x, b, field, OddsTable::BracketQuinella);
            field += kBracketWidth;
        }
    }
}

void DrawQuinellaTriangle(CDC* pDC, const RaceRecord& rec, const GridView& view) {
    DrawHeading(pDC, kPairHeadingX, "馬連ｵｯｽﾞ", view);
    pDC->SelectObject(view.cellFont);
    const unsigned char* field = rec.at(field::kQuinella);
    for (int i = 1; i <= kHorses; ++i) {
        const int x = QuinellaColumnX(i);
        const int y = RowY(i);
        DrawLabelColours(pDC);
        // Horse 18 has a row but no column: it is never the smaller member.
        if (i < kHorses) DrawNumber(pDC, x, kColumnLabelY, "  %-2d ", i);
        DrawNumber(pDC, kRowLabelX, y, "%2d", i);
        DrawNumber(pDC, kSecondRowLabelX, y, "%2d", i);
        if (i == kHorses) continue;
        for (int j = i + 1; j <= kHorses; ++j) {
            DrawCell(pDC, x, j, field, OddsTable::Quinella);
            field += kQuinellaWidth;
        }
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
    for (int h = 1; h <= kHorses; ++h) {
        const int y = RowY(h);
        DrawLabelColours(pDC);
        DrawNumber(pDC, 4, y, "%2d", h);
        DrawCell(pDC, 18, h, rec.at(WinFieldOffset(h)), OddsTable::Win);
    }

    if (view.shownKind == kKindBracket) {
        DrawBracketTriangle(pDC, rec, view);
    } else if (view.shownKind == kKindQuinella) {
        DrawQuinellaTriangle(pDC, rec, view);
    }
}

}  // namespace odds
