/*
 * Turns a race's odds into two reports: the figures of one pool, and a comparison of bracket
 * quinella with quinella and of quinella with the win market. Cells gathers a table's cells into a
 * vector, and the calculations called on it return plain figures, which the code here rounds and
 * writes as text, JSON or CSV. The comparisons are worked out anew by CompareText and CompareData,
 * which share BracketSide, BackingOf and the choice of tables in Wants. A value that could not be
 * worked out stays distinct from zero: a dash or blank in text, null in JSON, an empty field in
 * CSV.
 */
#include "cli/print/market.h"

#include <algorithm>
#include <cstring>

#include "cli/l10n/l10n.h"
#include "cli/print/fields.h"

namespace qodds {
namespace {

// The width is counted by Columns and not by bytes, so translated headings line up with the
// numbers below them. A text already as wide as the column comes back whole, never cut, and pushes
// the rest of its line to the right.
std::string PadLeft(const std::string& s, std::size_t width) {
    const std::size_t w = Columns(s);
    return w < width ? std::string(width - w, ' ') + s : s;
}

std::string Pct(double v) { return Fixed(v, 1) + "%"; }

// One decimal with its sign; a difference that rounds to nothing has none.
std::string SignedPct(double v) {
    // The sign is decided on the rounded text, not on the value: 12.34 gives "+12.3%", while -0.04
    // rounds to "-0.0" and comes out as "0.0%", the same as 0.04.
    std::string s = Fixed(v, 1);
    if (s == "-0.0") s = "0.0";
    if (s != "0.0" && s[0] != '-') s.insert(0, "+");
    return s + "%";
}

std::vector<CellData> Cells(const Race& race, odds::OddsTable table) {
    std::vector<CellData> cells;
    cells.reserve(std::size_t(CellCount(table)));
    ForEachCell(*race.record, table, [&](const CellData& c) { cells.push_back(c); });
    return cells;
}

std::string Pair(int a, int b) { return std::to_string(a) + "-" + std::to_string(b); }

// Which side pays more, as far as the one decimal shown tells.
const char* BracketSide(const BracketAgainstQuinella& b) {
    // Without a difference there is nothing to weigh. The callers here test differencePct first,
    // so that they can tell this case from a real "even".
    if (!b.differencePct) return "even";
    // Judged on the very text a reader sees, so that word and number agree: 0.04 shows as "0.0%"
    // and is "even", 0.06 shows as "+0.1%" and is "bracket". The results are fixed keys, written
    // to JSON and CSV untranslated; CompareText maps them to translated phrases.
    const std::string shown = SignedPct(*b.differencePct);
    if (shown == "0.0%") return "even";
    return shown[0] == '+' ? "bracket" : "quinella";
}

}  // namespace

PoolFigures MarketOf(const Race& race, odds::OddsTable table, const PayoutRates& rates) {
    const std::vector<CellData> cells = Cells(race, table);
    return PoolOf(cells, table, rates);
}

std::string MarketText(const PoolFigures& f) {
    std::string s = Arg(L10n::tr("book %1  expected %2"), {Pct(f.bookPct), Pct(f.expectedBookPct)});
    // The count named is what there is to add up: with topN 3 and two implied chances the line
    // says 2. topShare is a fraction, hence the 100.
    if (!f.implied.empty())
        s += "  " +
             Arg(L10n::tr("top %1 %2"),
                 {std::to_string(std::min<std::size_t>(std::size_t(f.topN), f.implied.size())),
                  Pct(f.topShare * 100)});
    // Rank 0 stands for no step found; the ratio is then left out as well.
    if (f.cliffAfterRank)
        s += "  " + Arg(L10n::tr("largest step after %1: x%2"),
                        {std::to_string(f.cliffAfterRank), Fixed(f.cliffRatio, 2)});
    s += "\n";
    if (f.suspect)
        s += L10n::tr(
                 "warning: the book is far from what the payout rate gives: capped, void "
                 "or damaged odds?") +
             "\n";
    return s;
}

namespace {

template <std::size_t N>
char* Lit(char* p, const char (&text)[N]) {
    // N counts the literal's closing zero byte, which must not get into the output.
    std::memcpy(p, text, N - 1);
    return p + N - 1;
}

// JsonWriter::Fixed(value, 2)'s text, at most 330 bytes.
char* PutFixed2(char* p, double value) {
    // WriteFixed2 gives null for a value it does not take, and the general formatter steps in. The
    // largest finite double needs 309 digits, a sign, a point and two decimals, 313 bytes, so the
    // limit of 330 cuts no finite number short.
    if (char* end = WriteFixed2(p, value)) return end;
    std::string text;
    AppendFixed(text, value, 2);
    std::memcpy(p, text.data(), std::min<std::size_t>(text.size(), 330));
    return p + std::min<std::size_t>(text.size(), 330);
}

// The same keys in a compact document, written whole: a season's show
// writes three of these a race.
void PutMarketJsonCompact(JsonWriter& json, const PoolFigures& f) {
    // Four decimals of at most 330 bytes make 1320, and the keys and whole numbers add fewer than
    // 300. Nothing checks the room while writing, so a further member has to be counted against
    // this size.
    char buf[2048];
    char* p = PutFixed2(Lit(buf, "\"book_pct\":"), f.bookPct);
    p = PutFixed2(Lit(p, ",\"expected_book_pct\":"), f.expectedBookPct);
    p = f.suspect ? Lit(p, ",\"book_suspect\":true") : Lit(p, ",\"book_suspect\":false");
    p = WriteInt(Lit(p, ",\"priced\":"), f.priced);
    p = WriteInt(Lit(p, ",\"capped\":"), f.capped);
    p = WriteInt(Lit(p, ",\"top_n\":"), f.topN);
    p = PutFixed2(Lit(p, ",\"top_share_pct\":"), f.topShare * 100);
    if (f.cliffAfterRank) {
        p = WriteInt(Lit(p, ",\"cliff_after_rank\":"), f.cliffAfterRank);
        p = PutFixed2(Lit(p, ",\"cliff_ratio\":"), f.cliffRatio);
    } else {
        // Both members are written as null instead of being dropped, which keeps the member count
        // the same on either branch.
        p = Lit(p, ",\"cliff_after_rank\":null,\"cliff_ratio\":null");
    }
    // The 9 is the number of members in the buffer and has to change with them. The commas between
    // them are already in the text; the first key carries none.
    json.RawMembers(9).append(buf, std::size_t(p - buf));
}

}  // namespace

void PutMarketJson(JsonWriter& json, const PoolFigures& f) {
    // The two forms must keep the same keys, order and decimals: a member added below belongs in
    // PutMarketJsonCompact too.
    if (!json.pretty()) {
        PutMarketJsonCompact(json, f);
        return;
    }
    json.Key("book_pct").Fixed(f.bookPct, 2);
    json.Key("expected_book_pct").Fixed(f.expectedBookPct, 2);
    json.Key("book_suspect").Bool(f.suspect);
    json.Key("priced").Int(f.priced);
    json.Key("capped").Int(f.capped);
    json.Key("top_n").Int(f.topN);
    json.Key("top_share_pct").Fixed(f.topShare * 100, 2);
    if (f.cliffAfterRank) {
        json.Key("cliff_after_rank").Int(f.cliffAfterRank);
        json.Key("cliff_ratio").Fixed(f.cliffRatio, 2);
    } else {
        json.Key("cliff_after_rank").Null();
        json.Key("cliff_ratio").Null();
    }
}

Backing BackingOf(double ratio, double anomaly) {
    // Over is asked first and would win if both tests held for some anomaly.
    if (OverBacked(ratio, anomaly)) return Backing::Over;
    if (UnderBacked(ratio, anomaly)) return Backing::Under;
    return Backing::Even;
}

const char* BackingKey(Backing b) {
    switch (b) {
        case Backing::Over:
            return "over";
        case Backing::Under:
            return "under";
        case Backing::Even:
            break;
    }
    return "even";
}

namespace {

// No table named means all are wanted.
bool Wants(std::optional<odds::OddsTable> table, odds::OddsTable t) {
    return !table || *table == t;
}

std::string Odds(const std::optional<double>& v) { return v ? Fixed(*v, 1) : std::string("-"); }

}  // namespace

// Each wanted comparison becomes a section with its own race heading. A table that is neither of
// the two, such as Win, gives an empty string.
std::string CompareText(const Race& race, std::optional<odds::OddsTable> table, double anomaly) {
    std::string s;
    const std::vector<CellData> win = Cells(race, odds::OddsTable::Win);
    if (Wants(table, odds::OddsTable::BracketQuinella)) {
        const auto rows = CompareBracketsWithQuinella(
            win, Cells(race, odds::OddsTable::BracketQuinella),
            Cells(race, odds::OddsTable::Quinella), race.fields.entered);
        s += "[" + std::to_string(race.index) + "] " + Utf8(race.label) + "\n";
        s += Arg(L10n::tr("%1 against %2: the pairs each bracket pair covers"),
                 {TableTitle(odds::OddsTable::BracketQuinella),
                  TableTitle(odds::OddsTable::Quinella)}) +
             "\n";
        // The widths 5, 8, 8, 7 and 10 are repeated in the rows below; change them together.
        s += PadLeft(L10n::tr("pair"), 5) + "  " + PadLeft(L10n::tr("bracket"), 8) + "  " +
             PadLeft(L10n::tr("quinella"), 8) + "  " + PadLeft(L10n::tr("pairs"), 7) + "  " +
             PadLeft(L10n::tr("difference"), 10) + "\n";
        for (const BracketAgainstQuinella& b : rows) {
            std::string line = PadLeft(Pair(b.a, b.b), 5) + "  " + PadLeft(Odds(b.bracketOdds), 8) +
                               "  " + PadLeft(Odds(b.synthetic), 8) + "  " +
                               PadLeft(std::to_string(b.pairs), 7) + "  ";
            // A row without a difference ends after the number of pairs, and the blanks left at
            // its end are trimmed below.
            if (b.differencePct) {
                line += PadLeft(SignedPct(*b.differencePct), 10);
                const std::string side = BracketSide(b);
                if (side == "bracket") line += "  " + L10n::tr("the bracket pays more");
                if (side == "quinella") line += "  " + L10n::tr("the pairs pay more");
            }
            while (!line.empty() && line.back() == ' ') line.pop_back();
            s += line + "\n";
        }
    }
    if (Wants(table, odds::OddsTable::Quinella)) {
        // The blank line parts two sections, so it is left out when the quinella comes alone.
        if (!s.empty()) s += "\n";
        s += "[" + std::to_string(race.index) + "] " + Utf8(race.label) + "\n";
        s += Arg(L10n::tr("%1 against what %2 implies (Harville)"),
                 {TableTitle(odds::OddsTable::Quinella), TableTitle(odds::OddsTable::Win)}) +
             "\n";
        s += PadLeft(L10n::tr("pair"), 5) + "  " + PadLeft(L10n::tr("odds"), 6) + "  " +
             PadLeft(L10n::tr("market"), 7) + "  " + PadLeft(L10n::tr("win"), 7) + "  " +
             PadLeft(L10n::tr("ratio"), 6) + "\n";
        // The pairs the quinella market backs most beyond the win market first.
        std::vector<PairAgainstWin> pairs =
            CompareQuinellaWithWin(win, Cells(race, odds::OddsTable::Quinella));
        // Stable, so pairs of equal ratio stay in the order the comparison gave them. CompareData
        // does not sort: its rows keep that order throughout.
        std::stable_sort(
            pairs.begin(), pairs.end(),
            [](const PairAgainstWin& a, const PairAgainstWin& b) { return a.ratio > b.ratio; });
        for (const PairAgainstWin& p : pairs) {
            std::string line =
                PadLeft(Pair(p.first, p.second), 5) + "  " + PadLeft(Fixed(p.odds, 1), 6) + "  " +
                PadLeft(Fixed(p.market * 100, 2) + "%", 7) + "  " +
                PadLeft(Fixed(p.harville * 100, 2) + "%", 7) + "  " + PadLeft(Fixed(p.ratio, 2), 6);
            switch (BackingOf(p.ratio, anomaly)) {
                case Backing::Over:
                    line += "  " + L10n::tr("backed beyond the win market");
                    break;
                case Backing::Under:
                    line += "  " + L10n::tr("backed below the win market");
                    break;
                case Backing::Even:
                    break;
            }
            s += line + "\n";
        }
    }
    return s;
}

// One header serves both kinds of row: after the race's columns come 13, and each row leaves empty
// those of the other kind. It is returned without a line end.
std::string CompareCsvHeader() {
    return std::string(kRaceCsvHeader) +
           "table,first,second,bracket_odds,covered_odds,covered_pairs,difference_pct,"
           "pays_more,odds,market_pct,win_market_pct,ratio,backing";
}

void CompareData(RaceDocument& doc, const Race& race, std::optional<odds::OddsTable> table,
                 double anomaly) {
    const std::vector<CellData> win = Cells(race, odds::OddsTable::Win);
    // Read once here, as both comparisons need it.
    const std::vector<CellData> quinella = Cells(race, odds::OddsTable::Quinella);
    std::vector<BracketAgainstQuinella> brackets;
    if (Wants(table, odds::OddsTable::BracketQuinella))
        brackets = CompareBracketsWithQuinella(win, Cells(race, odds::OddsTable::BracketQuinella),
                                               quinella, race.fields.entered);
    std::vector<PairAgainstWin> pairs;
    if (Wants(table, odds::OddsTable::Quinella)) pairs = CompareQuinellaWithWin(win, quinella);
    const RaceRef ref{race.index, &race.fields, &race.source};
    if (doc.json()) {
        JsonWriter& json = doc.Race();
        PutRaceJson(json, ref);
        if (Wants(table, odds::OddsTable::BracketQuinella)) {
            json.Key("bracket_quinella").BeginArray();
            for (const BracketAgainstQuinella& b : brackets) {
                json.BeginObject(true);
                PutWhoJson(json, b.a, b.b);
                json.Key("bracket_odds");
                // A key must be followed by a value, so a missing number is written as null.
                b.bracketOdds ? json.Fixed(*b.bracketOdds, 1) : json.Null();
                json.Key("covered_odds");
                b.synthetic ? json.Fixed(*b.synthetic, 2) : json.Null();
                json.Key("covered_pairs").Int(b.pairs);
                json.Key("difference_pct");
                b.differencePct ? json.Fixed(*b.differencePct, 1) : json.Null();
                json.Key("pays_more");
                // Null says there was no difference to judge, "even" that it rounds to 0.0.
                b.differencePct ? json.String(BracketSide(b)) : json.Null();
                json.EndObject();
            }
            json.EndArray();
        }
        if (Wants(table, odds::OddsTable::Quinella)) {
            json.Key("quinella").BeginArray();
            for (const PairAgainstWin& p : pairs) {
                json.BeginObject(true);
                PutWhoJson(json, p.first, p.second);
                json.Key("odds").Fixed(p.odds, 1);
                json.Key("market_pct").Fixed(p.market * 100, 2);
                json.Key("win_market_pct").Fixed(p.harville * 100, 2);
                json.Key("ratio").Fixed(p.ratio, 2);
                json.Key("backing").String(BackingKey(BackingOf(p.ratio, anomaly)));
                json.EndObject();
            }
            json.EndArray();
        }
    } else {
        std::string prefix;
        AppendRaceCsv(prefix, ref);
        std::string& out = doc.buf();
        // Writes nothing for a missing value. The commas are the caller's, so the columns after it
        // stay in place.
        const auto opt = [&](const std::optional<double>& v, int decimals) {
            if (v) AppendFixed(out, *v, decimals);
        };
        // Neither loop asks for the table: a comparison that was not wanted left its vector empty.
        for (const BracketAgainstQuinella& b : brackets) {
            out += prefix + "bracket_quinella," + std::to_string(b.a) + "," + std::to_string(b.b) +
                   ",";
            opt(b.bracketOdds, 1);
            out += ',';
            opt(b.synthetic, 2);
            out += "," + std::to_string(b.pairs) + ",";
            opt(b.differencePct, 1);
            out += ",";
            if (b.differencePct) out += BracketSide(b);
            // Five commas after pays_more leave odds to backing empty and bring the row to its 13
            // columns.
            out += ",,,,,\r\n";
        }
        for (const PairAgainstWin& p : pairs) {
            // Six commas: one ends second, five pass over bracket_odds to pays_more, so that the
            // next number lands under odds.
            out += prefix + "quinella," + std::to_string(p.first) + "," + std::to_string(p.second) +
                   ",,,,,,";
            AppendFixed(out, p.odds, 1);
            out += ',';
            AppendFixed(out, p.market * 100, 2);
            out += ',';
            AppendFixed(out, p.harville * 100, 2);
            out += ',';
            AppendFixed(out, p.ratio, 2);
            out += ',';
            out += BackingKey(BackingOf(p.ratio, anomaly));
            out += "\r\n";
        }
    }
    doc.EndRace();
}

}  // namespace qodds
