/*
 * Turns a race's history into two standalone SVG charts, built as one growing string of elements.
 * Both chart functions work alike: they take the lines of a table from the history, write a text
 * description from them, open the element with that description, then append headings, drawing and
 * legend and close the element themselves. Positions, colours of fills and mark shapes come from
 * the chart rules, so this code mostly decides what is drawn and in which order, and later
 * elements cover earlier ones. Text that enters the markup as content passes through XmlText.
 */
#include "cli/serve/svg.h"

#include <algorithm>
#include <cstdio>

#include "cli/draw/chart_rules.h"
#include "cli/model/races.h"
#include "cli/print/output.h"
#include "odds/colours.h"

namespace qodds::serve {
namespace {

using namespace chart;

// Every coordinate and odds figure here is rounded to one decimal, so 12.34 is written as 12.3 and
// 5 as 5.0.
std::string Num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

std::string Colour(Rgb c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r, c.g, c.b);
    return buf;
}

// Replaces %1 to %9 by the argument of that number, in one pass, so a % inside an argument is
// never expanded. A number without an argument vanishes: "%1 of %2" with only "3" gives "3 of ".
// Any other %, as the last one in "%1%", is kept as it stands.
std::string Fill(const std::string& fmt, std::initializer_list<std::string> args) {
    std::string out;
    for (std::size_t k = 0; k < fmt.size(); ++k) {
        if (fmt[k] == '%' && k + 1 < fmt.size() && fmt[k + 1] >= '1' && fmt[k + 1] <= '9') {
            const std::size_t n = std::size_t(fmt[k + 1] - '1');
            if (n < args.size()) out += *(args.begin() + n);
            ++k;
        } else {
            out += fmt[k];
        }
    }
    return out;
}

// Collects the elements in s in painting order. The methods only append; opening and closing the
// svg element is left to the chart functions, which also append directly to s for shapes that have
// no method here.
struct Svg {
    std::string s;
    void Line(double x1, double y1, double x2, double y2, Rgb c, double w, bool dashed = false) {
        s += "<line x1=\"" + Num(x1) + "\" y1=\"" + Num(y1) + "\" x2=\"" + Num(x2) + "\" y2=\"" +
             Num(y2) + "\" stroke=\"" + Colour(c) + "\" stroke-width=\"" + Num(w) + "\"" +
             (dashed ? " stroke-dasharray=\"4 3\"" : "") + "/>";
    }
    // anchor: start, middle, end; the text's middle at y, as the painter
    // centres it in its box.
    void Text(double x, double y, const std::string& text, const char* anchor, double size,
              Rgb c = {0, 0, 0}, bool bold = false, const char* extra = "") {
        s += "<text x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" text-anchor=\"" + anchor +
             "\" dominant-baseline=\"central\" font-size=\"" + Num(size) + "\" fill=\"" +
             Colour(c) + "\"" + (bold ? " font-weight=\"bold\"" : "") + extra + ">" +
             XmlText(text) + "</text>";
    }
    void Rect(const Box& b, Rgb fill) {
        s += "<rect x=\"" + Num(b.left) + "\" y=\"" + Num(b.top) + "\" width=\"" + Num(b.width) +
             "\" height=\"" + Num(b.height) + "\" fill=\"" + Colour(fill) + "\"/>";
    }
    void FallMarkAt(Point at, double size) {
        const auto c = FallMark(at, size);
        s += "<polygon points=\"";
        for (const Point& p : c) s += Num(p.x) + "," + Num(p.y) + " ";
        s += "\" fill=\"" + Colour(kFallFill) + "\" stroke=\"" + Colour(kFallEdge) + "\"/>";
    }
    void BackedMarkIn(const Box& cell) {
        s += "<polygon class=\"backed\" points=\"";
        for (const Point& p : BackedMark(cell)) s += Num(p.x) + "," + Num(p.y) + " ";
        s += "\" fill=\"" + Colour(kBackedFill) + "\"/>";
    }
};

// Leaves the svg element open for the caller to close. The title and desc ids are the ones
// aria-labelledby names, so they have to change together. The white rectangle comes first because
// whatever is appended later is painted over it.
std::string Open(const std::string& title, const std::string& desc) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + std::to_string(kWidth) +
           " " + std::to_string(kHeight) +
           "\" role=\"img\" aria-labelledby=\"chart-title chart-desc\" "
           "font-family=\"IPAPGothic, IPAGothic, 'Noto Sans CJK JP', 'DejaVu Sans', sans-serif\">"
           "<title id=\"chart-title\">" +
           XmlText(title) + "</title><desc id=\"chart-desc\">" + XmlText(desc) +
           "</desc><rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>";
}

