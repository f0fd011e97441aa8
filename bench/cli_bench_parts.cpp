/*
 * Runs programs and times them, writes the record files they are fed, and turns the samples into
 * lines of a Markdown table. Spawn measures one run from fork to exit, and its seconds go into a
 * Row, whose medians Line prints with their ratio. Season, Snapshots, ManyRaces and RaceDay write
 * generated records and return the paths in the order written, which Cat can put behind a fixed
 * command. Dates and seeds come from counters and constants, not from the clock.
 */
#include "bench/cli_bench.h"

namespace clibench {

// Seconds on the monotonic clock, which a change of the wall clock does not move. Only the
// difference of two calls means something.
double Now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Takes a copy, so that sorting leaves the caller's samples in their order. {3, 1, 2} gives 2, {4,
// 1, 3, 2} gives 2.5, and no samples give 0.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Runs argv with standard output to /dev/null, or into a pipe that is hashed
// as it comes.
Result Spawn(const std::vector<std::string>& args, bool hash) {
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which must stay alive and unchanged until execv.
    // The cast is there only because execv takes char* without const.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int pipeFd[2] = {-1, -1};
    // With O_CLOEXEC both pipe ends close in the child at execv, while the copy that dup2 puts on
    // descriptor 1 stays open. The program then holds the write end only as its standard output.
    if (hash && ::pipe2(pipeFd, O_CLOEXEC) != 0) std::exit(1);
    // Taken before the fork, so the seconds include starting the process and, with hash, reading
    // and hashing its output.
    const double start = Now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = hash ? pipeFd[1] : ::open("/dev/null", O_WRONLY);
        const int err = ::open("/dev/null", O_WRONLY);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    Result r;
    // The parent gives up its write end first, or read would never report the end. The pipe is
    // drained before wait4, because a child facing a full pipe would block and never exit.
    if (hash) {
        ::close(pipeFd[1]);
        unsigned long long h = 1469598103934665603ull;
        static unsigned char buf[1 << 16];
        for (ssize_t n; (n = ::read(pipeFd[0], buf, sizeof buf)) > 0;) {
            // Goes byte by byte, so the hash depends on the bytes and their order but not on how
            // read cuts them up. The unsigned product wraps modulo 2^64.
            for (ssize_t k = 0; k < n; ++k) h = (h ^ buf[k]) * 1099511628211ull;
            r.bytes += (unsigned long long)n;
        }
        ::close(pipeFd[0]);
        r.hash = h;
    }
    int status = 0;
    // wait4 fills in the usage of this one child, so the peak memory of earlier runs does not mix
    // in.
    rusage ru{};
    ::wait4(pid, &status, 0, &ru);
    r.seconds = Now() - start;
    // Linux gives ru_maxrss in KiB.
    r.maxRssMiB = double(ru.ru_maxrss) / 1024.0;
    // 127 also stands for a failed execv, and -1 for a child ended by a signal.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Times under a second are shown in milliseconds: 0.0123 gives "12.3 ms" and 1.5 gives "1.50 s". A
// unit other than "s" and "fd" is printed as MiB, so the value must already be in MiB.
std::string Show(double v, const std::string& unit) {
    char buf[64];
    if (unit == "s")
        std::snprintf(buf, sizeof buf, v < 1 ? "%.1f ms" : "%.2f s", v < 1 ? v * 1000 : v);
    else if (unit == "fd")
        std::snprintf(buf, sizeof buf, "%.0f", v);
    else
        std::snprintf(buf, sizeof buf, "%.1f MiB", v);
    return buf;
}

std::string Line(const Row& r) {
    const double t = Median(r.thing), f = Median(r.base);
    char ratio[32];
    // The ratio is taken from the unrounded medians. A base of 0, as with no samples, prints 0.00
    // instead of dividing.
    std::snprintf(ratio, sizeof ratio, "%.2f", f > 0 ? t / f : 0.0);
    return "| " + r.what + " | " + Show(t, r.unit) + " | " + r.floor + ": " + Show(f, r.unit) +
           " | " + ratio + " | " + r.goal + " |";
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete when the function returns.
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// A season: days of the ten courses, 100 records a file.
std::vector<std::string> Season(const fs::path& dir, int files) {
    fs::create_directories(dir);
    std::vector<std::string> names;
    std::string pending;
    int day = 0;
    while (int(names.size()) < files) {
        oddsgen::DayOptions o;
        o.course = day % 10;
        // Ten values of day share one date, one for each course. Months have 28 days, so each date
        // is valid: day 285 is course 5 on 1 February. After 3,360 values the dates come round
        // again with other seeds.
        o.date = {2026, 1 + day / 10 / 28 % 12, 1 + day / 10 % 28};
        o.meeting = 1 + day / 80 % 5;
        o.day = 1 + day / 10 % 8;
        o.seed = std::uint64_t(day);
        ++day;
        for (const oddsgen::Race& race : oddsgen::PlanDay(o)) {
            const odds::RaceRecord rec = oddsgen::BuildRecord(race);
            pending.append(reinterpret_cast<const char*>(rec.bytes), sizeof rec.bytes);
            // Tested after each record, so the size meets the limit exactly. Records left over
            // from one day go on into the next file.
            if (pending.size() == 100 * odds::kRecordSize) {
                char name[32];
                std::snprintf(name, sizeof name, "s%04zu.odds", names.size());
                WriteFile(dir / name, pending);
                names.push_back((dir / name).string());
                pending.clear();
                if (int(names.size()) == files) break;
            }
        }
    }
    return names;
}

// One race through a thousand snapshots, a file each.
std::vector<std::string> Snapshots(const fs::path& dir, int count) {
    fs::create_directories(dir);
    const oddsgen::DayOptions o{
        .course = 5, .date = {2026, 11, 14}, .meeting = 5, .day = 3, .seed = 1114};
    const oddsgen::SeriesOptions s{.snapshots = count, .every = 1, .from = 0};
    std::vector<std::string> names;
    // The race number counts from 1 and the index from 0.
    const int main = oddsgen::SeriesMainRace(12) - 1;
    for (const std::vector<oddsgen::Race>& snapshot : oddsgen::PlanSeries(o, s)) {
        const odds::RaceRecord rec = oddsgen::BuildRecord(snapshot[std::size_t(main)]);
        char name[32];
        std::snprintf(name, sizeof name, "n%04zu.odds", names.size());
        WriteFile(dir / name,
                  std::string(reinterpret_cast<const char*>(rec.bytes), sizeof rec.bytes));
        names.push_back((dir / name).string());
    }
    return names;
}

// The newest PostgreSQL server's programs, or empty.
std::string PgBin() {
    std::string best;
    std::error_code e;
    // With the error_code, a directory that is not there yields no entries instead of an
    // exception, and the result stays empty.
    for (const auto& d : fs::directory_iterator("/usr/lib/postgresql", e)) {
        const fs::path bin = d.path() / "bin";
        if (fs::exists(bin / "initdb") &&
            (best.empty() || std::stoi(d.path().filename().string()) >
                                 std::stoi(fs::path(best).parent_path().filename().string())))
            best = bin.string();
    }
    return best;
}

std::vector<std::string> Cat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Runs argv with standard output into the file at path, for a floor that
// writes the tool's own bytes.
int CaptureTo(const std::vector<std::string>& args, const std::string& path) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The opened descriptor closes at execv, and its copy on descriptor 1 stays. An earlier
        // file at path is emptied first.
        const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int err = ::open("/dev/null", O_WRONLY);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// races different races, one record each, 100 records a file: the days of
// the ten courses, each course's days one after another from 2000 on.
std::vector<std::string> ManyRaces(const fs::path& dir, int races) {
    fs::create_directories(dir);
    std::vector<std::string> names;
    std::string pending;
    int made = 0;
    for (int day = 0; made < races; ++day) {
        oddsgen::DayOptions o;
        o.course = day % 10;
        const int d = day / 10;
        // A year here is 12 months of 28 days, 336 in all. d = 400 gives 9 March 2001.
        o.date = {2000 + d / 336, 1 + d / 28 % 12, 1 + d % 28};
        o.meeting = 1 + d / 8 % 5;
        o.day = 1 + d % 8;
        o.seed = std::uint64_t(day);
        for (const oddsgen::Race& race : oddsgen::PlanDay(o)) {
            if (made == races) break;
            const odds::RaceRecord rec = oddsgen::BuildRecord(race);
            pending.append(reinterpret_cast<const char*>(rec.bytes), sizeof rec.bytes);
            ++made;
            // The last file may be short: 250 races make files of 100, 100 and 50 records.
            if (pending.size() == 100 * odds::kRecordSize || made == races) {
                char name[32];
                std::snprintf(name, sizeof name, "r%05zu.odds", names.size());
                WriteFile(dir / name, pending);
                names.push_back((dir / name).string());
                pending.clear();
            }
        }
    }
    return names;
}

std::vector<oddsgen::DayOptions> ThreeCourses(const oddsgen::Date& date, int meeting, int day,
                                              int seed) {
    std::vector<oddsgen::DayOptions> days;
    // The course is added to the seed, so each course has its own: 1122 gives 1126, 1127 and 1130.
    for (int course : {4, 5, 8})
        days.push_back({.course = course,
                        .date = date,
                        .meeting = meeting,
                        .day = day,
                        .seed = std::uint64_t(seed + course)});
    return days;
}

// A race day watched: three courses' twelve races, a snapshot of each
// course every five minutes, 60 of them: a file of 12 records a course and
// snapshot, 36 races × 60 snapshots.
std::vector<std::string> RaceDay(const fs::path& dir) {
    fs::create_directories(dir);
    std::vector<std::string> names;
    for (const oddsgen::DayOptions& o : ThreeCourses({2026, 11, 22}, 5, 6, 1122)) {
        const oddsgen::SeriesOptions s{.snapshots = 60, .every = 5, .from = 830};
        for (const std::vector<oddsgen::Race>& snapshot : oddsgen::PlanSeries(o, s)) {
            char name[32];
            // The number runs on across the courses: with 60 snapshots each, course 4 has 0000 to
            // 0059 and course 5 starts at 0060.
            std::snprintf(name, sizeof name, "c%d-%04zu.odds", o.course, names.size());
            WriteFile(dir / name, oddsgen::WriteDay(snapshot));
            names.push_back((dir / name).string());
        }
    }
    return names;
}

// The history rows of a season and of a race day: the tool beside
// quillora-history-floor, which reads the same files, groups their records
// by a hash of the race key and writes the tool's own bytes, captured once
// before the rounds.

}  // namespace clibench
