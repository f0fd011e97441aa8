// What each option does with its value, and what each command checks of the
// whole request: the functions the option table names.
#include "cli/flags/values.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "cli/l10n/l10n.h"
#include "odds/course_table.h"
#include "winplat/base/codec.h"

namespace qodds {

// Turns the text of command-line options into the fields of one Request, then judges that request
// as a whole. The Apply functions take one value at a time and the Check functions compare fields
// afterwards, so a check must run once the values are in. Both report through the returned string:
// empty means accepted, anything else is a translated message that ends the matter. The checks
// also read the set of long names given, which tells an option the user typed from a field that
// merely holds its default.
static std::string Quoted(std::string_view v) { return "'" + std::string(v) + "'"; }

// Matches the exact lower-case words, so CSV is refused where csv is taken. A later call replaces
// the format, which lets a typed value override a default applied earlier.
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

// Writes the same field as ApplyOutput, so afterwards r.output alone can't tell which option named
// the file; CheckHistory looks in the given names for that reason.
std::string ApplyChart(Request& r, std::string_view v) {
    if (v.empty()) return L10n::tr("--png: the file name is empty");
    r.output = v;
    r.warnings.push_back(
        L10n::tr("--png FILE is now -o FILE (--output FILE), as png takes it; "
                 "--png will go in a later version"));
    return {};
}

// Compares without regard to ASCII case, but lowers only the first text: the second must already
// be in lower case, or equal words would not match.
static bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The cast matters for bytes above 0x7F: where char is signed they would reach tolower as
    // negative numbers, which it does not allow.
    for (std::size_t k = 0; k < a.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(a[k])) != b[k]) return false;
    return true;
}

// Reduces several spellings to one flag: SJIS, Shift_JIS and CP932 all set it, UTF-8 and utf8
// clear it. Clearing it explicitly lets a later --encoding undo an earlier one.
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

// A whole number from low to high, or nothing.
static std::optional<int> Number(std::string_view v, int low, int high) {
    int n = 0;
    // from_chars ignores the locale and takes neither leading spaces nor a plus sign, so those are
    // refused too.
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    // The end must be the end of the text, else 12a would pass as 12. A number too big for int is
    // caught by ec, before the range is looked at.
    if (v.empty() || ec != std::errc() || end != v.data() + v.size() || n < low || n > high)
        return std::nullopt;
    return n;
}

// Zero is a valid index, the first one, hence the range from 0.
std::string ApplyRace(Request& r, std::string_view v) {
    const std::optional<int> n = Number(v, 0, 1 << 30);
    if (!n)
        return Arg(L10n::tr("--race: %1 is no index: give a number from 0, as list shows it"),
                   {Quoted(v)});
    r.race = *n;
    return {};
}

// A course by its code, or by its name in UTF-8 or in the Shift_JIS of the
// records.
std::string ApplyCourse(Request& r, std::string_view v) {
    // The code is tried first. A number out of range is not refused here but falls through to the
    // names, matches none and gets the message below.
    if (const std::optional<int> code = Number(v, 0, odds::kCourseCount - 1)) {
        r.select.course = *code;
        return {};
    }
    std::string names;
    for (int k = 0; k < odds::kCourseCount; ++k) {
        // The table holds CP932 bytes, so each name is compared both converted and as it stands; a
        // console may pass either form.
        const std::string utf8 = winplat::Cp932ToUtf8(odds::CourseTable[k]);
        if (v == utf8 || v == odds::CourseTable[k]) {
            r.select.course = k;
            return {};
        }
        // Collects the names passed over, so that after a loop without a match the message can
        // list every course.
        names += (k ? ", " : "") + utf8;
    }
    // A value that is not UTF-8 is read as CP932 and converted, so that the message stays UTF-8
    // throughout.
    return Arg(L10n::tr("--course: %1 is not a course: give its name (%2) or its code, 0 to 9"),
               {Quoted(winplat::IsUtf8(v) ? std::string(v) : winplat::Cp932ToUtf8(v)), names});
}