// Needs at least one snapshot: front() and back() of an empty list are undefined. The second line
// is filled with the count and the times of the first and last snapshot.
void Title(Svg& svg, const RaceHistory& race, const std::string& what, const ChartWords& w) {
    svg.Text(kWidth / 2.0, 21, Utf8(race.fields().label) + "  " + what, "middle", 18, {0, 0, 0},
             true);
    const std::size_t n = race.snapshots.size();
    svg.Text(kWidth / 2.0, 43,
             Fill(w.snapshots, {std::to_string(n), SnapshotTime(race.snapshots.front()),
                                SnapshotTime(race.snapshots.back())}),
             "middle", 12, kSubtitle);
}

}  // namespace

// Works byte by byte. Both kinds of quote are escaped as well, so the result fits in an attribute
// value as well as between tags.
std::string XmlText(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                // XML 1.0 has no place for the other control characters.
                if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n')
                    out += "\xEF\xBF\xBD";
                else
                    out += c;
        }
    }
    return out;
}

// Draws from the back to the front: grid and axes, then each horse's line with its points and
// marks, then the horse numbers at the right ends, and the legend last. The numbers wait until
// every line is drawn because they can only be spread apart once all their heights are known.
std::string WinChartSvg(const RaceHistory& race, double threshold, const ChartWords& w) {
    const std::vector<Line> lines = race.Lines(odds::OddsTable::Win, threshold);
    // The text alternative: each horse's first and latest odds and its
    // sharp falls, as a reader of the chart takes them in.
    std::string desc;
    for (const Line& line : lines) {
        std::optional<double> first, last;
        // Cells without odds, or with odds of 0, count for neither end. With cells none, 5.2, 4.8,
        // none the description says 5.2 → 4.8.
        for (const CellData& c : line.cells)
            if (const auto v = c.Value(); v && *v > 0) {
                if (!first) first = v;
                last = v;
            }
        // A horse that never had odds is left out of the description, even when it was scratched.
        if (!first) continue;
        desc += std::to_string(line.first) + ": " + Num(*first) + " → " + Num(*last);
        for (int k : line.sharpFalls) desc += " ▼" + SnapshotTime(race.snapshots[std::size_t(k)]);
        if (!line.scratchings.empty()) desc += " " + w.scratched;
        desc += "; ";
    }
    Svg svg;
    svg.s = Open(Utf8(race.fields().label) + " " + w.winTitle, desc);
    Title(svg, race, w.winTitle, w);
    const Box& plot = kPlot;
    for (const OddsGridLine& g : OddsGrid()) {
        const double y = OddsY(g.odds);
        svg.Line(plot.left, y, plot.right(), y, g.bound ? kBoundLine : kGridLine, 1, g.bound);
        svg.Text(plot.left - 6, y, g.label, "end", 11);
    }
    svg.Text(plot.left - 6, OddsY(kHighest), "999.9", "end", 11);
    // Turned by a quarter about its own anchor point, so that the text stays centred on the plot's
    // height and reads upwards. The two coordinates in the rotation must stay equal to the x and y
    // given before.
    svg.Text(18, plot.centreY(), w.oddsAxis, "middle", 11, {0, 0, 0}, false,
             (" transform=\"rotate(-90 18 " + Num(plot.centreY()) + ")\"").c_str());

    // One time for each snapshot. The cells of a line, its sharp falls and its scratchings are all
    // indexed by the same snapshot number, so t[k] belongs to cells[k].
    const std::vector<double> t = TimesOf(race);
    const TimeAxis axis(t);
    svg.Line(plot.left, plot.bottom(), plot.right(), plot.bottom(), {0, 0, 0}, 1);
    svg.Line(plot.left, plot.bottom(), plot.left, plot.top, {0, 0, 0}, 1);
    for (const TimeTick& tick : TimeTicks(race, t)) {
        const double x = axis.X(tick.minutes);
        // Only a timed tick gets a line through the plot; the others have just the short mark and
        // the label below the axis.
        if (tick.timed) svg.Line(x, plot.top, x, plot.bottom(), kTimeGridLine, 1);
        svg.Line(x, plot.bottom(), x, plot.bottom() + 5, {0, 0, 0}, 1);
        svg.Text(x, plot.bottom() + 14, tick.label, "middle", 11);
    }
    svg.Text(plot.centreX(), plot.bottom() + 32, w.announced, "middle", 11);

    // The number to write beside a line's last point: y is where the point is, and the spreading
    // may move the label away from it, while x stays.
    struct End {
        double y;
        std::string text;
        Rgb colour;
        double x;
    };
    std::vector<End> ends;
    for (const Line& line : lines) {
        // The point before, when it held odds (a flag and a point, which the
        // compiler follows better than an optional).
        bool joined = false;
        Point before{0, 0};
        std::optional<std::size_t> lastK;
        svg.s += "<g>";
        for (std::size_t k = 0; k < line.cells.size(); ++k) {
            const std::optional<double> v = line.cells[k].Value();
            // A missing value breaks the line instead of being bridged: odds of 5.0, none, 6.0
            // give two separate points. Testing for more than 0 also keeps zero away from the
            // logarithmic scale.
            if (!v || !(*v > 0)) {
                joined = false;
                continue;
            }
            const Point at{axis.X(t[k]), OddsY(*v)};
            const bool fell = std::find(line.sharpFalls.begin(), line.sharpFalls.end(), int(k)) !=
                              line.sharpFalls.end();
            const Rgb c = RgbOf(line.cells[k].colour);
            // A segment takes the colour and width of the point it leads to, so a sharp fall at
            // snapshot k shows on the stretch from the point before to k. It is drawn ahead of its
            // end point's circle, which then covers the join.
            if (joined) svg.Line(before.x, before.y, at.x, at.y, c, StrokeWidth(fell));
            svg.s += "<circle cx=\"" + Num(at.x) + "\" cy=\"" + Num(at.y) + "\" r=\"" +
                     Num(kPointRadius) + "\" fill=\"" + Colour(c) + "\"/>";
            if (fell) svg.FallMarkAt(at, kFallMarkSize);
            before = at;
            joined = true;
            lastK = k;
        }
        for (int k : line.scratchings) {
            // k is the snapshot at which the horse is out, so the height comes from the cell
            // before it, and k must be at least 1. Where that cell has no value the cross stands
            // at the lowest odds of the scale.
            const std::optional<double> v = line.cells[std::size_t(k) - 1].Value();
            const Point at{axis.X(t[std::size_t(k)]), OddsY(v.value_or(kLowest))};
            svg.Line(at.x - 4, at.y - 4, at.x + 4, at.y + 4, {0, 0, 0}, 1.6);
            svg.Line(at.x - 4, at.y + 4, at.x + 4, at.y - 4, {0, 0, 0}, 1.6);
            svg.Text(at.x + 6, at.y, std::to_string(line.first) + " " + w.scratched, "start", 11,
                     {0, 0, 0}, true);
        }
        svg.s += "</g>";
        // A scratched horse gets no label here, since its cross already carries the number. lastK
        // is only set for a cell with odds above 0, so reading its value below is sound.
        if (lastK && line.scratchings.empty()) {
            const CellData& c = line.cells[*lastK];
            ends.push_back(End{OddsY(*c.Value()), std::to_string(line.first), RgbOf(c.colour),
                               axis.X(t[*lastK])});
        }
    }
    // From top to bottom, before the heights are handed over. Afterwards ys[k] is used for
    // ends[k], so the spreading has to keep both order and count.
    std::sort(ends.begin(), ends.end(), [](const End& a, const End& b) { return a.y < b.y; });
    std::vector<double> ys;
    for (const End& e : ends) ys.push_back(e.y);
    SpreadLabels(ys);
    for (std::size_t k = 0; k < ends.size(); ++k)
        svg.Text(ends[k].x + 6, ys[k], ends[k].text, "start", 11, ends[k].colour, true);

    svg.FallMarkAt(Point{plot.left + 10, kHeight - 8.0}, 4.5);
    char pct[16];
    std::snprintf(pct, sizeof pct, "%.1f", threshold);
    svg.Text(plot.left + 20, kHeight - 12, Fill(w.fallLegend, {pct}), "start", 11);
    svg.s += "</svg>";
    return svg.s;
}

