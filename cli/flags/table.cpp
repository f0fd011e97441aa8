#include "cli/flags/table.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "cli/l10n/l10n.h"

namespace qodds {
namespace {

constexpr unsigned kAll = Bit(Command::List) | Bit(Command::Show) | Bit(Command::Rank) |
                          Bit(Command::Diff) | Bit(Command::Png) | Bit(Command::History) |
                          Bit(Command::Store);
constexpr unsigned kWithFormat = Bit(Command::List) | Bit(Command::Show) | Bit(Command::Rank) |
                                 Bit(Command::Diff) | Bit(Command::History);
constexpr unsigned kWithColour =
    Bit(Command::Show) | Bit(Command::Rank) | Bit(Command::Diff) | Bit(Command::History);
constexpr unsigned kUncapped =
    Bit(Command::List) | Bit(Command::Show) | Bit(Command::Rank) | Bit(Command::Diff);

std::string Quoted(std::string_view v) { return "'" + std::string(v) + "'"; }

std::string ApplyFormat(Request& r, std::string_view v) {
    if (v == "text")
        r.format = Format::Text;
    else if (v == "csv")
        r.format = Format::Csv;
    else if (v == "json")
        r.format = Format::Json;
    else if (v == "jsonl")
        r.format = Format::Jsonl;
    else
        return Arg(L10n::tr("--format: %1 is not a format: use text, csv, json or jsonl"),
                   {Quoted(v)});
    return {};
}

std::string ApplyExcel(Request& r, std::string_view) {
    r.excel = true;
    return {};
}

std::string ApplyCompact(Request& r, std::string_view) {
    r.compact = true;
    return {};
}

std::string ApplyAsDropped(Request& r, std::string_view) {
    r.asDropped = true;
    return {};
}

std::string ApplyAlert(Request& r, std::string_view) {
    r.alert = true;
    return {};
}

std::string ApplyChart(Request& r, std::string_view v) {
    if (v.empty()) return L10n::tr("--png: the file name is empty");
    r.output = v;
    return {};
}

std::string ApplyHistoryRace(Request& r, std::string_view v) {
    int n = -1;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (v.empty() || ec != std::errc() || end != v.data() + v.size() || n < 0)
        return Arg(L10n::tr("--race: %1 is no race of the history: give a number from 0, as the "
                            "history numbers them"),
                   {Quoted(v)});
    r.race = n;
    return {};
}

bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(a[k])) != b[k]) return false;
    return true;
}

std::string ApplyEncoding(Request& r, std::string_view v) {
    if (SameLetters(v, "cp932") || SameLetters(v, "shift_jis") || SameLetters(v, "sjis"))
        r.cp932 = true;
    else if (SameLetters(v, "utf-8") || SameLetters(v, "utf8"))
        r.cp932 = false;
    else
        return Arg(L10n::tr("--encoding: %1 is not an encoding: use utf-8 or cp932"), {Quoted(v)});
    return {};
}

std::string ApplyColour(Request& r, std::string_view v) {
    if (v == "auto")
        r.colourWhen = When::Auto;
    else if (v == "always")
        r.colourWhen = When::Always;
    else if (v == "never")
        r.colourWhen = When::Never;
    else
        return Arg(L10n::tr("--color: %1 is not a choice: use auto, always or never"), {Quoted(v)});
    return {};
}

std::string ApplyRace(Request& r, std::string_view v) {
    int n = -1;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (v.empty() || ec != std::errc() || end != v.data() + v.size() || n < 0)
        return Arg(L10n::tr("--race: %1 is no store index: give a number from 0, as list shows it"),
                   {Quoted(v)});
    r.race = n;
    return {};
}

std::string ApplyAll(Request& r, std::string_view) {
    r.all = true;
    return {};
}

