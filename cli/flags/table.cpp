// The option table: every option of every command, in the order of each
// command's --help.
#include "cli/flags/table.h"

#include "cli/flags/report_flags.h"
#include "cli/flags/serve_flags.h"
#include "cli/flags/values.h"
#include "cli/flags/watch_flags.h"
#include "cli/l10n/l10n.h"

namespace qodds {
namespace {

// Every command's bit, for --help and --version, and less results and report for --max-decoded. A
// new command has to be added here: FindOption skips entries without the command's bit, so its
// --help would otherwise be refused as not an option of it.
constexpr unsigned kAll = Bit(Command::List) | Bit(Command::Show) | Bit(Command::Rank) |
                          Bit(Command::Diff) | Bit(Command::Png) | Bit(Command::History) |
                          Bit(Command::Store) | Bit(Command::Watch) | Bit(Command::Movers) |
                          Bit(Command::Compare) | Bit(Command::Results) | Bit(Command::Report) |
                          Bit(Command::Serve);
// Report is left out on purpose of this group, as its own --format entry offers no jsonl. With its
// bit here too, FindOption would stop at the entry for these commands, which comes first in the
// table, and report's own would not be reached.
constexpr unsigned kWithFormat = Bit(Command::List) | Bit(Command::Show) | Bit(Command::Rank) |
                                 Bit(Command::Diff) | Bit(Command::History) | Bit(Command::Compare);
// A part of kWithFormat: list and compare choose a format but take no --color, so the parser does
// not apply that option's default, auto, for them either.
constexpr unsigned kWithColour =
    Bit(Command::Show) | Bit(Command::Rank) | Bit(Command::Diff) | Bit(Command::History);
// The commands that can pick races out of their FILEs, by the entries from --race to --day.
// Keeping one mask for them means a command gains or loses these filters together.
constexpr unsigned kChoosing = Bit(Command::Show) | Bit(Command::Rank) | Bit(Command::Png) |
                               Bit(Command::History) | Bit(Command::Compare);
// The alert rules' commands, which take them with the same texts.
constexpr unsigned kAlerting = Bit(Command::Diff) | Bit(Command::History) | Bit(Command::Watch) |
                               Bit(Command::Movers) | Bit(Command::Report) | Bit(Command::Serve);
// The commands that --as-dropped can hold to the 36 races of one drop on the viewer; without it
// they are not held to that number.
constexpr unsigned kUncapped =
    Bit(Command::List) | Bit(Command::Show) | Bit(Command::Rank) | Bit(Command::Diff);

// An option that takes no value.
OptionSpec Switch(const char* name, const char* help, unsigned commands,
                  std::string (*apply)(Request& r, std::string_view value), char shortName = 0) {
    // A switch has no value name, choices, bare value or default, so the parser calls apply only
    // when the switch is typed, and with an empty string. apply may be null, as for help and
    // version, which the parser knows by name. A shortName of 0 means there is no short form.
    return {name, shortName, Value::None, nullptr, help, commands,
            {},   false,     nullptr,     nullptr, apply};
}

// The options that several commands take with the same text, but at places
// of their own in each command's --help (which lists a command's options in
// the table's order): one entry, placed once for each group of commands.
OptionSpec EncodingOption(unsigned commands) {
    // The text names a default but the entry holds none, so the request keeps its own initial
    // encoding until the option is typed. The choices are not enforced by the parser, which reads
    // them only for options with an optional value; refusing another word is left to
    // ApplyEncoding.
    return {"encoding",
            0,
            Value::Required,
            "ENCODING",
            QT_TRANSLATE_NOOP("L10n", "CSV in utf-8 (the default) or cp932 (Shift_JIS)"),
            commands,
            {"utf-8", "cp932"},
            false,
            nullptr,
            nullptr,
            ApplyEncoding};
}

OptionSpec ExcelOption(unsigned commands) {
    // SetSwitch takes the member as a template argument, so each switch gets a plain function of
    // its own that fits the apply pointer, with nothing to capture.
    return Switch(
        "excel",
        QT_TRANSLATE_NOOP("L10n",
                          "CSV for spreadsheets: UTF-8 with a byte-order mark, which Excel "
                          "reads as UTF-8, and CR LF"),
        commands, SetSwitch<&Request::excel>);
}

OptionSpec CompactOption(unsigned commands) {
    // Placed twice, for kWithFormat and for report, whose FormatChecks refuses it unless the
    // format is json.
    return Switch("compact", QT_TRANSLATE_NOOP("L10n", "JSON on one line"), commands,
                  SetSwitch<&Request::compact>);
}

// --kind of the commands that show every table by default.
OptionSpec AllTablesKindOption(unsigned commands) {
    // Used for show, diff, history and report; rank, compare and png have --kind entries of their
    // own, with other defaults or choices. The groups must not overlap: a command found in two
    // would get the first entry from FindOption, while the parser would apply the defaults of
    // both, the later one winning.
    return {"kind",
            'k',
            Value::Required,
            "KIND",
            QT_TRANSLATE_NOOP("L10n",
                              "the tables: win (単勝), bracket_quinella (枠連), quinella (馬連) or "
                              "all (the default)"),
            commands,
            {"win", "bracket_quinella", "quinella", "all", "単勝", "枠連", "馬連"},
            false,
            nullptr,
            "all",
            ApplyKind};
}

// --threshold of the commands that alert rather than mark.
OptionSpec AlertThresholdOption(unsigned commands) {
    // Differs from the --threshold entry of diff, history and serve in its help text alone. The
    // default stands in both entries, as the value 20 and again in the words, so a change to it
    // has to be made in all four places.
    return {"threshold",
            0,
            Value::Required,
            "PCT",
            QT_TRANSLATE_NOOP("L10n",
                              "alert when the odds fell by PCT percent or more, 0 to 100 (default "
                              "20)"),
            commands,
            {},
            false,
            nullptr,
            "20",
            ApplyThreshold};
}

// -o, the PNG file a command draws to, in words of each command's own.
OptionSpec OutputOption(const char* help, unsigned commands) {
    // help comes in as a pointer, so the caller wraps the literal in QT_TRANSLATE_NOOP, which has
    // to see the text itself. There is no default: ApplyOutput runs only when a FILE was named.
    // The entries for png, compare and history carry one command's bit each, so each command finds
    // its own wording.
    return {"output", 'o',  Value::Required, "FILE",  help,       commands,
            {},       true, nullptr,         nullptr, ApplyOutput};
}

// The order counts three times: --help lists a command's options by it, the parser applies
// defaults by it, and FindOption stops at the first match. One name may therefore stand in several
// entries, as kind does, provided their command bits do not overlap. Fields go by position, and
// the two strings before apply are the bare value and the default, in that order: --color has
// always, then auto. Swapping them would still compile. The vector is filled at start-up, so
// initialisers of globals in other files must not rely on it.
const std::vector<OptionSpec> kOptions = {
    {"format",
     'f',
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
    EncodingOption(kWithFormat),
    ExcelOption(kWithFormat),
    CompactOption(kWithFormat),
    Switch("as-dropped",
           QT_TRANSLATE_NOOP("L10n",
                             "only what one drop on the viewer loads: 36 races, in its list order"),
           kUncapped, SetSwitch<&Request::asDropped>),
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
     'r',
     Value::Required,
     "N",
     QT_TRANSLATE_NOOP("L10n", "only the race of index N, as list shows it for the same FILEs"),
     kChoosing,
     {},
     false,
     nullptr,
     nullptr,
     ApplyRace},
    {"course",
     0,
     Value::Required,
     "COURSE",
     QT_TRANSLATE_NOOP("L10n",
                       "only the races of the course: its name (東京, in UTF-8 or Shift_JIS) or "
                       "its code, 0 to 9"),
     kChoosing,
     {"札幌", "函館", "福島", "新潟", "東京", "中山", "中京", "京都", "阪神", "小倉"},
     false,
     nullptr,
     nullptr,
     ApplyCourse},
    {"date",
     0,
     Value::Required,
     "DATE",
     QT_TRANSLATE_NOOP("L10n", "only the races of the date, as 2026-11-22"),
     kChoosing,
     {},
     false,
     nullptr,
     nullptr,
     ApplyDate},
    {"number",
     0,
     Value::Required,
     "R",
     QT_TRANSLATE_NOOP("L10n", "only the races of race number R, as 11 for the 11th race"),
     kChoosing,
     {},
     false,
     nullptr,
     nullptr,
     ApplyNumber},
    {"meeting",
     0,
     Value::Required,
     "M",
     QT_TRANSLATE_NOOP("L10n", "only the races of meeting M (5 for 5回)"),
     kChoosing,
     {},
     false,
     nullptr,
     nullptr,
     ApplyMeeting},
    {"day",
     0,
     Value::Required,
     "D",
     QT_TRANSLATE_NOOP("L10n", "only the races of day D of the meeting (3 for 3日)"),
     kChoosing,
     {},
     false,
     nullptr,
     nullptr,
     ApplyDay},
    Switch("all", QT_TRANSLATE_NOOP("L10n", "every race (the default)"), Bit(Command::Show),
           SetSwitch<&Request::all>),
    AllTablesKindOption(Bit(Command::Show) | Bit(Command::Diff) | Bit(Command::History)),
    {"kind",
     'k',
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
     'k',
     Value::Required,
     "KIND",
     QT_TRANSLATE_NOOP("L10n",
                       "the view: bracket_quinella (枠連 against the 馬連 pairs it covers), "
                       "quinella (馬連 against the win market) or all (the default)"),
     Bit(Command::Compare),
     {"bracket_quinella", "quinella", "all", "枠連", "馬連"},
     false,
     nullptr,
     "all",
     ApplyCompareKind},
    {"kind",
     'k',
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
    {"payout-rates",
     0,
     Value::Required,
     "W,B,Q",
     QT_TRANSLATE_NOOP("L10n",
                       "the share of each pool paid back, in percent: win, bracket quinella, "
                       "quinella (default 80,77.5,77.5)"),
     Bit(Command::Rank) | Bit(Command::Show) | Bit(Command::History),
     {},
     false,
     nullptr,
     nullptr,
     ApplyPayoutRates},
    {"pair-anomaly",
     0,
     Value::Required,
     "RATIO",
     QT_TRANSLATE_NOOP("L10n",
                       "a quinella pair backed RATIO times or more beyond what the win market "
                       "implies (Harville): compare marks it, and one below 1/RATIO of it "
                       "(default 1.5); diff, history, watch and movers alert as a pair crosses it"),
     Bit(Command::Compare) | Bit(Command::Watch) | Bit(Command::Movers) | Bit(Command::Diff) |
         Bit(Command::History),
     {},
     false,
     nullptr,
     nullptr,
     ApplyPairAnomaly},
    {"threshold",
     0,
     Value::Required,
     "PCT",
     QT_TRANSLATE_NOOP("L10n",
                       "mark the odds that fell by PCT percent or more, 0 to 100, as 20 or 20% "
                       "(default 20)"),
     Bit(Command::Diff) | Bit(Command::History) | Bit(Command::Serve),
     {},
     false,
     nullptr,
     "20",
     ApplyThreshold},
    {"since",
     0,
     Value::Required,
     "HH:MM",
     QT_TRANSLATE_NOOP("L10n",
                       "only the moves into snapshots announced at HH:MM or later (diff: the "
                       "races whose NEW was); --alert looks at these alone"),
     Bit(Command::Diff) | Bit(Command::History),
     {},
     false,
     nullptr,
     nullptr,
     ApplySince},
    Switch(
        "latest",
        QT_TRANSLATE_NOOP("L10n",
                          "only the moves into each race's newest snapshot; --alert looks at these "
                          "alone, as a loop that runs after each new snapshot wants"),
        Bit(Command::History), SetSwitch<&Request::latest>),
    Switch("changed",
           QT_TRANSLATE_NOOP("L10n", "only the horses and pairs whose odds or state changed"),
           Bit(Command::Diff), ApplyChanged),
    Switch(
        "falls",
        QT_TRANSLATE_NOOP("L10n", "only the horses and pairs that fell by the threshold or more"),
        Bit(Command::Diff), ApplyFalls),
    Switch("all-rows",
           QT_TRANSLATE_NOOP(
               "L10n",
               "text: the rows without odds too (no such runner or pair, void ***), which "
               "the text leaves out; the data formats always hold them"),
           Bit(Command::Rank) | Bit(Command::History), SetSwitch<&Request::allRows>),
    Switch("alert",
           QT_TRANSLATE_NOOP("L10n",
                             "exit with 3 when an alert was found: a sharp fall, or a move another "
                             "alert rule asks for"),
           Bit(Command::Diff) | Bit(Command::History), SetSwitch<&Request::alert>),
    {"png",
     0,
     Value::Required,
     "FILE",
     QT_TRANSLATE_NOOP("L10n", "the old spelling of -o FILE, which will go"),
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
     Bit(Command::Store) | Bit(Command::History) | Bit(Command::Serve),
     {},
     true,
     nullptr,
     nullptr,
     ApplyDb},
    OutputOption(QT_TRANSLATE_NOOP("L10n", "the PNG file to write; - writes standard output"),
                 Bit(Command::Png)),
    OutputOption(QT_TRANSLATE_NOOP("L10n",
                                   "draw one race's brackets against their quinella pairs to the "
                                   "PNG file FILE instead (- writes standard output)"),
                 Bit(Command::Compare)),
    OutputOption(QT_TRANSLATE_NOOP("L10n",
                                   "draw one race to the PNG file FILE instead (- writes standard "
                                   "output): its win odds over time, or with --kind "
                                   "bracket_quinella or quinella each pair's change"),
                 Bit(Command::History)),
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
     ApplyWait},
    {"max-decoded",
     0,
     Value::Required,
     "SIZE",
     QT_TRANSLATE_NOOP("L10n",
                       "the most one archive may decode, in bytes or with K, M, G or T (default "
                       "256M)"),
     kAll & ~(Bit(Command::Results) | Bit(Command::Report)),
     {},
     false,
     nullptr,
     nullptr,
     ApplyMaxDecoded},
// In this order, which the --help of report follows: its first entries,
#include "cli/flags/report_options.h"
// the alert rules it shares with watch's and movers' entries,
#include "cli/flags/watch_options.h"
// and its output.
#include "cli/flags/report_output_options.h"
// serve's own.
#include "cli/flags/serve_options.h"
    Switch("help", QT_TRANSLATE_NOOP("L10n", "show this help"), kAll, nullptr, 'h'),
    Switch("version", QT_TRANSLATE_NOOP("L10n", "show the version"), kAll, nullptr),
};

}  // namespace

// Gives the whole table, for all commands; a caller that wants one command's options has to test
// the bits itself, as the parser does for defaults and suggestions.
const std::vector<OptionSpec>& Options() { return kOptions; }

// Finds the entry that name has for this command, name being without its dashes. For k, short,
// with compare, the entries of show and of rank are passed over by their bits and compare's own is
// returned. The pointer leads into the constant table and stays good while the program runs.
const OptionSpec* FindOption(std::string_view name, bool isShort, Command command) {
    for (const OptionSpec& o : kOptions) {
        if (!(o.commands & Bit(command))) continue;
        // Entries without a short form hold 0 there and are ruled out before the letters are
        // compared. A long name has to match in full: --form does not find format.
        if (isShort ? (o.shortName && name.size() == 1 && name[0] == o.shortName) : name == o.name)
            return &o;
    }
    // Null covers both a name no command has and one that belongs to other commands; the parser
    // searches Options() again to tell which message to give.
    return nullptr;
}

}  // namespace qodds