// YYYY-MM-DD, or YYYYMMDD as the records hold it.
std::string ApplyDate(Request& r, std::string_view v) {
    // Only the two dashes are checked here; the other characters are left to Number. 2026-11-22
    // becomes 20261122.
    std::string digits(v);
    if (digits.size() == 10 && digits[4] == '-' && digits[7] == '-')
        digits = digits.substr(0, 4) + digits.substr(5, 2) + digits.substr(8, 2);
    // The length is tested first because Number would also accept shorter numbers, such as 1122,
    // and the divisions below would split those wrongly.
    const std::optional<int> n = digits.size() == 8 ? Number(digits, 0, 99991231) : std::nullopt;
    // For 20261122, dividing by 100 gives 202611, whose last two digits are month 11; the
    // remainder by 100 is day 22. Without a number both become 0, which is out of range as well.
    const int month = n ? *n / 100 % 100 : 0, day = n ? *n % 100 : 0;
    if (!n || month < 1 || month > 12 || day < 1 || day > 31)
        return Arg(L10n::tr("--date: %1 is not a date: give it as 2026-11-22"), {Quoted(v)});
    r.select.date = CalendarDate{*n / 10000, month, day};
    return {};
}

namespace {

// A race number, a meeting or a day of the meeting: 1 to 99.
std::string ApplyCount99(std::string_view v, std::optional<int>& into, const std::string& wrong) {
    // The target is written only after the range check, so a refused value leaves it as it was.
    const std::optional<int> n = Number(v, 1, 99);
    if (!n) return Arg(wrong, {Quoted(v)});
    into = *n;
    return {};
}

}  // namespace

// Like ApplyMeeting and ApplyDay, passes its own field and wording to ApplyCount99, so the three
// share one range and differ only in where the number goes.
std::string ApplyNumber(Request& r, std::string_view v) {
    return ApplyCount99(
        v, r.select.number,
        L10n::tr("--number: %1 is no race number: give one from 1, as 11 for the 11th race"));
}

std::string ApplyMeeting(Request& r, std::string_view v) {
    return ApplyCount99(v, r.select.meeting,
                        L10n::tr("--meeting: %1 is no meeting: give its number, as 5 for 5回"));
}

std::string ApplyDay(Request& r, std::string_view v) {
    return ApplyCount99(
        v, r.select.day,
        L10n::tr("--day: %1 is no day of the meeting: give its number, as 3 for 3日"));
}

// --race and the race's key choose in two ways: one of them.
static std::string CheckChoice(const Request& r, const std::set<std::string>& given) {
    // The index and the key each pick a race by themselves; with both given they could name
    // different races.
    if (r.race && !r.select.empty())
        return L10n::tr(
            "--race and --course, --date, --number, --meeting or --day: give the "
            "index or the race's key, not both");
    // Looks for the typed name, since --all is compared with the choosing fields whichever order
    // the options came in.
    if (given.count("all") && (r.race || !r.select.empty()))
        return L10n::tr("--all: every race; give it or a race to choose, not both");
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
        // No table stands for all of them, so callers that need a single one must test for the
        // empty value.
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
    // KindOf has to run first, as the later tests read the table it has just stored. all leaves it
    // empty and is refused, as is win. The table may already be changed when the message is
    // returned, so the request must not be used then.
    if (!KindOf(v, r.table) || !r.table || *r.table == odds::OddsTable::Win)
        return Arg(L10n::tr("--kind: %1 is not a triangle: use bracket_quinella or quinella"),
                   {Quoted(v)});
    return {};
}

std::string ApplyCompareKind(Request& r, std::string_view v) {
    // Here an empty table is welcome, since all is a valid view; only win is refused among the
    // known words.
    if (!KindOf(v, r.table) || (r.table && *r.table == odds::OddsTable::Win))
        return Arg(L10n::tr("--kind: %1 is not a view: use bracket_quinella, quinella or all"),
                   {Quoted(v)});
    return {};
}

namespace {

std::optional<double> Decimal(std::string_view v) {
    double d = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), d);
    // from_chars also reads inf and nan as numbers, so isfinite is needed: nan would slip through
    // callers' tests such as *d <= 1, which are false for it.
    if (v.empty() || ec != std::errc() || end != v.data() + v.size() || !std::isfinite(d))
        return std::nullopt;
    return d;
}

}  // namespace