// The tables by the words of the JSON keys, and by their Japanese names in
// UTF-8 or in Shift_JIS bytes.
bool KindOf(std::string_view v, std::optional<odds::OddsTable>& table) {
    if (v == "win" || v == "単勝" || v == "\x92\x50\x8f\x9f") {
        table = odds::OddsTable::Win;
    } else if (v == "bracket_quinella" || v == "bracket" || v == "枠連" ||
               v == "\x98\x67\x98\x41") {
        table = odds::OddsTable::BracketQuinella;
    } else if (v == "quinella" || v == "馬連" || v == "\x94\x6e\x98\x41") {
        table = odds::OddsTable::Quinella;
    } else if (v == "all") {
        table = std::nullopt;
    } else {
        return false;
    }
    return true;
}

std::string ApplyKind(Request& r, std::string_view v) {
    if (!KindOf(v, r.table))
        return Arg(
            L10n::tr("--kind: %1 is not a table: use win, bracket_quinella, quinella or all"),
            {Quoted(v)});
    return {};
}

std::string ApplyTriangle(Request& r, std::string_view v) {
    if (!KindOf(v, r.table) || !r.table || *r.table == odds::OddsTable::Win)
        return Arg(L10n::tr("--kind: %1 is not a triangle: use bracket_quinella or quinella"),
                   {Quoted(v)});
    return {};
}

std::string ApplyThreshold(Request& r, std::string_view v) {
    double t = -1;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), t);
    if (v.empty() || ec != std::errc() || end != v.data() + v.size() || !std::isfinite(t) ||
        t < 0 || t > 100)
        return Arg(L10n::tr("--threshold: %1 is not a percentage from 0 to 100"), {Quoted(v)});
    r.threshold = t;
    return {};
}

std::string ApplyOutput(Request& r, std::string_view v) {
    if (v.empty()) return L10n::tr("-o: the file name is empty");
    r.output = v;
    return {};
}

// A count of bytes: digits, then K, M, G or T for so many times 1024.
std::string ApplyMaxDecoded(Request& r, std::string_view v) {
    int shift = 0;
    std::string_view digits = v;
    if (!digits.empty()) {
        const std::size_t unit = std::string_view("KMGT").find(
            char(std::toupper(static_cast<unsigned char>(digits.back()))));
        if (unit != std::string_view::npos) {
            shift = 10 * int(unit + 1);
            digits.remove_suffix(1);
        }
    }
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || n == 0 ||
        n > (~std::uint64_t(0) >> shift))
        return Arg(L10n::tr("--max-decoded: %1 is not a size: give bytes, or a number with K, M, "
                            "G or T after it, such as 512M"),
                   {Quoted(v)});
    r.maxDecoded = n << shift;
    return {};
}

std::string NeedsFiles(const Request& r) {
    return r.files.empty() ? L10n::tr("no FILE given") : std::string();
}

std::string CheckEncoding(const Request& r, const std::set<std::string>& given) {
    if (given.count("encoding") && r.format != Format::Csv)
        return L10n::tr("--encoding: applies to --format csv only");
    if (r.excel && r.format != Format::Csv)
        return L10n::tr("--excel: applies to --format csv only");
    if (r.excel && r.cp932)
        return L10n::tr("--excel: writes UTF-8; give it or --encoding cp932, not both");
    if (r.compact && r.format != Format::Json)
        return L10n::tr("--compact: applies to --format json only");
    return {};
}

std::string CheckTables(Request& r, const std::set<std::string>& given) {
    std::string e = CheckEncoding(r, given);
    if (e.empty() && given.count("race") && given.count("all"))
        e = L10n::tr("--race and --all: give one of them");
    return e.empty() ? NeedsFiles(r) : e;
}

std::string CheckDiff(Request& r, const std::set<std::string>& given) {
    const std::string e = CheckEncoding(r, given);
    if (!e.empty()) return e;
    if (r.files.size() != 2)
        return Arg(L10n::tr("diff compares two files, OLD and NEW; %1 given"),
                   {std::to_string(r.files.size())});
    return {};
}

std::string CheckHistory(Request& r, const std::set<std::string>& given) {
    const std::string e = CheckEncoding(r, given);
    return !e.empty() ? e : r.db.empty() ? NeedsFiles(r) : std::string();
}

std::string CheckStore(Request& r, const std::set<std::string>& given) {
    if (!given.count("db")) return L10n::tr("store needs --db DB, the database to store into");
    return NeedsFiles(r);
}

