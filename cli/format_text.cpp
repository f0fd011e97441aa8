/*
 * Lays out the list, show, rank and diff results as text tables in UTF-8, with terminal colours if
 * asked. Widths are worked out on CP932 bytes, and only then is the text converted by Utf8. Colour
 * escapes go around a cell's text and are not counted, so the blanks that align a coloured cell
 * are put beside it. The functions keep no state and return strings; writing them out is left to
 * the caller.
 */
#include "cli/formats.h"
#include "cli/text_grid.h"
#include "odds/grid.h"

namespace qodds {
namespace {

// CP932 texts take one column a byte, so they are padded before conversion.
std::string PadRight(std::string cp932, std::size_t width) {
    // A text already at or over the width is returned whole, not cut, so a long label pushes the
    // rest of its row to the right.
    if (cp932.size() < width) cp932.append(width - cp932.size(), ' ');
    return cp932;
}
std::string PadLeft(std::string cp932, std::size_t width) {
    if (cp932.size() < width) cp932.insert(0, width - cp932.size(), ' ');
    return cp932;
}

std::string Coloured(const Cell& c, bool colour) {
    const std::string text = Utf8(std::string_view(c.cell.text, std::size_t(c.cell.length)));
    const std::string on = colour ? ColourOn(c.colour) : std::string();
    // An empty escape, from colour being off or from a class that has none, also drops kColourOff,
    // so plain output carries no escapes.
    return on.empty() ? text : on + text + kColourOff;
}

std::string Heading(const Race& r) {
    return "[" + std::to_string(r.index) + "] " + Utf8(r.label) + "\n";
}

std::string Who(const Cell& c) {
    // second is 0 for a single horse. A pair such as 12-18 fills the five columns exactly.
    if (!c.second) return PadLeft(std::to_string(c.first), 5);
    return PadLeft(std::to_string(c.first) + "-" + std::to_string(c.second), 5);
}

std::string GridLines(const std::vector<GridLine>& lines, bool colour) {
    std::string s;
    for (const GridLine& line : lines) {
        std::string out;
        std::size_t col = 0;
        for (const GridRun& run : line) {
            // With col at 4 and a run at column 10, six blanks are added; a run of 5 bytes then
            // moves col to 15. A run that starts at or before col follows on directly.
            if (std::size_t(run.column) > col) out.append(std::size_t(run.column) - col, ' ');
            // Counted from the CP932 bytes, before conversion: the UTF-8 text may have another
            // length and would shift later runs.
            col = std::max(col, std::size_t(run.column)) + run.text.size();
            const std::string text = Utf8(run.text);
            std::string on;
            if (colour) on = run.label ? std::string(kLabelOn) : ColourOn(run.colour);
            out += on.empty() ? text : on + text + kColourOff;
        }
        while (!out.empty() && out.back() == ' ') out.pop_back();
        s += out + "\n";
    }
    return s;
}

}  // namespace

// The widths here and in ListTextRow must be changed together, or the headings no longer stand
// over their columns. The last column is not padded, as nothing follows it.
std::string ListTextHeader() {
    return Utf8(PadLeft("index", 5) + "  " + PadRight("label", 32) + "  " +
                PadRight("odds kind", 11) + "  " + PadRight("time", 5) + "  " +
                PadRight("entered", 7) + "  " + PadRight("scratched", 9) + "  " + "created") +
           "\n";
}

std::string ListTextRow(const Race& r) {
    return Utf8(PadLeft(std::to_string(r.index), 5) + "  " + PadRight(r.label, 32) + "  " +
                PadRight(r.oddsKind, 11) + "  " + PadRight(r.oddsTime, 5) + "  " +
                PadRight(r.entries, 7) + "  " + PadRight(r.scratched, 9) + "  " + r.created) +
           "\n";
}

std::string ShowText(const Race& r, std::optional<odds::OddsTable> table, bool colour) {
    std::string s = Heading(r);
    s += "odds kind " + Utf8(r.oddsKind) + "   announced " + Utf8(r.oddsTime) + "   entered " +
         Utf8(r.entries) + "   scratched " + Utf8(r.scratched) + "   created " + Utf8(r.created) +
         "\n\n";
    // With no table named the whole race is shown, in two grids parted by an empty line.
    if (table) {
        s += GridLines(GridText(*r.record, *table), colour);
    } else {
        s += GridLines(GridText(*r.record, odds::OddsTable::BracketQuinella), colour);
        s += "\n";
        // The win column stands above already: the triangle alone.
        s += GridLines(GridText(*r.record, odds::OddsTable::Quinella, 67), colour);
    }
    return s;
}

std::string RankText(const Race& r, std::optional<odds::OddsTable> table, bool colour) {
    std::string s;
    for (odds::OddsTable t : TablesOf(table)) {
        // Puts an empty line between tables but none before the first.
        if (!s.empty()) s += "\n";
        s += Heading(r) + Utf8(TableTitle(t)) + "\n";
        s += " rank  " + std::string(t == odds::OddsTable::Win ? "horse" : " pair") +
             "    odds   share\n";
        const Ranking k = RankTable(*r.record, t);
        // The odds take six columns: a cell of length 4 gets two blanks, set outside the escape.
        // The subtraction is unsigned, so a length must not exceed 6. A share is a fraction, so
        // 0.125 prints as 12.5%.
        for (const Ranked& e : k.ranked)
            s += PadLeft(std::to_string(e.rank), 5) + "  " + Who(e.cell) + "  " +
                 PadLeft("", 6 - std::size_t(e.cell.cell.length)) + Coloured(e.cell, colour) +
                 "  " + PadLeft(Fixed(e.share * 100.0, 1), 5) + "%\n";
        // Cells without a rank follow the ranked ones, with seven blanks in place of the rank and
        // its gap, and a reason in place of the share.
        for (const Cell& c : k.unranked)
            s +=
                "       " + Who(c) + "  " + PadLeft("", 6 - std::size_t(c.cell.length)) +
                Coloured(c, colour) + "  " +
                (c.marker == odds::OddsMarker::None ? "no odds above 0" : MarkerMeaning(c.marker)) +
                "\n";
    }
    return s;
}

std::string DiffText(const RaceMovement& m, std::optional<odds::OddsTable> table, bool colour) {
    std::string s = "[" + std::to_string(m.before->index) + " -> " +
                    std::to_string(m.after->index) + "] " + Utf8(m.after->label) + "   " +
                    Utf8(m.before->oddsTime) + " -> " + Utf8(m.after->oddsTime) + "\n";
    for (odds::OddsTable t : TablesOf(table)) {
        s += Utf8(TableTitle(t)) + "\n";
        s += std::string(t == odds::OddsTable::Win ? "horse" : " pair") +
             "     old     new   change\n";
        // tables is indexed by the table's enum value, so its order has to follow that of
        // OddsTable.
        for (const Movement& mv : m.tables[int(t)]) {
            s += Who(mv.before) + "  " + PadLeft("", 6 - std::size_t(mv.before.cell.length)) +
                 Coloured(mv.before, colour) + "  " +
                 PadLeft("", 6 - std::size_t(mv.after.cell.length)) + Coloured(mv.after, colour) +
                 "  ";
            std::string change = "";
            // Without a computed change the column stays blank rather than showing 0. A rise gets
            // its plus sign here, as in +12.5%; zero gets none.
            if (mv.changePct) {
                change = Fixed(*mv.changePct, 1) + "%";
                if (*mv.changePct > 0) change.insert(0, "+");
            }
            // Padded even when blank, so that "fell" lines up. The blanks this leaves at the end
            // of a row are stripped below, and the loop stops at the row's own text.
            s += PadLeft(change, 7);
            if (mv.fell) s += "  fell";
            while (!s.empty() && s.back() == ' ') s.pop_back();
            s += "\n";
        }
    }
    return s;
}

std::string DiffTextOnly(const std::vector<const Race*>& onlyOld,
                         const std::vector<const Race*>& onlyNew, bool anyMatched,
                         double threshold) {
    std::string s;
    // Heading ends in a newline already, so each race closes its own line.
    for (const Race* r : onlyOld) s += "only in OLD: " + Heading(*r);
    for (const Race* r : onlyNew) s += "only in NEW: " + Heading(*r);
    // The note explains the "fell" mark, so it is left out when no race was matched and no
    // movement could carry one.
    if (anyMatched) s += "\nfell: down by " + Fixed(threshold, 1) + "% or more\n";
    return s;
}

}  // namespace qodds
