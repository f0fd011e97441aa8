// What one call of the tool asks for, as the parser (flags/) made it of the
// command line: the command, its inputs and how its output is laid out. The
// printers, the store and the drawing read it; only the parser writes it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/model/market.h"
#include "cli/model/selection.h"
#include "odds/table.h"

namespace qodds {

enum class Command {
    List,
    Show,
    Rank,
    Diff,
    Png,
    History,
    Store,
    Watch,
    Movers,
    Compare,
    Results,
    Report,
    Serve
};
enum class Format { Text, Csv, Json, Jsonl };
enum class When { Auto, Always, Never };

struct Request {
    Command command = Command::List;
    Format format = Format::Text;
    bool cp932 = false;
    bool excel = false;      // CSV: UTF-8 with a byte-order mark
    bool compact = false;    // JSON on one line
    bool asDropped = false;  // the viewer's one drop: 36 races in its list order
    bool alert = false;      // history: exit 3 on a sharp fall
    When colourWhen = When::Auto;
    bool colour = false;      // decided from colourWhen and the environment
    std::optional<int> race;  // store index; history: the race of its output
    RaceSelection select;     // --course, --date, --number, --meeting, --day
    bool all = false;
    std::optional<odds::OddsTable> table;  // --kind: one table, or none for all three
    double threshold = 20.0;
    PayoutRates rates;  // --payout-rates: each pool's share paid back
    // compare: a pair backed this many times beyond the win market (1.5
    // unless given); diff, history, watch: the pair-anomaly alert rule.
    std::optional<double> pairAnomaly;
    std::optional<int> since;  // history, diff: moves into snapshots announced at or after, minutes
    bool latest = false;       // history, diff: only the moves into the newest snapshot
    bool allRows = false;      // text: the rows without odds too
    enum class Only { All, Changed, Falls } only = Only::All;  // diff's text and data
    // Said on standard error before the command runs: a spelling that will
    // go, a value that may not mean what it seems.
    std::vector<std::string> warnings;
    std::uint64_t maxDecoded = 0;    // bytes one archive may decode; 0 the default
    std::string output;              // png, history --png: file-system bytes, "-" standard output
    std::vector<std::string> files;  // file-system bytes, "-" standard input
    std::string db;                  // store, history --db: an SQLite file or a postgresql:// URL
    int width = 100;                 // columns the text may take
    // The alert rules beside --threshold (cli/model/alerts.h).
    std::optional<double> sharePoints;  // --share-points
    std::optional<double> perMinute;    // --per-minute, percent a minute
    std::optional<int> rankJump;        // --rank-jump
    int skipFavourites = 0;             // --skip-favourites
    std::optional<double> maxOdds;      // --max-odds
    bool moreRules = false;             // one of these or --pair-anomaly was given
    // --at, --until: a time of the clock in minutes after midnight, and with
    // --at a day where one was given.
    std::optional<int> at, until;
    std::optional<int> atDate;  // YYYYMMDD
    // report: the race dates from and to, both included; none for open.
    std::optional<CalendarDate> from, to;
    // watch: what to follow and what to do with an alert.
    bool alertExisting = false;
    bool once = false;              // catch up, then stop
    std::vector<std::string> exec;  // the command's words; empty for none
    int execSeconds = 10;
    bool notify = false;  // a desktop notification per alert
    // store: the longest wait for another program writing to the database
    std::optional<double> waitSeconds;
    // serve: the folders followed in the same process, the address
    // (HOST:PORT; empty for 127.0.0.1 and a free port), and the token that
    // guards every request when given.
    std::vector<std::string> watchDirs;
    std::string listen;
    std::string token;
};

}  // namespace qodds
