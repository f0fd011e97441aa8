// The generator's command line: its options and its usage text.
#include <algorithm>
#include <charconv>
#include <cstdio>

#include "odds/course_table.h"
#include "tools/oddsgen/oddsgen.h"
#include "winplat/base/codec.h"

namespace oddsgen {
namespace {

// Succeeds only when the whole text is one number that fits T: "12x" stops short of the end, an
// empty text has no digits, and a value too large for T comes back as an error. from_chars skips
// no spaces and accepts no plus sign. Callers test the result before they look at the value.
template <typename T>
bool ParseNumber(std::string_view text, T& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && !text.empty();
}

}  // namespace

// One pass over the arguments fills o and notes which required options were seen. Rules that join
// several options are checked after the loop, so the order on the command line doesn't matter to
// them. A valued option given twice keeps the later value. o is moved into the result only once
// everything has passed.
ParseResult ParseArgs(const std::vector<std::string_view>& args) {
    ParseResult result;
    Options o;
    bool haveCourse = false, haveDate = false, haveMeeting = false, haveDay = false,
         haveSeed = false, haveKind = false;
    // Clears the options as well as setting the message: main takes a result without options as an
    // error.
    auto fail = [&](std::string why) {
        result.options.reset();
        result.error = std::move(why);
        return result;
    };
    // The options that take a value. The chain below ends in an else for --output and -o, so a
    // name added here needs a branch of its own, or its value would become the output file.
    static constexpr std::string_view kValued[] = {
        "--course", "--date",  "--meeting", "--day",       "--seed", "--damage", "--output",
        "-o",       "--every", "--from",    "--snapshots", "--live", "--results"};
    // Kept as text until the loop is over, because its unit and range depend on --live, which may
    // come later on the line.
    std::optional<std::string_view> every;

    for (std::size_t k = 0; k < args.size(); ++k) {
        std::string_view opt = args[k];
        std::optional<std::string_view> inlineValue;
        // Splits at the first equals sign, so --output=a=b.odds gives the value a=b.odds. A short
        // option is left whole and takes its value from the next argument.
        if (const std::size_t eq = opt.find('='); opt.substr(0, 2) == "--" && eq != opt.npos) {
            inlineValue = opt.substr(eq + 1);
            opt = opt.substr(0, eq);
        }
        // Returns at once, so help is given even when required options are missing; an error in an
        // earlier argument still comes first.
        if (opt == "--help" || opt == "-h") {
            result.help = true;
            return result;
        }
        if (opt == "--version") {
            result.version = true;
            return result;
        }
        if (opt == "--forecast" || opt == "--advance") {
            if (inlineValue) return fail(std::string(opt) + ": takes no value");
            if (haveKind) return fail("give only one of --forecast and --advance");
            o.day.kindFlag = opt == "--forecast" ? kForecastFlag : kAdvanceFlag;
            haveKind = true;
            continue;
        }
        if (std::find(std::begin(kValued), std::end(kValued), opt) == std::end(kValued))
            return fail(std::string(opt) + ": unknown option");
        if (!inlineValue && k + 1 >= args.size()) return fail(std::string(opt) + ": needs a value");
        // Without an equals sign the next argument is the value, whatever it begins with; ++k
        // keeps the loop from reading it again as an option.
        const std::string_view val = inlineValue ? *inlineValue : args[++k];
        if (opt == "--course") {
            if (!ParseNumber(val, o.day.course) || o.day.course < 0 || o.day.course > 9)
                return fail("--course: must be a code from 0 to 9");
            haveCourse = true;
        } else if (opt == "--date") {
            int n = 0;
            if (val.size() != 8 || !ParseNumber(val, n)) return fail("--date: must be YYYYMMDD");
            // 20240309 gives the year 2024, the month 202403 % 100 = 3 and the day 9. The length
            // was tested first because a shorter number would put its digits in the wrong places.
            o.day.date = {n / 10000, n / 100 % 100, n % 100};
            if (!IsValidDate(o.day.date)) return fail("--date: not a day of the calendar");
            haveDate = true;
        } else if (opt == "--meeting") {
            if (!ParseNumber(val, o.day.meeting) || o.day.meeting < 1 || o.day.meeting > 99)
                return fail("--meeting: must be 1 to 99");
            haveMeeting = true;
        } else if (opt == "--day") {
            if (!ParseNumber(val, o.day.day) || o.day.day < 1 || o.day.day > 99)
                return fail("--day: must be 1 to 99");
            haveDay = true;
        } else if (opt == "--seed") {
            if (!ParseNumber(val, o.day.seed)) return fail("--seed: must be a whole number");
            haveSeed = true;
        } else if (opt == "--damage") {
            // Records count from one, which leaves 0 to mean that none is damaged.
            if (!ParseNumber(val, o.damagedRecord) || o.damagedRecord < 1 ||
                o.damagedRecord > o.day.races)
                return fail("--damage: must name a record from 1 to 12");
        } else if (opt == "--snapshots") {
            if (!ParseNumber(val, o.series.snapshots) || o.series.snapshots < 2 ||
                o.series.snapshots > 96)
                return fail("--snapshots: must be 2 to 96");
        } else if (opt == "--every") {
            every = val;  // minutes, or with --live seconds
        } else if (opt == "--live") {
            if (val.empty()) return fail("--live: the folder's name is empty");
            o.liveDir = std::string(val);
        } else if (opt == "--from") {
            // Four characters are required, so 0830 passes and 830 doesn't; 0875 fails on its
            // minutes.
            if (val.size() != 4 || !ParseNumber(val, o.series.from) || o.series.from / 100 > 23 ||
                o.series.from % 100 > 59)
                return fail("--from: must be a time HHMM");
        } else if (opt == "--results") {
            if (val.empty()) return fail("--results: the file name is empty");
            o.results = std::string(val);
        } else {
            if (val.empty()) return fail(std::string(opt) + ": the file name is empty");
            o.output = std::string(val);
        }
    }
    // Missing options are reported one at a time, in this order.
    if (!haveCourse) return fail("--course is required");
    if (!haveDate) return fail("--date is required");
    if (!haveMeeting) return fail("--meeting is required");
    if (!haveDay) return fail("--day is required");
    if (!haveSeed) return fail("--seed is required");
    // The live branch settles its own pace and returns, so the checks below it concern output to
    // named files.
    if (!o.liveDir.empty()) {
        if (!o.output.empty()) return fail("--live: writes into its folder; give no --output");
        if (o.day.kindFlag == kForecastFlag)
            return fail("--live: snapshots are of advance odds; forecasts are made once");
        if (o.damagedRecord != 0) return fail("--damage: only for a single day file");
        if (every) {
            // strtod needs a terminated string, which a view doesn't promise.
            const std::string text(*every);
            char* end = nullptr;
            o.liveSeconds = std::strtod(text.c_str(), &end);
            // Written as "not at least 0.01" so that NaN, for which the comparison is false, is
            // refused too. *end catches text after the number, as in 5s.
            if (text.empty() || *end != '\0' || !(o.liveSeconds >= 0.01) || o.liveSeconds > 3600)
                return fail("--every: must be 0.01 to 3600 seconds with --live");
        }
        o.series.live = true;
        // Five minutes of the clock between two snapshots.
        o.series.every = 5;
        if (o.series.snapshots == 0) o.series.snapshots = 24;
        // The last snapshot in minutes after midnight: from 0830, 24 snapshots end at 510 + 23 * 5
        // = 625, which is 10:25. A total of 1440 is already the next day.
        const int last = o.series.from / 100 * 60 + o.series.from % 100 +
                         (o.series.snapshots - 1) * o.series.every;
        if (last >= 24 * 60) return fail("--snapshots: the snapshots run past midnight");
        result.options = std::move(o);
        return result;
    }
    if (every &&
        (!ParseNumber(*every, o.series.every) || o.series.every < 1 || o.series.every > 60))
        return fail("--every: must be 1 to 60 minutes");
    if (o.output.empty()) return fail("--output is required");
    if (o.series.snapshots > 0) {
        if (o.day.kindFlag == kForecastFlag)
            return fail("--snapshots: snapshots are of advance odds; forecasts are made once");
        if (o.damagedRecord != 0) return fail("--damage: only for a single day file");
        // Without the mark all snapshots would go to one name, each overwriting the one before.
        if (o.output.find(kTimeMark) == std::string::npos)
            return fail("--snapshots: the output needs {time} in its name");
        // From 0830 at 15 minutes, 62 snapshots end at 510 + 61 * 15 = 1425, or 23:45; a 63rd
        // would fall on midnight and is refused.
        const int last = o.series.from / 100 * 60 + o.series.from % 100 +
                         (o.series.snapshots - 1) * o.series.every;
        if (last >= 24 * 60) return fail("--snapshots: the snapshots run past midnight");
    }
    result.options = std::move(o);
    return result;
}

// Put together at run time because the course list comes from odds::CourseTable, whose names are
// turned from CP932 into UTF-8.
std::string Usage(std::string_view program) {
    std::string u = "usage: ";
    u += program;
    u += " --course C --date YYYYMMDD --meeting M --day D --seed S\n"
         "       [--forecast | --advance] [--damage K] --output FILE\n"
         "       [--snapshots N [--every MIN] [--from HHMM]] --output 'NAME-{time}.odds'\n"
         "       [--snapshots N] [--from HHMM] --live DIR [--every SECONDS]\n"
         "\n"
         "Writes the 12 races of a meeting day at a course as odds data records.\n"
         "  --course C         course code, 0 to 9:";
    // The courses by the viewer's own table, five to a line.
    for (int c = 0; c < odds::kCourseCount; ++c) {
        // A new line starts before courses 0 and 5; the others follow after two spaces.
        u += c % 5 == 0 ? "\n                     " : "  ";
        u += std::to_string(c) + " " + winplat::Cp932ToUtf8(odds::CourseTable[c]);
    }
    u += "\n"
         "  --date YYYYMMDD    race date\n"
         "  --meeting M        meeting number, 1 to 99\n"
         "  --day D            day of the meeting, 1 to 99\n"
         "  --seed S           seed; the same arguments always give the same bytes\n"
         "  --forecast         forecast odds of the day's fields, made the day before\n"
         "  --advance          advance odds on the day (the default)\n"
         "  --damage K         give record K (1 to 12) a bad terminator\n"
         "  --output FILE, -o  where to write\n"
         "  --snapshots N      N snapshots (2 to 96) of the day's advance odds, one file\n"
         "                     each, {time} in the name standing for the HHMM of each\n"
         "  --every MIN        minutes between two snapshots (default 15)\n"
         "  --from HHMM        the time of the first snapshot (default 0830)\n"
         "  --live DIR         the series as a race day brings it: into DIR, a snapshot\n"
         "                     every --every SECONDS (default 60), five minutes of the\n"
         "                     clock apart, 24 unless --snapshots; each written in\n"
         "                     pieces as .NAME.part and renamed into place; backings in\n"
         "                     races 3, 7 and 11, scratchings in races 7 and 11\n"
         "  --results FILE     also the day's results, drawn from the final odds, as the\n"
         "                     CSV that quillora-odds results imports\n"
         "  --help, -h         this help\n"
         "  --version          the version\n";
    return u;
}

}  // namespace oddsgen