// Three percentages, win first: 80,77.5,77.5.
std::string ApplyPayoutRates(Request& r, std::string_view v) {
    double rates[3];
    std::string_view rest = v;
    for (int k = 0; k < 3; ++k) {
        const std::size_t comma = rest.find(',');
        // True when the comma is wrong for the place: missing after the first or second number, or
        // present after the third. So 80,77.5 fails at the second and 1,2,3,4 at the third. The -1
        // sends each failure to the one message below.
        if ((k < 2) == (comma == std::string_view::npos))
            rates[k] = -1;
        else if (const auto d = Decimal(rest.substr(0, comma)))
            rates[k] = *d;
        else
            rates[k] = -1;
        if (rates[k] <= 0 || rates[k] > 100)
            return Arg(L10n::tr("--payout-rates: %1 is not three percentages above 0 and up to "
                                "100, win first: 80,77.5,77.5"),
                       {Quoted(v)});
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    // Stored as fractions: 80,77.5,77.5 becomes 0.8, 0.775 and 0.775.
    r.rates = PayoutRates{rates[0] / 100, rates[1] / 100, rates[2] / 100};
    return {};
}

std::string ApplyWait(Request& r, std::string_view v) {
    const auto s = Decimal(v);
    // Zero is allowed, and the upper bound of ten million seconds is itself accepted.
    if (!s || !(*s >= 0) || *s > 1e7)
        return Arg(L10n::tr("--wait: %1 is not a number of seconds"), {Quoted(v)});
    r.waitSeconds = *s;
    return {};
}

std::string ApplyPairAnomaly(Request& r, std::string_view v) {
    const auto d = Decimal(v);
    if (!d || *d <= 1)
        return Arg(L10n::tr("--pair-anomaly: %1 is not a ratio above 1"), {Quoted(v)});
    r.pairAnomaly = *d;
    // Giving the ratio also turns on moreRules, so the user needs no second switch for it.
    r.moreRules = true;
    return {};
}

// A percentage, with or without its sign: 20 and 20% alike. A fraction
// without the sign is taken as written, with a word that it is less than
// one percent, since 0.2 is more often meant for 20 %.
std::string ApplyThreshold(Request& r, std::string_view v) {
    std::string_view digits = v;
    // The sign is remembered as well as removed: 0.2% is taken as meant, while a bare 0.2 gets the
    // warning below.
    const bool sign = digits.ends_with('%');
    if (sign) digits.remove_suffix(1);
    double t = -1;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), t);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() ||
        !std::isfinite(t) || t < 0 || t > 100)
        return Arg(L10n::tr("--threshold: %1 is not a percentage from 0 to 100"), {Quoted(v)});
    r.threshold = t;
    if (!sign && t > 0 && t < 1) {
        char whole[32];
        // Ten significant digits hide the rounding of the product: 0.07 times 100 is
        // 7.000000000000001 in binary, yet prints as 7.
        std::snprintf(whole, sizeof whole, "%.10g", t * 100);
        r.warnings.push_back(Arg(L10n::tr("--threshold %1 is %1 %, less than one percent; for %2 "
                                          "% give --threshold %2"),
                                 {std::string(v), whole}));
    }
    return {};
}

// HH:MM, or H:MM.
std::string ApplySince(Request& r, std::string_view v) {
    const std::size_t colon = v.find(':');
    const std::optional<int> h =
        colon == 1 || colon == 2 ? Number(v.substr(0, colon), 0, 23) : std::nullopt;
    // The length test asks for exactly two characters after the colon, so 9:30 passes and 9:5 does
    // not. Without an hour this stays empty too, and one test of m covers both parts.
    const std::optional<int> m =
        h && v.size() == colon + 3 ? Number(v.substr(colon + 1), 0, 59) : std::nullopt;
    if (!m) return Arg(L10n::tr("--since: %1 is not a time: give it as 09:30"), {Quoted(v)});
    // Kept as minutes from midnight: 09:30 is 9 * 60 + 30 = 570.
    r.since = *h * 60 + *m;
    return {};
}

