// Where the grid is on the screen, and what it must show there.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "image.h"

namespace e2e {

enum class Triangle { kBracket, kQuinella };

struct GridView {
    Rect client;       // the grid control's client area, in screen pixels
    int charW = 0;     // width of one half-width character of the cell font
    int charH = 0;     // height of a text box of the cell font
    double unitX = 0;  // pixels per dialog unit, from the grid's size
    double unitY = 0;

    // The screen point of a position in the window template, in dialog units.
    int DialogX(double dluX) const;
    int DialogY(double dluY) const;
};

// Finds the empty grid: the largest pure white area of the screen, framed
// by a darker edge on its top and left, of a size a 465 x 195 unit control
// can have. An explanation when there is none.
std::optional<GridView> LocateEmptyGrid(const Image& img, std::string* why);

// Measures the cell font from the box of horse number 1, once a race is
// shown; false while it is not there.
bool MeasureCellFont(const Image& img, GridView* view);

// Every difference between the screen and a grid showing the race with the
// triangle; empty when they agree.
std::vector<std::string> CompareGrid(const Image& img, const GridView& view, int race,
                                     Triangle triangle);
std::vector<std::string> CompareBlankGrid(const Image& img, const GridView& view);

}  // namespace e2e
