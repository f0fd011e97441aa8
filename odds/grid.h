// Drawing of the whole odds grid: the win column and the pair triangle of the
// kind shown, into a drawing context of the grid control.
#pragma once

#include "odds/record.h"
#include "winplat/base/gdi.h"

namespace odds {

inline constexpr int kKindBracket = 0;
inline constexpr int kKindQuinella = 1;

struct GridView {
    const RaceRecord* records = nullptr;  // the race store
    int raceCount = 0;                    // 0: nothing loaded, the grid stays white
    int curRace = 0;
    int shownKind = kKindBracket;
    CFont* titleFont = nullptr;
    CFont* cellFont = nullptr;
    CRect client;  // the grid's client rectangle
};

void DrawGrid(CDC* pDC, const GridView& view);

}  // namespace odds
