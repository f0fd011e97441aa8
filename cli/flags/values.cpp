// What each option does with its value, and what each command checks of the
// whole request: the functions the option table names.
#include "cli/flags/values.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "cli/l10n/l10n.h"

namespace qodds {

static std::string Quoted(std::string_view v) { return "'" + std::string(v) + "'"; }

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

static bool SameLetters(std::string_view a, std::string_view b) {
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
static bool KindOf(std::string_view v, std::optional<odds::OddsTable>& table) {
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

static std::string NeedsFiles(const Request& r) {
    return r.files.empty() ? L10n::tr("no FILE given") : std::string();
}

static std::string CheckEncoding(const Request& r, const std::set<std::string>& given) {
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

std::string CheckList(Request& r, const std::set<std::string>& given) {
    const std::string e = CheckEncoding(r, given);
    return e.empty() ? NeedsFiles(r) : e;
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

}  // namespace qodds