// One CSS rule per grid colour. A colour added to the grid needs to be listed here too, or its
// class has no rule.
std::string ColourClassesCss() {
    std::string css;
    for (COLORREF c : {odds::kBlack, odds::kBlue, odds::kGreen, odds::kMaroon, odds::kRed})
        css += std::string(".c-") + ColourName(c) + " { color: " + Colour(RgbOf(c)) + "; }\n";
    return css;
}

// Each pair is one cell, filled by its change from the first snapshot. The description names only
// the pairs that changed by the threshold or more and those that are backed, as reading out every
// cell would bury them.
std::string HeatMapSvg(const RaceHistory& race, odds::OddsTable table, double threshold,
                       const ChartWords& w) {
    const bool bracket = table == odds::OddsTable::BracketQuinella;
    const std::string& what = bracket ? w.bracketTitle : w.quinellaTitle;
    const HeatLayout h = HeatLayoutOf(table);
    const std::vector<Line> lines = race.Lines(table, threshold);
    const BackedPairs backed(race, table);
    std::string desc, backedDesc;
    for (const Line& line : lines) {
        const std::string pair = std::to_string(line.first) + "-" + std::to_string(line.second);
        // Rises count as well as falls: with a threshold of 20, changes of -25 and +25 are both
        // described and -10 is not. A pair without a change figure is passed over.
        if (line.changeFromFirstPct && std::abs(*line.changeFromFirstPct) >= threshold)
            desc += pair + " " + HeatText(line) + "; ";
        // Gathered apart, so that these pairs follow the description of the changes as one list
        // under the legend's words. Each begins with a space, which gives ": 1-2 3-4" after the
        // colon.
        if (backed.Backed(line.first, line.second)) backedDesc += " " + pair;
    }
    char ratio[16];
    std::snprintf(ratio, sizeof ratio, "%.1f", kBackedRatio);
    if (!backedDesc.empty()) desc += Fill(w.backedLegend, {ratio}) + ":" + backedDesc;
    Svg svg;
    svg.s = Open(Utf8(race.fields().label) + " " + what, desc);
    Title(svg, race, what, w);
    for (int c = 0; c < h.columns; ++c) {
        const Box b{h.left + c * h.cw, h.top - 20, h.cw - 1, 18};
        svg.Rect(b, {0, 0, 0});
        svg.Text(b.centreX(), b.centreY(), std::to_string(c + 1), "middle", 11, {255, 255, 255},
                 true);
    }
    for (int r = 0; r < h.rows; ++r) {
        // Row labels start at firstRow, not at 1: with a firstRow of 2 the top row reads 2. The
        // height less one leaves a thin gap between the black boxes.
        const Box b{h.left - 30, h.top + r * h.ch, 28, h.ch - 1};
        svg.Rect(b, {0, 0, 0});
        svg.Text(b.centreX(), b.centreY(), std::to_string(r + h.firstRow), "middle", 11,
                 {255, 255, 255}, true);
    }
    for (const Line& line : lines) {
        const Box cell = h.Cell(line.first, line.second);
        // Needs a line with at least one cell; the odds shown are those of the latest snapshot.
        const CellData& last = line.cells.back();
        // The order is fill, backed mark, frame, text. The fill has to come first, as it would
        // cover the rest, and the frame is unfilled and set 1.5 inside the cell so that the heat
        // colour stays visible.
        svg.Rect(cell, HeatFill(line.changeFromFirstPct));
        if (backed.Backed(line.first, line.second)) svg.BackedMarkIn(cell);
        if (!line.sharpFalls.empty())
            svg.s += "<rect x=\"" + Num(cell.left + 1.5) + "\" y=\"" + Num(cell.top + 1.5) +
                     "\" width=\"" + Num(cell.width - 3) + "\" height=\"" + Num(cell.height - 3) +
                     "\" fill=\"none\" stroke=\"" + Colour(kFallEdge) + "\" stroke-width=\"" +
                     Num(kHeatFrame) + "\"/>";
        const double size = h.ch >= 30 ? 12 : 10;
        // Taken by its stated length, then stripped of blanks at both ends: "  12.3 " becomes
        // "12.3". For a cell of blanks only, the first erase empties the string, and npos + 1
        // wraps to 0 in the second, which is valid on an empty string.
        std::string oddsText(last.cell.text, std::size_t(last.cell.length));
        oddsText.erase(0, oddsText.find_first_not_of(' '));
        oddsText.erase(oddsText.find_last_not_of(' ') + 1);
        const std::string text = HeatText(line);
        // Tall cells hold the odds over the change, each centred in its half: with h.ch 30 and a
        // cell 28 high, the texts sit 7 and 21 below the top. Under 24 there is room for one line,
        // and only the change is written.
        if (h.ch >= 24) {
            svg.Text(cell.centreX(), cell.top + 1 + (cell.height - 1 - h.ch / 2) / 2, oddsText,
                     "middle", size);
            svg.Text(cell.centreX(), cell.top + h.ch / 2 - 1 + (cell.height - h.ch / 2 + 1) / 2,
                     text, "middle", size);
        } else {
            svg.Text(cell.centreX(), cell.centreY(), text, "middle", size);
        }
    }
    const double legendY = h.top + h.rows * h.ch + 12;
    // Eleven swatches from -50 to +50 in steps of 10, with no change at k = 5. They are 24 wide
    // each, which is why the legend's text starts 11 * 24 + 8 = 272 from the left.
    for (int k = 0; k <= 10; ++k)
        svg.Rect(Box{h.left + k * 24, legendY, 24, 12}, HeatFill(-50.0 + 10.0 * k));
    char pct[16];
    std::snprintf(pct, sizeof pct, "%.1f", threshold);
    svg.Text(h.left + 11 * 24 + 8, legendY + 6, Fill(w.heatLegend, {pct}), "start", 11);
    if (backed.shown()) {
        svg.BackedMarkIn(Box{h.left, legendY + 17, 20, 20});
        svg.Text(h.left + 28, legendY + 26, Fill(w.backedLegend, {ratio}), "start", 11);
    }
    svg.s += "</svg>";
    return svg.s;
}

}  // namespace qodds::serve
