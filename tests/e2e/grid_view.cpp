#include "grid_view.h"

#include <algorithm>
#include <cmath>

#include "race_fixtures.h"

namespace e2e {

namespace {

// The grid control's rectangle in the window template, in dialog units.
constexpr double kGridLeft = 5, kGridTop = 45, kGridWidth = 465, kGridHeight = 195;

int RowY(int r) { return 32 + 14 * (r - 1); }
int BracketX(int a) { return 81 + 35 * (a - 1); }
int QuinellaX(int i) { return 81 + 7 * (5 * (i - 1) + (i >= 9 ? 2 : 0)); }

int Luma(Rgb c) { return (c.r * 3 + c.g * 6 + c.b) / 10; }

class Comparison {
public:
    Comparison(const Image& img, const GridView& view) : img_(img), view_(view) {}

    // A text of n characters drawn at the grid position. Figures of odds
    // show some pixels fully in their colour; a lone thin "1" of a number
    // box may not, and only has to lean towards it.
    void Text(const std::string& what, int x, int y, int chars, Rgb bg, Rgb fg,
              bool thinGlyphs = false) {
        const Rect box{view_.client.x + x, view_.client.y + y, chars * view_.charW, view_.charH};
        if (auto bad = CheckTextBox(img_, box, bg, fg, thinGlyphs ? 0 : 3)) Note(what, x, y, *bad);
    }
    // Nothing drawn: the grid's own white.
    void Empty(const std::string& what, int x, int y, int w, int h) {
        w = std::min(w, view_.client.w - x);
        h = std::min(h, view_.client.h - y);
        if (w <= 0 || h <= 0) return;
        const Rect box{view_.client.x + x, view_.client.y + y, w, h};
        if (auto bad = CheckPlain(img_, box, kWhite)) Note(what, x, y, *bad);
    }
    std::vector<std::string> Result() && { return std::move(problems_); }

private:
    void Note(const std::string& what, int x, int y, const std::string& bad) {
        problems_.push_back(what + " at grid (" + std::to_string(x) + "," + std::to_string(y) +
                            "): " + bad);
    }
    const Image& img_;
    const GridView& view_;
    std::vector<std::string> problems_;
};

std::string Pair(const char* table, int a, int b) {
    return std::string(table) + " (" + std::to_string(a) + "," + std::to_string(b) + ")";
}

}  // namespace

int GridView::DialogX(double dluX) const {
    return client.x + int(std::lround((dluX - kGridLeft) * unitX));
}
int GridView::DialogY(double dluY) const {
    return client.y + int(std::lround((dluY - kGridTop) * unitY));
}

std::optional<GridView> LocateEmptyGrid(const Image& img, std::string* why) {
    const auto rect = LargestWhiteRect(img);
    if (!rect) {
        *why = "no white area on the screen";
        return std::nullopt;
    }
    const Rect r = *rect;
    const std::string size = std::to_string(r.w) + "x" + std::to_string(r.h) + " at " +
                             std::to_string(r.x) + "," + std::to_string(r.y);
    // About 1.5 pixels a horizontal unit and 1.5 a vertical one for a 9-point
    // face at 96 dpi; the edge takes a few pixels.
    const double ux = r.w / kGridWidth, uy = r.h / kGridHeight;
    if (ux < 1.2 || ux > 2.0 || uy < 1.2 || uy > 2.0 || std::abs(ux / uy - 1.0) > 0.2) {
        *why = "the largest white area, " + size + ", is not the size of the grid";
        return std::nullopt;
    }
    // The sunken edge: a darker line just outside the top and the left side.
    auto darkWithin = [&](int x, int y, int dx, int dy) {
        for (int k = 1; k <= 3; ++k)
            if (img.Contains(x + k * dx, y + k * dy) && Luma(img.at(x + k * dx, y + k * dy)) < 170)
                return true;
        return false;
    };
    if (!darkWithin(r.x + r.w / 2, r.y, 0, -1) || !darkWithin(r.x, r.y + r.h / 2, -1, 0)) {
        *why = "the white area " + size + " has no sunken edge at its top and left";
        return std::nullopt;
    }
    GridView v;
    v.client = r;
    v.unitX = ux;
    v.unitY = uy;
    return v;
}

bool MeasureCellFont(const Image& img, GridView* view) {
    // A light inner edge of the frame may look like part of the white area:
    // the top-left corner of the box of horse number 1 fixes the origin.
    int x = -1, y = -1;
    for (int dy = -2; dy <= 2 && x < 0; ++dy)
        for (int dx = -2; dx <= 2 && x < 0; ++dx) {
            const int cx = view->client.x + 4 + dx, cy = view->client.y + 32 + dy;
            if (img.Contains(cx - 1, cy - 1) && img.at(cx, cy) == kBlack &&
                img.at(cx - 1, cy) == kWhite && img.at(cx, cy - 1) == kWhite) {
                x = cx;
                y = cy;
            }
        }
    if (x < 0) return false;
    // Horse number 1 is " 1" in white on black at (4, 32): its first
    // character is a blank, so the column at x = 4 is the box's height, and
    // the box's bottom row, below the digits, is its width.
    const int h = std::min(14, RunLength(img, x, y, 0, 1, kBlack));
    if (h < 9) return false;
    const int w = RunLength(img, x, y + h - 1, 1, 0, kBlack);
    if (w % 2 || w / 2 < 5 || w / 2 > 9) return false;
    view->client.w -= x - 4 - view->client.x;
    view->client.h -= y - 32 - view->client.y;
    view->client.x = x - 4;
    view->client.y = y - 32;
    view->charW = w / 2;
    view->charH = h;
    return true;
}

std::vector<std::string> CompareBlankGrid(const Image& img, const GridView& view) {
    Comparison c(img, view);
    c.Empty("blank grid", 0, 0, view.client.w, view.client.h);
    return std::move(c).Result();
}

std::vector<std::string> CompareGrid(const Image& img, const GridView& view, int race,
                                     Triangle triangle) {
    Comparison c(img, view);
    const std::string tag = "race " + std::to_string(race) + ": ";

    // Headings: "単勝ｵｯｽﾞ" and "枠連ｵｯｽﾞ" / "馬連ｵｯｽﾞ", eight half-width places each.
    c.Text(tag + "win heading", 4, 4, 8, kWhite, kGreen);
    c.Text(tag + "triangle heading", 67, 4, 8, kWhite, kGreen);

    for (int h = 1; h <= 18; ++h) {
        const OddsSample& s = WinSample(race, h);
        c.Text(tag + "horse number " + std::to_string(h), 4, RowY(h), 2, kBlack, kWhite, true);
        c.Text(tag + "win " + std::to_string(h) + " " + s.what, 18, RowY(h), 5, RowShade(h),
               s.colour);
    }
    c.Empty(tag + "below the win column", 0, RowY(19), 66, 40);

    if (triangle == Triangle::kBracket) {
        for (int a = 1; a <= 8; ++a) {
            const int x = BracketX(a);
            c.Text(tag + "bracket column label " + std::to_string(a), x, 18, 5, kBlack, kWhite,
                   true);
            c.Text(tag + "bracket row label " + std::to_string(a), 67, RowY(a), 2, kBlack, kWhite,
                   true);
            for (int r = 1; r < a; ++r)
                c.Empty(tag + Pair("above the bracket diagonal", a, r), x, RowY(r), 5 * view.charW,
                        view.charH);
            for (int b = a; b <= 8; ++b) {
                const OddsSample& s = BracketSample(race, a, b);
                c.Text(tag + Pair("bracket", a, b) + " " + s.what, x, RowY(b), 5, RowShade(b),
                       s.colour);
            }
        }
        c.Empty(tag + "below the bracket triangle", 67, RowY(9), 300, 40);
        c.Empty(tag + "right of the bracket triangle", 361, 18, view.client.w, view.client.h);
    } else {
        for (int i = 1; i <= 18; ++i) {
            const int x = QuinellaX(i);
            c.Text(tag + "quinella row label " + std::to_string(i), 67, RowY(i), 2, kBlack, kWhite,
                   true);
            c.Text(tag + "quinella second row label " + std::to_string(i), 361, RowY(i), 2, kBlack,
                   kWhite, true);
            if (i == 18) continue;
            c.Text(tag + "quinella column label " + std::to_string(i), x, 18, 5, kBlack, kWhite,
                   true);
            for (int r = 1; r <= i; ++r)
                c.Empty(tag + Pair("above the quinella diagonal", i, r), x, RowY(r), 5 * view.charW,
                        view.charH);
            for (int j = i + 1; j <= 18; ++j) {
                const OddsSample& s = QuinellaSample(race, i, j);
                c.Text(tag + Pair("quinella", i, j) + " " + s.what, x, RowY(j), 5, RowShade(j),
                       s.colour);
            }
        }
    }
    return std::move(c).Result();
}

}  // namespace e2e
