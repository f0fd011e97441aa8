/*
 * Turns the text given to the options of watch and movers into fields of a Request, checks the
 * options against each other, and builds the two commands' entries. Each Apply function parses
 * into a local and writes the request only once the value has passed; it returns an empty string
 * on success and a translated message otherwise. CheckWatch and CheckMovers read what those
 * functions left in the request, so they have to run after the options are applied. SplitWords and
 * ParseClock are the parsers that need no request.
 */
#include "cli/flags/watch_flags.h"

#include <charconv>
#include <cmath>

#include "cli/flags/values.h"
#include "cli/l10n/l10n.h"

namespace qodds {
namespace {

std::string Quoted(std::string_view v) { return "'" + std::string(v) + "'"; }

// from_chars skips no leading blank and takes no plus sign, so " 5" and "+5" fail, and the end
// check refuses trailing text such as "5%". It does read "inf" and "nan", which isfinite then
// turns away.
bool Number(std::string_view v, double& out) {
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    return !v.empty() && ec == std::errc() && end == v.data() + v.size() && std::isfinite(out);
}

// "3.5" fails because reading stops at the point, short of the end. A number too large for an int
// comes back as an error in ec.
bool Count(std::string_view v, int& out) {
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    return !v.empty() && ec == std::errc() && end == v.data() + v.size() && out >= 0;
}

// Takes exactly n digits: with n = 2, "05" passes and "5" does not. n has to stay small enough for
// an int; the callers here ask for 4 at most.
bool Digits(std::string_view v, std::size_t n, int& out) {
    if (v.size() != n) return false;
    out = 0;
    for (char c : v) {
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    return true;
}

// A time of the clock with, where given, its day in front.
std::string ApplyTime(std::string_view name, std::string_view v, std::optional<int>& minutes,
                      std::optional<int>* date) {
    std::string_view clock = v;
    std::optional<int> day;
    // The length test comes first because the fixed indexes rely on it. "2024-05-06 09:30" gives
    // the day 20240506 and leaves "09:30", which becomes 570 minutes.
    if (v.size() == 16 && (v[10] == ' ' || v[10] == 'T') && date) {
        int y, m, d;
        if (v[4] == '-' && v[7] == '-' && Digits(v.substr(0, 4), 4, y) &&
            Digits(v.substr(5, 2), 2, m) && Digits(v.substr(8, 2), 2, d) && m >= 1 && m <= 12 &&
            d >= 1 && d <= 31)
            day = y * 10000 + m * 100 + d;
        clock = v.substr(11);
    }
    int t = 0;
    // A clock shorter than v means a day was cut off its front. If day is still empty then, that
    // front part was malformed, and the value is refused even when its time is good.
    if (!ParseClock(clock, t) || (clock.size() != v.size() && !day))
        return Arg(date ? L10n::tr("%1: %2 is not a time: give HH:MM, or YYYY-MM-DD HH:MM")
                        : L10n::tr("%1: %2 is not a time: give HH:MM"),
                   {std::string(name), Quoted(v)});
    minutes = t;
    // Assigned even when day is empty, so a later plain HH:MM clears the day an earlier value had
    // set.
    if (date) *date = day;
    return {};
}

// An alert rule's share or rate, above 0 and up to 100.
std::string ApplyUpTo100(Request& r, std::string_view v, std::optional<double>& rule,
                         const std::string& wrong) {
    double n = 0;
    // 100 passes and 0 does not. On a refusal rule keeps what it held, and moreRules is not
    // raised.
    if (!Number(v, n) || n <= 0 || n > 100) return Arg(wrong, {Quoted(v)});
    rule = n;
    r.moreRules = true;
    return {};
}

}  // namespace

bool ParseClock(std::string_view v, int& minutes) {
    int h = 0, m = 0;
    const std::size_t colon = v.find(':');
    // The hour may have one digit or two, so 9:05 and 09:05 both give 545. The colon's position is
    // settled here because both substr calls below depend on it.
    if (colon == std::string_view::npos || colon == 0 || colon > 2) return false;
    if (!Digits(v.substr(0, colon), colon, h) || !Digits(v.substr(colon + 1), 2, m)) return false;
    // The highest result is 23:59, or 1439; 24:00 is refused. minutes is written only after this
    // test.
    if (h > 23 || m > 59) return false;
    minutes = h * 60 + m;
    return true;
}

std::string ApplySharePoints(Request& r, std::string_view v) {
    return ApplyUpTo100(
        r, v, r.sharePoints,
        L10n::tr("--share-points: %1 is not a number of points above 0 and up to 100"));
}

std::string ApplyPerMinute(Request& r, std::string_view v) {
    return ApplyUpTo100(
        r, v, r.perMinute,
        L10n::tr("--per-minute: %1 is not a percentage a minute above 0 and up to 100"));
}

std::string ApplyRankJump(Request& r, std::string_view v) {
    int n = 0;
    // Count lets 0 through, so the lower bound of 1 has to be tested here.
    if (!Count(v, n) || n < 1 || n > 152)
        return Arg(L10n::tr("--rank-jump: %1 is not a number of places from 1"), {Quoted(v)});
    r.rankJump = n;
    r.moreRules = true;
    return {};
}

std::string ApplySkipFavourites(Request& r, std::string_view v) {
    int n = 0;
    // Zero is a valid count for this option, so Count's own lower bound is enough.
    if (!Count(v, n) || n > 153)
        return Arg(L10n::tr("--skip-favourites: %1 is not a count from 0"), {Quoted(v)});
    r.skipFavourites = n;
    r.moreRules = true;
    return {};
}

std::string ApplyMaxOdds(Request& r, std::string_view v) {
    double n = 0;
    // Odds of exactly 1 pass, and there is no upper limit beyond Number's demand for a finite
    // value.
    if (!Number(v, n) || n < 1)
        return Arg(L10n::tr("--max-odds: %1 is not odds of 1.0 or more"), {Quoted(v)});
    r.maxOdds = n;
    r.moreRules = true;
    return {};
}

std::string ApplyAt(Request& r, std::string_view v) {
    return ApplyTime("--at", v, r.at, &r.atDate);
}
std::string ApplyUntil(Request& r, std::string_view v) {
    // Without a date to fill, ApplyTime hands a dated value whole to ParseClock, which refuses it
    // for its late colon; the message then offers HH:MM only.
    return ApplyTime("--until", v, r.until, nullptr);
}

std::string ApplyExec(Request& r, std::string_view v) {
    std::vector<std::string> words;
    if (!SplitWords(v, words)) return Arg(L10n::tr("--exec: %1 has an open quote"), {Quoted(v)});
    // A value of blanks alone splits without error into no words, so it needs its own message.
    if (words.empty()) return L10n::tr("--exec: the command is empty");
    r.exec = std::move(words);
    return {};
}

std::string ApplyExecTimeout(Request& r, std::string_view v) {
    int n = 0;
    if (!Count(v, n) || n < 1 || n > 3600)
        return Arg(L10n::tr("--exec-timeout: %1 is not a number of seconds from 1 to 3600"),
                   {Quoted(v)});
    r.execSeconds = n;
    return {};
}

std::string CheckWatch(Request& r, const std::set<std::string>& given) {
    if (!given.count("db")) return L10n::tr("watch needs --db DB, the database to store into");
    if (r.files.empty()) return L10n::tr("watch needs a DIR to follow");
    for (const std::string& f : r.files)
        if (f == "-") return L10n::tr("watch follows folders; - is none");
    // An empty r.exec can stand for "no --exec" because ApplyExec refuses a command without words.
    if (given.count("exec-timeout") && r.exec.empty())
        return L10n::tr("--exec-timeout: applies to --exec only");
    return {};
}

std::string CheckMovers(Request& r, const std::set<std::string>& given) {
    // movers takes no --excel, so the check of --excel with cp932 never fires.
    if (std::string e = CheckEncoding(r, given); !e.empty()) return e;
    // Both optionals are tested before they are dereferenced. Equal times pass, so a span of a
    // single minute can be asked for.
    if (given.count("since") && given.count("at") && r.since && r.at && *r.since > *r.at)
        return L10n::tr("--since: comes after --at");
    if (r.files.empty() && r.db.empty()) return L10n::tr("no FILE given, and no --db");
    // The test is on the options given, not on their values, so naming even a default format
    // together with -o is refused.
    if (!r.output.empty() && (given.count("format") || given.count("encoding")))
        return L10n::tr("-o: draws the board; --format and --encoding do not apply");
    return {};
}

// words is emptied first, so nothing from an earlier call survives. When the result is false it
// may already hold the words before the open quote, and callers should not use them.
bool SplitWords(std::string_view text, std::vector<std::string>& words) {
    words.clear();
    std::string word;
    // Tells an empty quoted word from no word at all: a '' b gives three words, the middle one
    // empty, while a run of blanks adds none.
    bool inWord = false;
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord) words.push_back(std::move(word));
            // The string was moved from if a word was stored, so it is cleared to a known state
            // before the next one.
            word.clear();
            inWord = false;
            continue;
        }
        // Quotes do not end a word, they only add to it: a"b c"d comes out as the one word ab cd.
        inWord = true;
        if (c == '\'') {
            const std::size_t end = text.find('\'', k + 1);
            if (end == std::string_view::npos) return false;
            word.append(text.substr(k + 1, end - k - 1));
            // Left on the closing quote, which the loop's own step then passes.
            k = end;
        } else if (c == '"') {
            for (++k;; ++k) {
                if (k >= text.size()) return false;
                if (text[k] == '"') break;
                // Inside double quotes a backslash keeps only these.
                if (text[k] == '\\' && k + 1 < text.size() &&
                    std::string_view("\"\\$`").find(text[k + 1]) != std::string_view::npos)
                    ++k;
                word += text[k];
            }
        } else if (c == '\\') {
            if (++k < text.size()) word += text[k];
        } else {
            word += c;
        }
    }
    if (inWord) words.push_back(std::move(word));
    return true;
}

}  // namespace qodds

