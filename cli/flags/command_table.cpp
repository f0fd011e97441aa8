// The command table: each command's name, operands, summary and examples.
#include "cli/flags/report_flags.h"
#include "cli/flags/serve_flags.h"
#include "cli/flags/table.h"
#include "cli/flags/values.h"
#include "cli/flags/watch_flags.h"
#include "cli/l10n/l10n.h"

namespace qodds {
namespace {

// What the FILEs are for the commands that read races as the viewer does.
constexpr const char* kFilesHelp = QT_TRANSLATE_NOOP(
    "L10n",
    "FILE is an odds data file or an archive (zip, lzh, tar, gzip, ...); - reads standard input.");

// The order of the rows is the order in which the general help and both completions list the
// commands. Texts in QT_TRANSLATE_NOOP are only marked here; L10n::tr translates them where they
// are printed, so this table does not depend on the language. A name may have at most eight
// characters, as GeneralHelp pads it, with two blanks before it, to ten columns. WatchCommand()
// and the like run during static initialisation, whose order across source files is not fixed, so
// they must not rely on another file's dynamically initialised objects.
const std::vector<CommandSpec> kCommands = {
    {"list",
     Command::List,
     "FILE...",
     QT_TRANSLATE_NOOP("L10n", "The races in the viewer's list order, with their summaries."),
     kFilesHelp,
     {"quillora-odds list samples/tokyo-20261107.odds samples/kyoto-20261107.odds"},
     CheckList},
    {"show",
     Command::Show,
     "FILE...",
     QT_TRANSLATE_NOOP("L10n", "Each race's summary and every odds cell: text, value and colour."),
     kFilesHelp,
     {"quillora-odds show --race 0 --kind win samples/tokyo-20261107.odds",
      "quillora-odds show --course 東京 --number 11 samples/tokyo-20261107.odds",
      "quillora-odds show --format json samples/kyoto-20261107.odds > kyoto.json"},
     CheckTables},
    {"rank",
     Command::Rank,
     "FILE...",
     QT_TRANSLATE_NOOP("L10n",
                       "Horses or pairs by odds, lowest first, with their share of the pool."),
     kFilesHelp,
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
     {"quillora-odds diff --threshold 15 --falls morning.odds noon.odds"},
     CheckDiff},
    {"png",
     Command::Png,
     "-o OUT.png FILE...",
     QT_TRANSLATE_NOOP("L10n", "The viewer's window after a drop of the files, saved as PNG."),
     kFilesHelp,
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
     {"quillora-odds history -k win --course 中山 --number 11 samples/nakayama-*.odds",
      "quillora-odds history -r 10 -o race11.png samples/nakayama-*.odds",
      "quillora-odds history --latest --kind win -r 10 samples/nakayama-*.odds"},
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
      "--db odds.sqlite --course 中山 --number 11 --kind win"},
     CheckStore},
    WatchCommand(),
    MoversCommand(),
    ResultsCommand(),
    ReportCommand(),
    {"compare",
     Command::Compare,
     "FILE...",
     QT_TRANSLATE_NOOP("L10n",
                       "The pools against each other: each bracket pair against the quinella "
                       "pairs it covers, and each quinella pair against the win market."),
     kFilesHelp,
     {"quillora-odds compare -k bracket_quinella -r 4 samples/tokyo-20261107.odds",
      "quillora-odds compare -k quinella --pair-anomaly 2 -r 4 samples/tokyo-20261107.odds",
      "quillora-odds compare -r 4 -o brackets.png samples/tokyo-20261107.odds"},
     CheckCompare},
    {"serve",
     Command::Serve,
     "--db DB [--watch DIR...]",
     QT_TRANSLATE_NOOP("L10n",
                       "The day's races, odds over time, movers and alerts as a page in the "
                       "browser, live as snapshots are stored."),
     QT_TRANSLATE_NOOP("L10n",
                       "Prints the page's address and serves it until stopped (Ctrl+C). "
                       "--watch DIR stores each snapshot that lands in DIR, as watch does."),
     {},
     CheckServe},
};

}  // namespace

// Hands out the table itself, not a copy. It is const and lives as long as the program, so
// pointers to its rows, such as those FindCommand returns, stay valid once it is built.
const std::vector<CommandSpec>& Commands() { return kCommands; }

// Finds a command by its whole name, case included: "hist" does not find "history". The result is
// null when no row matches, and callers must test it; ParseCommandLine turns it into a usage
// error. The words help, --help, -h, --version and --completion need no row, because
// ParseCommandLine takes them before it looks here.
const CommandSpec* FindCommand(std::string_view name) {
    // The string_view on the left makes == compare characters rather than addresses. The first
    // match wins, so a second row of the same name would not be reached by name.
    for (const CommandSpec& c : kCommands)
        if (name == c.name) return &c;
    return nullptr;
}

}  // namespace qodds
