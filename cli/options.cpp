/*
 * Turns argv into a Parsed, which holds a Request to run, a wish for help or the version, or a
 * usage error with its message. The first argument picks a row of the command table, and the
 * command decides which options the Qt parser is told of, so an option foreign to it already fails
 * in parse(). The values are then checked one after another, and the first bad one ends the work
 * through Usage(). Nothing is printed and the process is not ended here: the caller acts on
 * Parsed::what.
 */
#include "cli/options.h"

#include <QCommandLineParser>
#include <QFile>
#include <QHash>

namespace qodds {
namespace {

// The texts go into the help as they stand, so example brings its own indent and last line end,
// while summary ends without one. The first line of summary also serves alone in the general help.
struct CommandInfo {
    const char* name;
    Command command;
    const char* synopsis;
    const char* summary;
    const char* example;
};

// The rows appear in the general help in this order. A new row is not enough for a new command:
// its options are registered, and their values read, by the conditions on cmd in ParseCommandLine.
const CommandInfo kCommands[] = {
    {"list", Command::List, "list [OPTIONS] FILE...",
     "The races in the viewer's list order: index, label, odds kind, announcement\n"
     "time, entered and scratched horses, data date.",
     "  quillora-odds list samples/tokyo-20261107.odds samples/kyoto-20261107.odds\n"},
    {"show", Command::Show, "show [OPTIONS] FILE...",
     "Each race's summary and every odds cell: text, value and colour class.",
     "  quillora-odds show --race 0 --kind win samples/tokyo-20261107.odds\n"
     "  quillora-odds show --format csv --excel samples/*.odds > odds.csv\n"},
    {"rank", Command::Rank, "rank [OPTIONS] FILE...",
     "Horses or pairs by odds, lowest first (popularity order), with the implied\n"
     "share of the pool; markers follow with what they mean.",
     "  quillora-odds rank --race 0 samples/tokyo-20261107.odds\n"},
    {"diff", Command::Diff, "diff [OPTIONS] OLD NEW",
     "How the odds moved between two files of the same races; a mark where they\n"
     "fell by at least the threshold.",
     "  quillora-odds diff --threshold 15 samples/nakayama-20261114-0830.odds \\\n"
     "      samples/nakayama-20261114-0930.odds\n"},
    {"png", Command::Png, "png [OPTIONS] -o OUT.png FILE...",
     "The viewer's window after the files were dropped on it, saved as PNG.",
     "  quillora-odds png -o race.png --kind quinella samples/kyoto-20261107.odds\n"},
    {"history", Command::History, "history [OPTIONS] [--db DB] FILE...",
     "The odds of each race over many snapshots (オッズ推移): per horse and pair\n"
     "the odds at each snapshot, the change from the one before and from the\n"
     "first; sharp falls (急落) marked, scratchings shown as such.",
     "  quillora-odds history --kind win --race 10 samples/nakayama-*.odds\n"
     "  quillora-odds history --race 10 --png race11.png samples/nakayama-*.odds\n"},
    {"store", Command::Store, "store --db DB FILE...",
     "Keeps every record of the FILEs as a snapshot in a database, an SQLite file\n"
     "made on first use or a PostgreSQL database; snapshots stored before are not\n"
     "stored again. history --db DB reads them back.",
     "  quillora-odds store --db odds.sqlite samples/nakayama-*.odds\n"
     "  quillora-odds store --db odds.sqlite samples/*.odds && \\\n"
     "      quillora-odds history --db odds.sqlite --race 10 --kind win\n"},
};

std::string GeneralHelp() {
    std::string s =
        "Usage: quillora-odds COMMAND [OPTIONS] FILE...\n"
        "Races of odds data files read with the viewer's rules. A FILE may be an\n"
        "archive (zip, lzh, tar, gzip, ...); - reads standard input.\n\n"
        "Commands:\n";
    for (const CommandInfo& c : kCommands) {
        // A summary of one line, such as png's, has no line end: find() then gives npos and
        // substr() keeps the whole text.
        std::string first = c.summary;
        first = first.substr(0, first.find('\n'));
        // Pads the name to eight columns: "list" gets four blanks, "history" one. A name longer
        // than eight would make the unsigned difference wrap to a huge count, so names must stay
        // within eight.
        s += "  " + std::string(c.name) + std::string(8 - std::string(c.name).size(), ' ') + first +
             "\n";
    }
    s += "\nquillora-odds COMMAND --help shows a command's options.\n"
         "Example:\n  quillora-odds show --race 0 samples/tokyo-20261107.odds\n";
    return s;
}

// Starts from a fresh Parsed, so no half-filled request leaves with an error. A null command means
// that none was recognised, and the hint then names the general --help instead of the command's
// own.
Parsed Usage(const std::string& what, const char* command) {
    Parsed p;
    p.what = Parsed::UsageError;
    p.text = "quillora-odds: " + what + "\nTry 'quillora-odds " +
             (command ? std::string(command) + " " : std::string()) + "--help'.\n";
    return p;
}

}  // namespace

// Goes from raw bytes to QStrings, then the command, its options, and last the checks of their
// values. File and database names go back to bytes through bytesOf().
Parsed ParseCommandLine(int argc, char** argv, bool stdoutIsTerminal, const char* noColor) {
    // Arguments that are no UTF-8 (file names in Shift_JIS, say) stand in
    // the parser as a token and come back as their own bytes.
    QHash<QString, std::string> rawArgs;
    QStringList args;
    for (int i = 0; i < argc; ++i) {
        QString s = QString::fromLocal8Bit(argv[i]);
        // Bytes the local encoding can't decode are lost in the QString, so they differ when
        // encoded again; that difference is the test.
        if (s.toLocal8Bit() != QByteArray(argv[i])) {
            // U+FDD0 is a Unicode noncharacter, which ordinary text does not contain, and the
            // argument's index keeps two such names apart. The token doesn't begin with a dash, so
            // the parser takes it as a plain argument or as the value of the option before it.
            const QString token = QStringLiteral(u"\uFDD0%1").arg(i);
            rawArgs.insert(token, argv[i]);
            s = token;
        }
        // The option is declared with a value, so a bare --color would swallow the next argument,
        // perhaps a file name. The rewrite also means that another value needs the equals sign:
        // --color=never.
        if (s == QLatin1String("--color")) s = QStringLiteral("--color=always");
        args << s;
    }
    // Finds only a token that comes back from the parser whole; any other string is encoded as a
    // file name.
    const auto bytesOf = [&](const QString& s) {
        const auto it = rawArgs.find(s);
        return it != rawArgs.end() ? *it : QFile::encodeName(s).toStdString();
    };

    Parsed result;
    // The program's own name is the first element, so a command needs at least two.
    if (args.size() < 2) return Usage("no command given", nullptr);
    const QString first = args.at(1);
    if (first == QLatin1String("--help") || first == QLatin1String("-h") ||
        first == QLatin1String("help")) {
        result.what = Parsed::Help;
        result.text = GeneralHelp();
        return result;
    }
    if (first == QLatin1String("--version")) {
        result.what = Parsed::Version;
        return result;
    }
    const CommandInfo* info = nullptr;
    // The match is exact, case included. Names in the table differ from each other, so going on
    // after a match changes nothing.
    for (const CommandInfo& c : kCommands)
        if (first == QLatin1String(c.name)) info = &c;
    if (!info) return Usage("unknown command '" + bytesOf(first) + "'", nullptr);
    const Command cmd = info->command;

    QCommandLineParser parser;
    // Lets options follow the files, as in "list a.odds --format csv".
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    const QCommandLineOption help(QStringList{"h", "help"}, "Show this help.");
    const QCommandLineOption version("version", "Show the version.");
    // The last argument is the default that value() returns when the option is absent, so the
    // checks below need no case of their own for a missing option.
    const QCommandLineOption format("format", "Output format: text, csv, json or jsonl.", "FORMAT",
                                    "text");
    const QCommandLineOption encoding("encoding", "CSV encoding: utf-8 (default) or cp932.",
                                      "ENCODING", "utf-8");
    const QCommandLineOption excel("excel",
                                   "CSV for spreadsheets: UTF-8 with a byte-order mark, CR LF.");
    const QCommandLineOption compact("compact", "JSON on one line.");
    const QCommandLineOption asDropped(
        "as-dropped", "Only what one drop on the viewer loads: 36 races, in its list order.");
    const QCommandLineOption alert("alert", "Exit with 3 when a sharp fall was found.");
    // This is history's --png FILE, not the png command, which names its file with -o. Both end up
    // in Request::output.
    const QCommandLineOption chart("png",
                                   "Draw the race's win odds over time (--kind win) or the "
                                   "change of a pair triangle (--kind bracket, quinella) to FILE.",
                                   "FILE");
    const QCommandLineOption colour("color",
                                    "Colour the odds: auto (on a terminal, unless NO_COLOR is "
                                    "set), always or never; --color alone is always.",
                                    "WHEN", "auto");
    const bool history = cmd == Command::History;
    const QCommandLineOption race(
        "race",
        history ? "Only race N of the history (from 0, as its output numbers them)."
                : "Only the race of store index N (see list).",
        "N");
    const QCommandLineOption all("all", "Every race (the default).");
    const bool png = cmd == Command::Png;
    // The default differs by command: bracket for png, win for rank and all for the rest. It
    // passes through the same checks as a value typed by the user.
    const QCommandLineOption kind(
        "kind",
        png ? "The triangle beside the win column: bracket (the default) or quinella."
            : "Tables: win, bracket, quinella or all.",
        "KIND", png ? "bracket" : (cmd == Command::Rank ? "win" : "all"));
    const QCommandLineOption threshold(
        "threshold", "Mark odds that fell by at least PCT percent (default 20).", "PCT", "20");
    const bool store = cmd == Command::Store;
    // True for the commands that take the output options: list, show, rank, diff and history.
    const bool data = !png && !store;
    const QCommandLineOption output(QStringList{"o", "output"}, "The PNG file to write.", "FILE");
    const QCommandLineOption db(
        "db",
        history ? "Snapshots kept by store in DB, taken before the FILEs (if any)."
                : "The database: an SQLite file, or a postgresql:// URL whose missing parts "
                  "libpq takes from the PG variables.",
        "DB");
    // Only what is added here is accepted. The reads of values further down stand behind matching
    // conditions, because Qt warns when asked for the value of an option it was not told of;
    // change both together.
    parser.addOption(help);
    parser.addOption(version);
    if (store) parser.addOption(db);
    if (data) {
        parser.addOption(format);
        parser.addOption(encoding);
        parser.addOption(excel);
        parser.addOption(compact);
        parser.addOption(colour);
    }
    if (cmd == Command::Show || cmd == Command::Rank || png || history) parser.addOption(race);
    if (cmd == Command::Show) parser.addOption(all);
    if (!store) parser.addOption(kind);
    if (cmd == Command::Diff || history) parser.addOption(threshold);
    if (history) {
        parser.addOption(alert);
        parser.addOption(chart);
        parser.addOption(db);
    }
    if (data && !history) parser.addOption(asDropped);
    if (png) parser.addOption(output);
    if (cmd == Command::Diff) {
        parser.addPositionalArgument("OLD", "The earlier file.");
        parser.addPositionalArgument("NEW", "The later file.");
    } else {
        parser.addPositionalArgument("FILE", "Odds data files or archives; - is standard input.",
                                     "FILE...");
    }

    QStringList rest = args;
    // The command's name would otherwise count as the first FILE. The program's name stays, as
    // parse() expects it in front.
    rest.removeAt(1);
    // parse() only reports a failure, whereas process() would print the message and end the
    // program itself.
    if (!parser.parse(rest)) return Usage(parser.errorText().toStdString(), info->name);
    // Help and version come before the checks of values, so "png --help" works without -o.
    if (parser.isSet(help)) {
        result.what = Parsed::Help;
        QString options = parser.helpText();
        // Drops the first line of Qt's text.
        options = options.mid(options.indexOf('\n') + 1);  // our own usage line instead
        result.text = std::string("Usage: quillora-odds ") + info->synopsis + "\n" + info->summary +
                      "\n" + options.toStdString() + "\nExample:\n" + info->example;
        return result;
    }
    if (parser.isSet(version)) {
        result.what = Parsed::Version;
        return result;
    }

    Request& r = result.request;
    r.command = cmd;
    // store can't do without a database, while for history it is optional and r.db stays empty
    // without one.
    if (store || (history && parser.isSet(db))) {
        if (!parser.isSet(db)) return Usage("store needs --db DB", info->name);
        r.db = bytesOf(parser.value(db));
        if (r.db.empty()) return Usage("--db: the name is empty", info->name);
    }
    if (data) {
        const QString f = parser.value(format);
        if (f == "text")
            r.format = Format::Text;
        else if (f == "csv")
            r.format = Format::Csv;
        else if (f == "json")
            r.format = Format::Json;
        else if (f == "jsonl")
            r.format = Format::Jsonl;
        else
            return Usage("--format: unknown format '" + bytesOf(f) + "'", info->name);
        r.excel = parser.isSet(excel);
        if (r.excel && r.format != Format::Csv)
            return Usage("--excel applies to --format csv only", info->name);
        r.compact = parser.isSet(compact);
        if (r.compact && r.format != Format::Json)
            return Usage("--compact applies to --format json only", info->name);
        r.asDropped = !history && parser.isSet(asDropped);
        // Lower case lets "CP932" and "Shift_JIS" pass; the format names above must match exactly.
        const QString e = parser.value(encoding).toLower();
        if (e == "cp932" || e == "shift_jis" || e == "sjis")
            r.cp932 = true;
        else if (e != "utf-8" && e != "utf8")
            return Usage("--encoding: unknown encoding '" + bytesOf(e) + "'", info->name);
        // Tests whether the option was given, not its value: even --encoding utf-8 is refused with
        // JSON.
        if (parser.isSet(encoding) && r.format != Format::Csv)
            return Usage("--encoding applies to --format csv only", info->name);
        if (r.excel && r.cp932)
            return Usage("--excel writes UTF-8; it excludes --encoding cp932", info->name);
        // With auto, an empty NO_COLOR counts as unset, and output to a pipe or file stays plain.
        const QString w = parser.value(colour);
        if (w == "always")
            r.colour = true;
        else if (w == "never")
            r.colour = false;
        else if (w == "auto")
            r.colour = stdoutIsTerminal && !(noColor && *noColor);
        else
            return Usage("--color: expected auto, always or never", info->name);
        // Overrides even --color=always, since escapes would spoil CSV and JSON. It stands after
        // the check, so a wrong WHEN is reported for every format.
        if (r.format != Format::Text) r.colour = false;
    }
    const bool takesRace = cmd == Command::Show || cmd == Command::Rank || png || history;
    if (takesRace && parser.isSet(race)) {
        bool ok = false;
        // ok is false for an empty text, for "1.5" and for a number too large for an int.
        const int n = parser.value(race).toInt(&ok);
        if (!ok || n < 0)
            return Usage(history ? "--race: expected a race of the history, 0 or more"
                                 : "--race: expected a store index, 0 or more",
                         info->name);
        if (cmd == Command::Show && parser.isSet(all))
            return Usage("--race and --all exclude each other", info->name);
        r.race = n;
    }
    // store has no --kind, so the parser is not asked for it.
    const QString k = store ? QString() : parser.value(kind);
    // The kind chooses only the triangle here, so win and all are refused.
    if (png) {
        if (k == "bracket")
            r.table = odds::OddsTable::BracketQuinella;
        else if (k == "quinella")
            r.table = odds::OddsTable::Quinella;
        else
            return Usage("--kind: expected bracket or quinella", info->name);
    } else if (!store) {
        if (k == "win")
            r.table = odds::OddsTable::Win;
        else if (k == "bracket")
            r.table = odds::OddsTable::BracketQuinella;
        else if (k == "quinella")
            r.table = odds::OddsTable::Quinella;
        else if (k == "all")
            r.table = std::nullopt;
        else
            return Usage("--kind: expected win, bracket, quinella or all", info->name);
    }
    if (cmd == Command::Diff || history) {
        bool ok = false;
        r.threshold = parser.value(threshold).toDouble(&ok);
        if (!ok || !(r.threshold >= 0) || r.threshold > 100)
            return Usage("--threshold: expected a percentage from 0 to 100", info->name);
    }
    if (history) {
        r.alert = parser.isSet(alert);
        // Without --png the output stays empty.
        if (parser.isSet(chart)) {
            r.output = bytesOf(parser.value(chart));
            if (r.output.empty()) return Usage("--png: the name is empty", info->name);
        }
    }
    if (png) {
        if (!parser.isSet(output)) return Usage("png needs -o OUT.png", info->name);
        r.output = bytesOf(parser.value(output));
        if (r.output.empty()) return Usage("-o: the name is empty", info->name);
    }
    // Keeps the order of the command line, so for diff OLD is files[0] and NEW is files[1].
    for (const QString& p : parser.positionalArguments()) r.files.push_back(bytesOf(p));
    if (cmd == Command::Diff && r.files.size() != 2)
        return Usage("diff compares exactly two files, OLD and NEW", info->name);
    if (r.files.empty() && r.db.empty()) return Usage("no FILE given", info->name);
    // Set last, so Run is reported only for a request that passed the checks above.
    result.what = Parsed::Run;
    return result;
}

}  // namespace qodds
