/*
 * Holds what the commands results and report bring to the option table: the parsing of report's
 * two dates, the checks of each command's finished request, and the entries that describe the
 * commands. The apply functions run while the parser walks the arguments and the checks once after
 * it; both answer with an empty string for success or a translated message, which the parser turns
 * into a usage error.
 */
#include "cli/flags/report_flags.h"

#include "cli/flags/table.h"
#include "cli/l10n/l10n.h"

namespace qodds {
namespace {

// Reads an unsigned number of ASCII digits; a sign, a space or an empty text is refused. There is
// no test for overflow: ApplyDay passes four digits at most, so out stays within 9999. After a
// failure out may hold the digits read so far.
bool Digits(std::string_view v, int& out) {
    out = 0;
    for (char c : v) {
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    return !v.empty();
}

// The length is tested first, because the look at v[4] and v[7] and the three cuts rely on ten
// characters. 2026-11-22 gives 2026, 11 and 22; 2026-1-05 has nine characters and is refused. On
// an error out keeps what it had.
std::string ApplyDay(const char* name, std::string_view v, std::optional<CalendarDate>& out) {
    int y = 0, m = 0, d = 0;
    if (v.size() != 10 || v[4] != '-' || v[7] != '-' || !Digits(v.substr(0, 4), y) ||
        !Digits(v.substr(5, 2), m) || !Digits(v.substr(8, 2), d) || m < 1 || m > 12 || d < 1 ||
        d > 31)
        return Arg(L10n::tr("%1: %2 is not a date: give it as 2026-11-22"),
                   {name, "'" + std::string(v) + "'"});
    out = CalendarDate{y, m, d};
    return {};
}

// ApplyFormat also serves commands that do write jsonl, so report has to turn it down here.
std::string FormatChecks(const Request& r, const std::set<std::string>& given) {
    if (r.format == Format::Jsonl) return L10n::tr("--format: report writes text, csv or json");
    // Asked of given, not of the request, so that --encoding utf-8 is refused with text or json
    // although it names the default.
    if (given.count("encoding") && r.format != Format::Csv)
        return L10n::tr("--encoding: applies to --format csv only");
    if (r.excel && r.format != Format::Csv)
        return L10n::tr("--excel: applies to --format csv only");
    if (r.compact && r.format != Format::Json)
        return L10n::tr("--compact: applies to --format json only");
    return {};
}

}  // namespace

std::string ApplyFrom(Request& r, std::string_view v) { return ApplyDay("--from", v, r.from); }
std::string ApplyTo(Request& r, std::string_view v) { return ApplyDay("--to", v, r.to); }

// given holds long option names and only those typed, defaults left out.
std::string CheckResults(Request& r, const std::set<std::string>& given) {
    if (!given.count("db"))
        return L10n::tr("results needs --db DB, the database of the races' snapshots");
    if (r.files.empty()) return L10n::tr("no FILE given");
    return {};
}

std::string CheckReport(Request& r, const std::set<std::string>& given) {
    if (!given.count("db"))
        return L10n::tr("report needs --db DB, the database of the snapshots and results");
    if (!r.files.empty()) return L10n::tr("report reads the database alone: no FILE is taken");
    // Compared only when both ends are given; one alone leaves the range open, and the same day
    // for both is accepted.
    if (r.from && r.to && *r.to < *r.from) return L10n::tr("--to: comes before --from");
    return FormatChecks(r, given);
}

CommandSpec ResultsCommand() {
    // The fields go by position. QT_TRANSLATE_NOOP only marks a text for the translators and
    // leaves it in English, so whoever prints it has to translate it. The last field is the check
    // that ParseCommandLine calls.
    return {"results",
            Command::Results,
            "--db DB FILE.csv...",
            QT_TRANSLATE_NOOP("L10n",
                              "The races' results kept beside their snapshots, for report to "
                              "judge the alerts by."),
            QT_TRANSLATE_NOOP("L10n",
                              "FILE.csv holds a row a race: course,date,meeting,day,race,first,"
                              "second,third; a dead heat as 3=7, void in first for a void race; "
                              "- reads standard input. A result stored before is not stored "
                              "again."),
            {"quillora-oddsgen --course 4 --date 20261122 --meeting 5 --day 6 --seed 3 "
             "--snapshots 4 -o 'tokyo-{time}.odds' --results tokyo.csv && quillora-odds store "
             "--db odds.sqlite tokyo-*.odds && quillora-odds results --db odds.sqlite tokyo.csv"},
            CheckResults};
}

// The name is what the user types and what messages show; Command::Report is what the option
// table's bits are matched against.
CommandSpec ReportCommand() {
    return {"report",
            Command::Report,
            "--db DB",
            QT_TRANSLATE_NOOP("L10n",
                              "What each alert rule's horses and pairs, and the favourites, "
                              "won and returned at the final odds."),
            QT_TRANSLATE_NOOP("L10n",
                              "Reads the snapshots and results of the database DB: each race's "
                              "moves are judged by the alert rules as watch judges them, and "
                              "what they flagged by the race's result."),
            {"quillora-odds report --db odds.sqlite --share-points 2 --rank-jump 3",
             "quillora-odds report --db odds.sqlite --from 2026-11-01 --to 2026-11-30 --format "
             "csv"},
            CheckReport};
}

}  // namespace qodds