#include "cli/flags/table.h"

namespace qodds {

CommandSpec WatchCommand() {
    // QT_TRANSLATE_NOOP only marks a text for the translation tools and yields the English
    // literal, so the translation has to be looked up where the text is shown. The values are
    // positional and must keep this order.
    return {"watch",
            Command::Watch,
            "--db DB DIR...",
            QT_TRANSLATE_NOOP("L10n",
                              "Each snapshot stored as it lands in the folders, each alert given "
                              "once, as JSON Lines."),
            QT_TRANSLATE_NOOP(
                "L10n",
                "DIR is a folder a downloader writes snapshots into; folders made in it later are "
                "followed too. A file is taken once it is closed after writing or renamed into "
                "place. What the folders hold at the start is stored first, without alerts "
                "unless --alert-existing is given. Exit status 3 when an alert was given."),
            {"quillora-odds watch --db day.sqlite --once --alert-existing samples",
             "quillora-odds watch --db day.sqlite --once --share-points 3 --exec 'logger -t odds' "
             "samples"},
            CheckWatch};
}

CommandSpec MoversCommand() {
    return {"movers",
            Command::Movers,
            "FILE...",
            QT_TRANSLATE_NOOP("L10n",
                              "The day's steamers and drifters across all races, by the change "
                              "in implied share."),
            QT_TRANSLATE_NOOP("L10n",
                              "FILE is a snapshot of races (an odds data file or an archive), in "
                              "any order; - reads standard input. With --db the stored snapshots "
                              "are read first."),
            {"quillora-odds movers samples/nakayama-*.odds",
             "quillora-odds movers --since 09:00 --format csv samples/nakayama-*.odds",
             "quillora-odds movers -o movers.png samples/nakayama-*.odds"},
            CheckMovers};
}

}  // namespace qodds
