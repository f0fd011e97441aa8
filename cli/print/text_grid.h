// The grid drawn as text: a drawing context that takes what the viewer's
// grid drawing puts where, and sets it out in character cells.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "odds/record.h"
#include "odds/table.h"
#include "winplat/base/recording_dc.h"

namespace qodds {

// One run of text on a line of the laid-out grid.
struct GridRun {
    int column = 0;    // in characters
    std::string text;  // CP932
    COLORREF colour = 0;
    bool label = false;  // a heading number, drawn white on black
};

using GridLine = std::vector<GridRun>;

class TextGridDC : public CRecordingDC {
public:
    // Lines from the top of the grid; texts left of minX are left out. A
    // character stands for 7 pixels of the grid and a line for 14; runs
    // that would touch on a line are set one character apart.
    std::vector<GridLine> Lines(int minX = 0) const;
};

// The grid of a race: the win column and the triangle of the pair table
// shown (the column alone for the win table), as the viewer draws it.
std::vector<GridLine> GridText(const odds::RaceRecord& record, odds::OddsTable shown, int minX = 0);

// The columns the lines take.
int LinesWidth(const std::vector<GridLine>& lines);

// Lines wider than width folded at a column of row labels: what stands
// right of it follows below the rest, with its own row labels, and rows
// that hold nothing there but their label are left out. Lines that fit,
// or that no label column can fold narrow enough, come back as they are.
std::vector<GridLine> FitWidth(std::vector<GridLine> lines, int width);

}  // namespace qodds