std::string ApplyDb(Request& r, std::string_view v) {
    if (v.empty()) return L10n::tr("--db: the name of the database is empty");
    r.db = v;
    return {};
}

std::string CheckPng(Request& r, const std::set<std::string>& given) {
    if (!given.count("output"))
        return L10n::tr("png needs -o OUT.png (or -o - for standard output)");
    return NeedsFiles(r);
}

const std::vector<CommandSpec> kCommands = {
    {"list",
     Command::List,
     "FILE...",
     QT_TRANSLATE_NOOP("L10n", "The races in the viewer's list order, with their summaries."),
     QT_TRANSLATE_NOOP(
         "L10n",
         "FILE is an odds data file or an archive (zip, lzh, tar, gzip, ...); - reads "
         "standard input."),
     {"quillora-odds list samples/tokyo-20261107.odds samples/kyoto-20261107.odds"},
     [](Request& r, const std::set<std::string>& given) {
         const std::string e = CheckEncoding(r, given);
         return e.empty() ? NeedsFiles(r) : e;
     }},
    {"show",
     Command::Show,
     "FILE...",
     QT_TRANSLATE_NOOP("L10n", "Each race's summary and every odds cell: text, value and colour."),
     QT_TRANSLATE_NOOP(
         "L10n",
         "FILE is an odds data file or an archive (zip, lzh, tar, gzip, ...); - reads "
         "standard input."),
     {"quillora-odds show --race 0 --kind win samples/tokyo-20261107.odds",
      "quillora-odds show --format json samples/kyoto-20261107.odds > kyoto.json"},
     CheckTables},
    {"rank",
     Command::Rank,
     "FILE...",
     QT_TRANSLATE_NOOP("L10n",
                       "Horses or pairs by odds, lowest first, with their share of the pool."),
     QT_TRANSLATE_NOOP(
         "L10n",
         "FILE is an odds data file or an archive (zip, lzh, tar, gzip, ...); - reads "
         "standard input."),
     {"quillora-odds rank --race 4 --kind quinella samples/tokyo-20261107.odds"},
     CheckTables},
    {"diff",
     Command::Diff,
     "OLD NEW",
     QT_TRANSLATE_NOOP("L10n",
                       "How the odds moved between two files; falls by the threshold marked."),
     QT_TRANSLATE_NOOP("L10n",
                       "OLD and NEW are two files (or archives) of the same races, the earlier "
                       "first; - reads standard input."),
     {"quillora-odds diff --threshold 15 morning.odds noon.odds"},
     CheckDiff},
    {"png",
     Command::Png,
     "-o OUT.png FILE...",
     QT_TRANSLATE_NOOP("L10n", "The viewer's window after a drop of the files, saved as PNG."),
     QT_TRANSLATE_NOOP(
         "L10n",
         "FILE is an odds data file or an archive (zip, lzh, tar, gzip, ...); - reads "
         "standard input."),
     {"quillora-odds png -o race.png --kind quinella samples/tokyo-20261107.odds",
      "quillora-odds png -o - samples/kyoto-20261107.odds > kyoto.png"},
     CheckPng},
    {"history",
     Command::History,
     "FILE...",
     QT_TRANSLATE_NOOP("L10n", "The odds of each race over many snapshots, sharp falls marked."),
     QT_TRANSLATE_NOOP("L10n",
                       "FILE is a snapshot of races (an odds data file or an archive), in any "
                       "order; - reads standard input."),
     {"quillora-odds history --kind win --race 10 samples/nakayama-*.odds",
      "quillora-odds history --race 10 --png race11.png samples/nakayama-*.odds"},
     CheckHistory},
    {"store",
     Command::Store,
     "--db DB FILE...",
     QT_TRANSLATE_NOOP("L10n",
                       "Every record of the files kept as a snapshot in a database; "
                       "history --db reads them back."),
     QT_TRANSLATE_NOOP("L10n",
                       "FILE is a snapshot of races (an odds data file or an archive); - reads "
                       "standard input. A snapshot stored before is not stored again."),
     {"quillora-odds store --db odds.sqlite samples/nakayama-*.odds",
      "quillora-odds store --db odds.sqlite samples/nakayama-*.odds && quillora-odds history "
      "--db odds.sqlite --race 10 --kind win"},
     CheckStore},
};