// Gives way to a choice already made, while ApplyFalls overwrites; so the two together mean falls,
// in either order.
std::string ApplyChanged(Request& r, std::string_view) {
    if (r.only == Request::Only::All) r.only = Request::Only::Changed;
    return {};
}

std::string ApplyFalls(Request& r, std::string_view) {
    r.only = Request::Only::Falls;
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
            // The place in KMGT gives the power: M is at index 1, so the shift is 20, and 512M
            // becomes 512 * 1048576 = 536870912. A unit alone leaves no digits and is refused
            // below.
            shift = 10 * int(unit + 1);
            digits.remove_suffix(1);
        }
    }
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // The last test keeps the shift from losing high bits: n may be at most the largest 64-bit
    // value shifted right by the same amount.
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

std::string CheckEncoding(const Request& r, const std::set<std::string>& given) {
    // Asks for the typed name, not the flag: --encoding utf-8 leaves cp932 false, just as if it
    // had not been given, yet is refused with json all the same.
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

// Reports one fault at a time, wrong options before missing files.
std::string CheckList(Request& r, const std::set<std::string>& given) {
    const std::string e = CheckEncoding(r, given);
    return e.empty() ? NeedsFiles(r) : e;
}

std::string CheckTables(Request& r, const std::set<std::string>& given) {
    std::string e = CheckEncoding(r, given);
    if (e.empty()) e = CheckChoice(r, given);
    // Files are required only when no database is named, since the races can come from either.
    return !e.empty() ? e : r.db.empty() ? NeedsFiles(r) : std::string();
}

std::string CheckCompare(Request& r, const std::set<std::string>& given) {
    // Tested before the shared checks, because a picture needs one chosen race, while a comparison
    // without -o may cover many.
    if (!r.output.empty() && !r.race && r.select.empty())
        return L10n::tr(
            "-o: one race is drawn: choose one by --race N or --course, --date and "
            "--number");
    return CheckTables(r, given);
}

std::string CheckDiff(Request& r, const std::set<std::string>& given) {
    const std::string e = CheckEncoding(r, given);
    if (!e.empty()) return e;
    if (r.since && r.latest) return L10n::tr("--since and --latest: give one of them");
    // Exactly two, as the order of the operands tells OLD from NEW.
    if (r.files.size() != 2)
        return Arg(L10n::tr("diff compares two files, OLD and NEW; %1 given"),
                   {std::to_string(r.files.size())});
    return {};
}

std::string CheckHistory(Request& r, const std::set<std::string>& given) {
    std::string e = CheckEncoding(r, given);
    if (e.empty()) e = CheckChoice(r, given);
    // Both options write r.output, so the second would silently replace the first; only the given
    // names show that both were typed.
    if (e.empty() && given.count("png") && given.count("output"))
        e = L10n::tr("--png and -o: both name the picture; give -o alone");
    if (e.empty() && r.since && r.latest) e = L10n::tr("--since and --latest: give one of them");
    return !e.empty() ? e : r.db.empty() ? NeedsFiles(r) : std::string();
}

// Unlike CheckTables, wants the database and the files together: one is the target, the others the
// source.
std::string CheckStore(Request& r, const std::set<std::string>& given) {
    if (!given.count("db")) return L10n::tr("store needs --db DB, the database to store into");
    return NeedsFiles(r);
}

std::string ApplyDb(Request& r, std::string_view v) {
    if (v.empty()) return L10n::tr("--db: the name of the database is empty");
    r.db = v;
    return {};
}

// Requires the output to be named, with no fallback to standard output unless the user gives a
// dash; then the race choice and the files are checked in that order.
std::string CheckPng(Request& r, const std::set<std::string>& given) {
    if (!given.count("output"))
        return L10n::tr("png needs -o OUT.png (or -o - for standard output)");
    const std::string e = CheckChoice(r, given);
    return e.empty() ? NeedsFiles(r) : e;
}

}  // namespace qodds
