/*
 * Builds the command's plain-text output as UTF-8 strings: the race list, one race's odds grid,
 * its ranked odds, and a comparison of two sets of races. The functions return text and print
 * nothing themselves. Race and cell texts are held as CP932 and converted here, while translated
 * texts are padded as UTF-8, hence two pairs of padding helpers. Colour codes are left out of
 * every width, so columns line up with or without colour. The grid's layout comes from GridText
 * and FitWidth; the other tables repeat the widths of their heading in each row.
 */
#include "cli/l10n/l10n.h"
#include "cli/print/alerts.h"
#include "cli/print/formats.h"
#include "cli/print/market.h"
#include "cli/print/text_grid.h"
#include "odds/grid.h"

namespace qodds {
namespace {

// CP932 texts take one column a byte, so they are padded before conversion.
std::string PadRight(std::string cp932, std::size_t width) {
    if (cp932.size() < width) cp932.append(width - cp932.size(), ' ');
    return cp932;
}
std::string PadLeft(std::string cp932, std::size_t width) {
    // Text as wide as asked, or wider, comes back whole, so a long value pushes the later columns
    // right instead of being cut.
    if (cp932.size() < width) cp932.insert(0, width - cp932.size(), ' ');
    return cp932;
}
// The same for UTF-8 texts, by their columns on a terminal.
std::string PadTo(const std::string& utf8, std::size_t width) {
    // A kanji takes three bytes in UTF-8 but two columns, so size() would pad too little: 単勝 is 6
    // bytes but 4 columns, and needs 7 spaces to fill 11.
    const std::size_t w = Columns(utf8);
    return w < width ? utf8 + std::string(width - w, ' ') : utf8;
}
std::string PadBefore(const std::string& utf8, std::size_t width) {
    const std::size_t w = Columns(utf8);
    return w < width ? std::string(width - w, ' ') + utf8 : utf8;
}

std::string Coloured(const Cell& c, bool colour) {
    const std::string text = Utf8(std::string_view(c.cell.text, std::size_t(c.cell.length)));
    const std::string on = colour ? ColourOn(c.colour) : std::string();
    // Where ColourOn gives nothing for the colour, the text stays bare, without a closing code
    // either.
    return on.empty() ? text : on + text + kColourOff;
}

// A cell right-aligned in six columns, the widest a cell text takes.
std::string CellColumn(const Cell& c, bool colour) {
    // The padding is worked out from the cell's length and put before the colour code, since the
    // code's own bytes would count as columns. The length must not exceed 6: the subtraction is
    // unsigned and would wrap.
    return PadLeft("", 6 - std::size_t(c.cell.length)) + Coloured(c, colour);
}

std::string Heading(const Race& r) {
    return "[" + std::to_string(r.index) + "] " + Utf8(r.label) + "\n";
}

std::string Who(const Cell& c) {
    // A second number of 0 marks a cell of the win table, which names one horse. Five columns hold
    // the longest pair of two-digit numbers, such as 10-12.
    if (!c.second) return PadLeft(std::to_string(c.first), 5);
    return PadLeft(std::to_string(c.first) + "-" + std::to_string(c.second), 5);
}

}  // namespace

std::string TableTitle(odds::OddsTable table) {
    switch (table) {
        case odds::OddsTable::Win:
            return L10n::tr("単勝 win");
        case odds::OddsTable::BracketQuinella:
            return L10n::tr("枠連 bracket quinella");
        case odds::OddsTable::Quinella:
            break;
    }
    return L10n::tr("馬連 quinella");
}

namespace {

// Why a cell has no odds, in the user's language.
std::string NoOddsText(CellState s) {
    const char* meaning = StateMeaning(s);
    // An empty meaning is returned as it is and not looked up as a translation key.
    return *meaning ? L10n::tr(meaning) : std::string();
}

// What a cell became, where its state changed between OLD and NEW.
std::string ChangeText(CellState now) {
    switch (now) {
        case CellState::Odds:
            return L10n::tr("now has odds");
        case CellState::NoOdds:
            return L10n::tr("now without odds");
        case CellState::Capped:
            return L10n::tr("now capped");
        case CellState::Scratched:
            return L10n::tr("now scratched");
        case CellState::Void:
            break;
    }
    return L10n::tr("now no such runner or pair");
}

// The time of a race's odds as the data give it, HH:MM, or the viewer's
// text where the field holds none of the clock.
std::string Clock(const Race& r) {
    return r.fields.announced ? ClockText(*r.fields.announced) : Utf8(r.oddsTime);
}

std::string GridLines(const std::vector<GridLine>& lines, bool colour) {
    std::string s;
    for (const GridLine& line : lines) {
        std::string out;
        std::size_t col = 0;
        for (const GridRun& run : line) {
            // Here col is the width written so far in CP932 bytes, without colour codes. After a
            // 3-byte run at column 4 it is 7, so a run at column 10 gets 3 spaces before it.
            if (std::size_t(run.column) > col) out.append(std::size_t(run.column) - col, ' ');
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

// Ends a line without trailing spaces, which padded or empty last columns would otherwise leave.
void TrimLine(std::string& s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    s += "\n";
}

}  // namespace

std::string ListTextHeader() {
    // The widths 5, 32, 11, 5, 7 and 9 must stay the same as in ListTextRow, or the headings drift
    // from their columns. The last column needs no padding.
    std::string s = PadBefore(L10n::tr("index"), 5) + "  " + PadTo(L10n::tr("label"), 32) + "  " +
                    PadTo(L10n::tr("odds kind"), 11) + "  " + PadTo(L10n::tr("time"), 5) + "  " +
                    PadTo(L10n::tr("entered"), 7) + "  " + PadTo(L10n::tr("scratched"), 9) + "  " +
                    L10n::tr("created");
    TrimLine(s);
    return s;
}

std::string ListTextRow(const Race& r) {
    // The whole row is put together in CP932 and converted once, so that padding by bytes is
    // right. Clock gives UTF-8 already, so its choice between the two times is repeated here on
    // the unconverted text.
    return Utf8(PadLeft(std::to_string(r.index), 5) + "  " + PadRight(r.label, 32) + "  " +
                PadRight(r.oddsKind, 11) + "  " +
                PadRight(r.fields.announced ? ClockText(*r.fields.announced) : r.oddsTime, 5) +
                "  " + PadRight(r.entries, 7) + "  " + PadRight(r.scratched, 9) + "  " +
                r.created) +
           "\n";
}

std::string ShowText(const Race& r, std::optional<odds::OddsTable> table, bool colour, int width) {
    const auto grid = [&](const odds::RaceRecord& record, odds::OddsTable shown, int minX = 0) {
        // Lines are folded before they are coloured, so the width compared is that of the visible
        // text.
        return GridLines(FitWidth(GridText(record, shown, minX), width), colour);
    };
    std::string s = Heading(r);
    s += Arg(L10n::tr("odds kind %1   announced %2   entered %3   scratched %4   created %5"),
             {Utf8(r.oddsKind), Clock(r), Utf8(r.entries), Utf8(r.scratched), Utf8(r.created)}) +
         "\n\n";
    if (table) {
        s += grid(*r.record, *table);
    } else {
        s += grid(*r.record, odds::OddsTable::BracketQuinella);
        s += "\n";
        // The win column stands above already: the triangle alone.
        s += grid(*r.record, odds::OddsTable::Quinella, 67);
    }
    return s;
}

std::string RankText(const Race& r, std::optional<odds::OddsTable> table, const PayoutRates& rates,
                     bool colour, bool allRows) {
    std::string s;
    for (odds::OddsTable t : TablesOf(table)) {
        // Tables are set apart by an empty line, with none before the first.
        if (!s.empty()) s += "\n";
        s += Heading(r) + TableTitle(t) + "\n";
        std::string head =
            PadBefore(L10n::tr("rank"), 5) + "  " +
            PadBefore(t == odds::OddsTable::Win ? L10n::tr("horse") : L10n::tr("pair"), 5) + "  " +
            PadBefore(L10n::tr("odds"), 6) + "  " + PadBefore(L10n::tr("share"), 6) + "  " +
            PadBefore(L10n::tr("fair"), 7);
        TrimLine(head);
        s += head;
        const Ranking k = RankTable(*r.record, t);
        // A share is a fraction and must not be 0, as the fair odds are its inverse: 0.25 shows as
        // 25.0% and 4.0. Five columns and the percent sign fill the six of the heading.
        for (const Ranked& e : k.ranked)
            s += PadLeft(std::to_string(e.rank), 5) + "  " + Who(e.cell) + "  " +
                 CellColumn(e.cell, colour) + "  " + PadLeft(Fixed(e.share * 100.0, 1), 5) + "%  " +
                 PadLeft(Fixed(1.0 / e.share, 1), 7) + "\n";
        // Cells without a rank follow, with seven spaces in place of the rank and its gap. Void
        // cells appear only when all rows are asked for.
        for (const Cell& c : k.unranked)
            if (allRows || StateOf(c) != CellState::Void)
                s += "       " + Who(c) + "  " + CellColumn(c, colour) + "  " +
                     NoOddsText(StateOf(c)) + "\n";
        s += MarketText(MarketOf(r, t, rates));
    }
    return s;
}

// The rules decide which mark a row gets: with them the alert found for it, without them the plain
// fall. The threshold is only printed in the closing line; the falls were marked before this call.
std::string DiffText(const Comparison& c, std::optional<odds::OddsTable> table, double threshold,
                     bool colour, const AlertRules* rules) {
    std::string s;
    for (const RaceMovement& m : c.matched) {
        if (!s.empty()) s += "\n";
        s += "[" + std::to_string(m.before->index) + " -> " + std::to_string(m.after->index) +
             "] " + Utf8(m.after->label) + "   " + Clock(*m.before) + " -> " + Clock(*m.after) +
             "\n";
        for (odds::OddsTable t : TablesOf(table)) {
            s += TableTitle(t) + "\n";
            std::string head =
                PadBefore(t == odds::OddsTable::Win ? L10n::tr("horse") : L10n::tr("pair"), 5) +
                "  " + PadBefore(L10n::tr("old"), 6) + "  " + PadBefore(L10n::tr("new"), 6) + "  " +
                PadBefore(L10n::tr("change"), 7);
            TrimLine(head);
            s += head;
            for (const Movement& mv : m.tables[int(t)]) {
                std::string line = Who(mv.before) + "  " + CellColumn(mv.before, colour) + "  " +
                                   CellColumn(mv.after, colour) + "  ";
                std::string change;
                // A minus comes with the number, but a plus has to be added. Its test is on the
                // unrounded change, so a tiny rise can show as +0.0%.
                if (mv.changePct) {
                    change = Fixed(*mv.changePct, 1) + "%";
                    if (*mv.changePct > 0) change.insert(0, "+");
                }
                if (mv.changePct) {
                    line += PadLeft(change, 7);
                    // The index in mv.alert is read only for a row marked as alerted, so such a
                    // row must have one.
                    if (rules ? mv.alerted : mv.fell)
                        line += "  " + (rules ? RuleWords(m.alerts[*mv.alert]) : L10n::tr("fell"));
                } else if (mv.stateChanged) {
                    line += ChangeText(StateOf(mv.after));
                }
                TrimLine(line);
                s += line;
            }
        }
    }
    const auto duplicates = [&](const std::vector<Duplicate>& ds, const char* file) {
        for (const Duplicate& d : ds) {
            // Collects the races passed over as a list such as [3], [7].
            std::string others;
            for (const Race* o : d.others)
                others += (others.empty() ? "[" : ", [") + std::to_string(o->index) + "]";
            s += Arg(L10n::tr("%1 holds this race more than once: %2; [%3], read last, is "
                              "compared, %4 not"),
                     {file, Utf8(d.compared->label), std::to_string(d.compared->index), others}) +
                 "\n";
        }
    };
    if (!c.duplicatesBefore.empty() || !c.duplicatesAfter.empty()) {
        if (!s.empty()) s += "\n";
        duplicates(c.duplicatesBefore, "OLD");
        duplicates(c.duplicatesAfter, "NEW");
    }
    // Heading ends its own line, so no line break is added here.
    for (const Race* r : c.onlyBefore) s += L10n::tr("only in OLD:") + " " + Heading(*r);
    for (const Race* r : c.onlyAfter) s += L10n::tr("only in NEW:") + " " + Heading(*r);
    // The closing explanation is for the marks in the tables, so it is left out when no race was
    // matched.
    if (!c.matched.empty() && rules) {
        s += "\n";
        for (const std::string& line : RulesLegend(*rules)) s += line + "\n";
    } else if (!c.matched.empty()) {
        s += "\n" + Arg(L10n::tr("fell: down by %1% or more"), {Fixed(threshold, 1)}) + "\n";
    }
    return s;
}

}  // namespace qodds
