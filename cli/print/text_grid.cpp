/*
 * Turns the viewer's pixel drawing of the odds grid into lines of characters. GridText lets
 * odds::DrawGrid draw one race into a TextGridDC, which records the calls, and Lines then maps the
 * recorded texts to lines and columns. FitWidth is a separate later step that folds lines too wide
 * for the output, using the label flags that Lines set. Widths are counted in bytes of the CP932
 * text.
 */
#include "cli/print/text_grid.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "odds/colours.h"
#include "odds/grid.h"

namespace qodds {

std::vector<GridLine> TextGridDC::Lines(int minX) const {
    struct Item {
        int x, y;
        std::string text;
        COLORREF colour;
        bool label;
    };
    std::vector<Item> items;
    for (const Call& c : calls)
        if (c.kind == Call::Text)
            items.push_back(
                Item{c.x, c.y, c.text, c.fg, c.fg == odds::kWhite && c.bg == odds::kBlack});
    constexpr int kCharWidth = 7;
    constexpr int kLineHeight = 14;
    constexpr int kTop = 4;
    // The leftmost text kept becomes column 0; -1 means none has been found yet.
    int originX = -1;
    for (const Item& it : items)
        if (it.x >= minX && (originX < 0 || it.x < originX)) originX = it.x;
    // Place the starting columns from left to right, each at least one
    // character after whatever it follows on a line it shares.
    std::map<int, std::vector<const Item*>> byStart;
    for (const Item& it : items)
        if (it.x >= minX) byStart[(it.x - originX) / kCharWidth].push_back(&it);
    std::map<int, int> placed;   // lattice column -> output column
    std::map<int, int> lineEnd;  // line -> first free output column
    // Columns added so far. It carries over to the columns further right, so a push in one place
    // keeps the whole grid aligned.
    int shift = 0;
    for (const auto& [col, items] : byStart) {
        int out = col + shift;
        // The texts of one starting column move together, as far as the fullest line demands. If a
        // line's first text is 6 long, its next free column is 7; a text due at column 5 there
        // goes to 7, and one due at 12 then goes to 14.
        for (const Item* it : items) {
            const int line = (it->y - kTop) / kLineHeight;
            auto e = lineEnd.find(line);
            if (e != lineEnd.end() && e->second > out) out = e->second;
        }
        shift = out - col;
        placed[col] = out;
        for (const Item* it : items) {
            const int line = (it->y - kTop) / kLineHeight;
            lineEnd[line] = std::max(lineEnd[line], out + int(it->text.size()) + 1);
        }
    }
    int lastLine = -1;
    for (const Item& it : items)
        if (it.x >= minX) lastLine = std::max(lastLine, (it.y - kTop) / kLineHeight);
    std::vector<GridLine> lines(std::size_t(lastLine + 1));
    for (const Item& it : items) {
        if (it.x < minX) continue;
        const int line = (it.y - kTop) / kLineHeight;
        lines[std::size_t(line)].push_back(
            GridRun{placed[(it.x - originX) / kCharWidth], it.text, it.colour, it.label});
    }
    // Texts were added in drawing order, but GridLines writes each line from left to right.
    for (GridLine& l : lines)
        std::stable_sort(l.begin(), l.end(),
                         [](const GridRun& a, const GridRun& b) { return a.column < b.column; });
    return lines;
}

std::vector<GridLine> GridText(const odds::RaceRecord& record, odds::OddsTable shown, int minX) {
    TextGridDC dc;
    odds::GridView view;
    view.records = &record;
    view.raceCount = 1;
    view.curRace = 0;
    view.shownTable = shown;
    odds::DrawGrid(&dc, view);
    return dc.Lines(minX);
}

int LinesWidth(const std::vector<GridLine>& lines) {
    int width = 0;
    for (const GridLine& l : lines)
        for (const GridRun& r : l) width = std::max(width, r.column + int(r.text.size()));
    return width;
}

std::vector<GridLine> FitWidth(std::vector<GridLine> lines, int width) {
    // This also ends the recursion below, once the remaining part fits.
    if (LinesWidth(lines) <= width) return lines;
    // Columns where labels stand on several lines: the row labels of the
    // win column and of each block of a triangle.
    std::map<int, int> labelLines;
    for (const GridLine& l : lines)
        for (const GridRun& r : l)
            if (r.label) ++labelLines[r.column];
    int fold = -1;
    for (const auto& [column, count] : labelLines) {
        // Folding at column 0 would leave nothing on the left, and a label column with a single
        // entry is not a column of row labels.
        if (column == 0 || count < 2) continue;
        int left = 0;
        for (const GridLine& l : lines)
            for (const GridRun& r : l)
                if (r.column < column) left = std::max(left, r.column + int(r.text.size()));
        // Columns come in rising order, so the last that fits wins: with left parts of 19, 44 and
        // 69 columns and a width of 50, the second is taken.
        if (left <= width) fold = column;
    }
    if (fold < 0) return lines;
    std::vector<GridLine> left;
    std::vector<GridLine> right;
    for (const GridLine& l : lines) {
        GridLine a;
        GridLine b;
        for (const GridRun& r : l) {
            if (r.column < fold) {
                a.push_back(r);
            } else {
                GridRun moved = r;
                // The block's row labels land on column 0, where the next round will not fold
                // again.
                moved.column -= fold;
                b.push_back(moved);
            }
        }
        left.push_back(std::move(a));
        const bool labelOnly = b.size() == 1 && b.front().label;
        if (!b.empty() && !labelOnly) right.push_back(std::move(b));
    }
    while (!left.empty() && left.back().empty()) left.pop_back();
    // An empty line parts the block above from what was folded below it.
    left.emplace_back();
    for (GridLine& l : FitWidth(std::move(right), width)) left.push_back(std::move(l));
    return left;
}

}  // namespace qodds
