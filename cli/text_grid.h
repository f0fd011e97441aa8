// The grid drawn as text: a drawing context that takes what the viewer's
// grid drawing puts where, and sets it out in character cells.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "odds/record.h"
#include "winplat/base/gdi.h"

namespace qodds {

// One run of text on a line of the laid-out grid.
struct GridRun {
    int column = 0;    // in characters
    std::string text;  // CP932
    COLORREF colour = 0;
    bool label = false;  // a heading number, drawn white on black
};

using GridLine = std::vector<GridRun>;

class TextGridDC : public CStateDC {
public:
    void FillSolidRect(const CRect&, COLORREF clr) override { m_crBk = clr; }
    BOOL TextOut(int x, int y, LPCTSTR lpszString, int nCount) override;

    // Lines from the top of the grid; texts left of minX are left out. A
    // character stands for 7 pixels of the grid and a line for 14; runs
    // that would touch on a line are set one character apart.
    std::vector<GridLine> Lines(int minX = 0) const;

private:
    struct Item {
        int x, y;
        std::string text;
        COLORREF colour;
        bool label;
    };
    std::vector<Item> items_;
};

// The grid of a race: the win column and the triangle of the kind (0 bracket
// quinella, 1 quinella, another value none), as the viewer draws it.
std::vector<GridLine> GridText(const odds::RaceRecord& record, int kind, int minX = 0);

// The columns the lines take.
int LinesWidth(const std::vector<GridLine>& lines);

// Lines wider than width folded at a column of row labels: what stands
// right of it follows below the rest, with its own row labels, and rows
// that hold nothing there but their label are left out. Lines that fit,
// or that no label column can fold narrow enough, come back as they are.
std::vector<GridLine> FitWidth(std::vector<GridLine> lines, int width);

}  // namespace qodds
