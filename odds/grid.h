// Drawing of the whole odds grid: the win column and the pair triangle of the
// table shown, into a drawing context of the grid control.
#pragma once

#include "odds/record.h"
#include "odds/table.h"
#include "winplat/base/gdi.h"

namespace odds {

struct GridView {
    const RaceRecord* records = nullptr;  // the race store
    int raceCount = 0;                    // 0: nothing loaded, the grid stays white
    int curRace = 0;
    // The pair table beside the win column; Win shows the column alone.
    OddsTable shownTable = OddsTable::BracketQuinella;
    CFont* titleFont = nullptr;
    CFont* cellFont = nullptr;
    CRect client;  // the grid's client rectangle
};

void DrawGrid(CDC* pDC, const GridView& view);

// The table of a bet kind as the window's two buttons give it: 0 bracket
// quinella, 1 quinella; any other value shows no triangle.
constexpr OddsTable TableOfBetKind(int betKind) {
    return betKind == 0   ? OddsTable::BracketQuinella
           : betKind == 1 ? OddsTable::Quinella
                          : OddsTable::Win;
}

}  // namespace odds