const std::vector<OptionSpec> kOptions = {
    {"format",
     0,
     Value::Required,
     "FORMAT",
     QT_TRANSLATE_NOOP("L10n",
                       "the output: text (the default), csv, json or jsonl (JSON Lines: a race "
                       "a line)"),
     kWithFormat,
     {"text", "csv", "json", "jsonl"},
     false,
     nullptr,
     "text",
     ApplyFormat},
    {"encoding",
     0,
     Value::Required,
     "ENCODING",
     QT_TRANSLATE_NOOP("L10n", "CSV in utf-8 (the default) or cp932 (Shift_JIS)"),
     kWithFormat,
     {"utf-8", "cp932"},
     false,
     nullptr,
     nullptr,
     ApplyEncoding},
    {"excel",
     0,
     Value::None,
     nullptr,
     QT_TRANSLATE_NOOP("L10n",
                       "CSV for spreadsheets: UTF-8 with a byte-order mark, which Excel reads as "
                       "UTF-8, and CR LF"),
     kWithFormat,
     {},
     false,
     nullptr,
     nullptr,
     ApplyExcel},
    {"compact",
     0,
     Value::None,
     nullptr,
     QT_TRANSLATE_NOOP("L10n", "JSON on one line"),
     kWithFormat,
     {},
     false,
     nullptr,
     nullptr,
     ApplyCompact},
    {"as-dropped",
     0,
     Value::None,
     nullptr,
     QT_TRANSLATE_NOOP("L10n",
                       "only what one drop on the viewer loads: 36 races, in its list order"),
     kUncapped,
     {},
     false,
     nullptr,
     nullptr,
     ApplyAsDropped},
    {"color",
     0,
     Value::Optional,
     "WHEN",
     QT_TRANSLATE_NOOP("L10n",
                       "colour the odds: auto (the default: on a terminal that shows colours, "
                       "unless NO_COLOR is set), always (--color alone) or never"),
     kWithColour,
     {"auto", "always", "never"},
     false,
     "always",
     "auto",
     ApplyColour},
    {"race",
     0,
     Value::Required,
     "N",
     QT_TRANSLATE_NOOP("L10n", "only the race of store index N, as list shows it"),
     Bit(Command::Show) | Bit(Command::Rank) | Bit(Command::Png),
     {},
     false,
     nullptr,
     nullptr,
     ApplyRace},
    {"race",
     0,
     Value::Required,
     "N",
     QT_TRANSLATE_NOOP("L10n", "only race N of the history, numbered from 0 as it shows them"),
     Bit(Command::History),
     {},
     false,
     nullptr,
     nullptr,
     ApplyHistoryRace},
    {"all",
     0,
     Value::None,
     nullptr,
     QT_TRANSLATE_NOOP("L10n", "every race (the default)"),
     Bit(Command::Show),
     {},
     false,
     nullptr,
     nullptr,
     ApplyAll},
    {"kind",
     0,
     Value::Required,
     "KIND",
     QT_TRANSLATE_NOOP("L10n",
                       "the tables: win (単勝), bracket_quinella (枠連), quinella (馬連) or all "
                       "(the default)"),
     Bit(Command::Show) | Bit(Command::Diff) | Bit(Command::History),
     {"win", "bracket_quinella", "quinella", "all", "単勝", "枠連", "馬連"},
     false,
     nullptr,
     "all",
     ApplyKind},
    {"kind",
     0,
     Value::Required,
     "KIND",
     QT_TRANSLATE_NOOP("L10n",
                       "the tables: win (単勝, the default), bracket_quinella (枠連), quinella "
                       "(馬連) or all"),
     Bit(Command::Rank),
     {"win", "bracket_quinella", "quinella", "all", "単勝", "枠連", "馬連"},
     false,
     nullptr,
     "win",
     ApplyKind},
    {"kind",
     0,
     Value::Required,
     "KIND",
     QT_TRANSLATE_NOOP("L10n",
                       "the triangle beside the win column: bracket_quinella (枠連, the default) "
                       "or quinella (馬連)"),
     Bit(Command::Png),
     {"bracket_quinella", "quinella", "枠連", "馬連"},
     false,
     nullptr,
     "bracket_quinella",
     ApplyTriangle},
    {"threshold",
     0,
     Value::Required,
     "PCT",
     QT_TRANSLATE_NOOP("L10n",
                       "mark the odds that fell by PCT percent or more, 0 to 100 (default 20)"),
     Bit(Command::Diff) | Bit(Command::History),
     {},
     false,
     nullptr,
     "20",
     ApplyThreshold},
    {"alert",
     0,
     Value::None,
     nullptr,
     QT_TRANSLATE_NOOP("L10n", "exit with 3 when a sharp fall was found"),
     Bit(Command::History),
     {},
     false,
     nullptr,
     nullptr,
     ApplyAlert},
    {"png",
     0,
     Value::Required,
     "FILE",
     QT_TRANSLATE_NOOP("L10n",
                       "draw one race to FILE instead: its win odds over time, or with --kind "
                       "bracket_quinella or quinella each pair's change"),
     Bit(Command::History),
     {},
     true,
     nullptr,
     nullptr,
     ApplyChart},
    {"db",
     0,
     Value::Required,
     "DB",
     QT_TRANSLATE_NOOP("L10n",
                       "the database: an SQLite file (made on first use), or a postgresql:// "
                       "URL whose missing parts come from the PG variables; history reads its "
                       "snapshots before the FILEs"),
     Bit(Command::Store) | Bit(Command::History),
     {},
     true,
     nullptr,
     nullptr,
     ApplyDb},
    {"output",
     'o',
     Value::Required,
     "FILE",
     QT_TRANSLATE_NOOP("L10n", "the PNG file to write; - writes standard output"),
     Bit(Command::Png),
     {},
     true,
     nullptr,
     nullptr,
     ApplyOutput},
    {"wait",
     0,
     Value::Required,
     "SECONDS",
     QT_TRANSLATE_NOOP("L10n",
                       "the longest to wait for another program writing to the database "
                       "(default: as long as it is making progress)"),
     Bit(Command::Store),
     {},
     false,
     nullptr,
     nullptr,
     [](Request& r, std::string_view v) -> std::string {
         double s = 0;
         const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), s);
         if (v.empty() || ec != std::errc() || end != v.data() + v.size() || !(s >= 0) || s > 1e7)
             return Arg(L10n::tr("--wait: %1 is not a number of seconds"), {Quoted(v)});
         r.waitSeconds = s;
         return {};
     }},
    {"max-decoded",
     0,
     Value::Required,
     "SIZE",
     QT_TRANSLATE_NOOP("L10n",
                       "the most one archive may decode, in bytes or with K, M, G or T (default "
                       "256M)"),
     kAll,
     {},
     false,
     nullptr,
     nullptr,
     ApplyMaxDecoded},
    {"help",
     'h',
     Value::None,
     nullptr,
     QT_TRANSLATE_NOOP("L10n", "show this help"),
     kAll,
     {},
     false,
     nullptr,
     nullptr,
     nullptr},
    {"version",
     0,
     Value::None,
     nullptr,
     QT_TRANSLATE_NOOP("L10n", "show the version"),
     kAll,
     {},
     false,
     nullptr,
     nullptr,
     nullptr},
};

}  // namespace

const std::vector<CommandSpec>& Commands() { return kCommands; }
const std::vector<OptionSpec>& Options() { return kOptions; }

const CommandSpec* FindCommand(std::string_view name) {
    for (const CommandSpec& c : kCommands)
        if (name == c.name) return &c;
    return nullptr;
}

const OptionSpec* FindOption(std::string_view name, bool isShort, Command command) {
    for (const OptionSpec& o : kOptions) {
        if (!(o.commands & Bit(command))) continue;
        if (isShort ? (o.shortName && name.size() == 1 && name[0] == o.shortName) : name == o.name)
            return &o;
    }
    return nullptr;
}

}  // namespace qodds
