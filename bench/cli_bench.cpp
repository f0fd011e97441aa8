// quillora-odds beside its floors: a season of records through show's CSV
// and JSON Lines, its memory for a little and for much, the history of one
// race over a thousand snapshots, of one race of a season, of a race day
// and of ever more races, and the start-up a loop of calls pays. Each row runs
// the tool and its floor as processes in turns, after an unmeasured round,
// and gives the medians and their ratio.
//
// quillora_clibench [--reps N]
//                   [--rows csv,jsonl,rss,history,startup,store,pg,season,raceday,scale,
//                           dbread,watch]
//                   [--out FILE] [--keep DIR]
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "odds/course_table.h"
#include "odds/record.h"
#include "tools/oddsgen/oddsgen.h"

namespace {

namespace fs = std::filesystem;

double Now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Result {
    double seconds = 0;
    double maxRssMiB = 0;
    int status = -1;
    unsigned long long hash = 0;  // FNV-1a of standard output, when asked for
    unsigned long long bytes = 0;
};

// Runs argv with standard output to /dev/null, or into a pipe that is hashed
// as it comes.
Result Spawn(const std::vector<std::string>& args, bool hash = false) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int pipeFd[2] = {-1, -1};
    if (hash && ::pipe2(pipeFd, O_CLOEXEC) != 0) std::exit(1);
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
    if (hash) {
        ::close(pipeFd[1]);
        unsigned long long h = 1469598103934665603ull;
        static unsigned char buf[1 << 16];
        for (ssize_t n; (n = ::read(pipeFd[0], buf, sizeof buf)) > 0;) {
            for (ssize_t k = 0; k < n; ++k) h = (h ^ buf[k]) * 1099511628211ull;
            r.bytes += (unsigned long long)n;
        }
        ::close(pipeFd[0]);
        r.hash = h;
    }
    int status = 0;
    rusage ru{};
    ::wait4(pid, &status, 0, &ru);
    r.seconds = Now() - start;
    r.maxRssMiB = double(ru.ru_maxrss) / 1024.0;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

struct Row {
    std::string what, floor, unit, goal;
    std::vector<double> thing, base;
};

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
    std::snprintf(ratio, sizeof ratio, "%.2f", f > 0 ? t / f : 0.0);
    return "| " + r.what + " | " + Show(t, r.unit) + " | " + r.floor + ": " + Show(f, r.unit) +
           " | " + ratio + " | " + r.goal + " |";
}

void WriteFile(const fs::path& path, const std::string& bytes) {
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
        o.date = {2026, 1 + day / 10 / 28 % 12, 1 + day / 10 % 28};
        o.meeting = 1 + day / 80 % 5;
        o.day = 1 + day / 10 % 8;
        o.seed = std::uint64_t(day);
        ++day;
        for (const oddsgen::Race& race : oddsgen::PlanDay(o)) {
            const odds::RaceRecord rec = oddsgen::BuildRecord(race);
            pending.append(reinterpret_cast<const char*>(rec.bytes), sizeof rec.bytes);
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
    oddsgen::DayOptions o;
    o.course = 5;
    o.date = {2026, 11, 14};
    o.meeting = 5;
    o.day = 3;
    o.seed = 1114;
    oddsgen::SeriesOptions s;
    s.snapshots = count;
    s.every = 1;
    s.from = 0;
    std::vector<std::string> names;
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
        o.date = {2000 + d / 336, 1 + d / 28 % 12, 1 + d % 28};
        o.meeting = 1 + d / 8 % 5;
        o.day = 1 + d % 8;
        o.seed = std::uint64_t(day);
        for (const oddsgen::Race& race : oddsgen::PlanDay(o)) {
            if (made == races) break;
            const odds::RaceRecord rec = oddsgen::BuildRecord(race);
            pending.append(reinterpret_cast<const char*>(rec.bytes), sizeof rec.bytes);
            ++made;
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

// A race day watched: three courses' twelve races, a snapshot of each
// course every five minutes, 60 of them: a file of 12 records a course and
// snapshot, 36 races × 60 snapshots.
std::vector<std::string> RaceDay(const fs::path& dir) {
    fs::create_directories(dir);
    std::vector<std::string> names;
    for (int course : {4, 5, 8}) {
        oddsgen::DayOptions o;
        o.course = course;
        o.date = {2026, 11, 22};
        o.meeting = 5;
        o.day = 6;
        o.seed = std::uint64_t(1122 + course);
        oddsgen::SeriesOptions s;
        s.snapshots = 60;
        s.every = 5;
        s.from = 830;
        for (const std::vector<oddsgen::Race>& snapshot : oddsgen::PlanSeries(o, s)) {
            char name[32];
            std::snprintf(name, sizeof name, "c%d-%04zu.odds", course, names.size());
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
struct HistoryCase {
    std::string what;
    std::vector<std::string> args;  // the tool's, files included
    std::vector<std::string> files;
    std::string goal;
    bool rss = false;  // a row of its peak memory too
};

void HistoryRows(const std::vector<HistoryCase>& cases, const std::string& floor,
                 const fs::path& dir, int rounds, std::vector<Row>& table, int& failures) {
    std::vector<Row> times, memory;
    std::vector<std::vector<std::string>> floors;
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const std::string bytes = (dir / ("history-" + std::to_string(k) + ".out")).string();
        if (CaptureTo(cases[k].args, bytes) != 0) {
            std::fprintf(stderr, "%s: the tool failed\n", cases[k].what.c_str());
            ++failures;
        }
        floors.push_back(Cat({floor, bytes}, cases[k].files));
        times.push_back(Row{cases[k].what,
                            "read + group by a hash + write the same bytes",
                            "s",
                            cases[k].goal,
                            {},
                            {}});
        memory.push_back(Row{"  its peak RSS", "the floor's", "MiB", "", {}, {}});
    }
    for (int round = 0; round < rounds; ++round)
        for (std::size_t k = 0; k < cases.size(); ++k) {
            const Result t = Spawn(cases[k].args);
            const Result f = Spawn(floors[k]);
            if (t.status != 0 || f.status != 0) {
                std::fprintf(stderr, "%s: exit status %d, floor %d\n", cases[k].what.c_str(),
                             t.status, f.status);
                ++failures;
            }
            times[k].thing.push_back(t.seconds);
            times[k].base.push_back(f.seconds);
            memory[k].thing.push_back(t.maxRssMiB);
            memory[k].base.push_back(f.maxRssMiB);
        }
    for (std::size_t k = 0; k < cases.size(); ++k) {
        table.push_back(times[k]);
        if (cases[k].rss) table.push_back(memory[k]);
    }
}

// show's JSON Lines of the season beside the lean floor's, byte-equal
// first.
Row JsonlRow(const std::string& tool, const std::string& floor,
             const std::vector<std::string>& season, int rounds, int& failures) {
    const std::vector<std::string> show = Cat({tool, "show", "--format", "jsonl"}, season);
    const std::vector<std::string> lean = Cat({floor, "--jsonl"}, season);
    const Result a = Spawn(show, true);
    const Result b = Spawn(lean, true);
    const bool equal = a.hash == b.hash && a.bytes == b.bytes;
    std::fprintf(stderr, "JSON Lines of 100,000 records: %llu bytes, the floor's %llu, %s\n",
                 a.bytes, b.bytes, equal ? "equal" : "DIFFERENT");
    if (!equal) ++failures;
    Row row{"show --format jsonl, the same season → JSON Lines",
            "plain C++, no Qt, the same bytes",
            "s",
            "≤ 1.25",
            {},
            {}};
    for (int k = 0; k < rounds; ++k) {
        const Result t = Spawn(show);
        const Result f = Spawn(lean);
        if (t.status != 0 || f.status != 0) ++failures;
        row.thing.push_back(t.seconds);
        row.base.push_back(f.seconds);
    }
    return row;
}

// Runs argv with standard output and standard error into files; its exit
// status.
int CaptureBoth(const std::vector<std::string>& args, const std::string& out,
                const std::string& err) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644), 1);
        ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644), 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The race and the day that the history --db rows choose from the season:
// the first meeting day of course 0, and its eleventh race.
const std::vector<std::string> kDbDay = {"--course",  "0", "--date", "2026-01-01",
                                         "--meeting", "1", "--day",  "1"};
const std::vector<std::string> kDbRace = Cat(kDbDay, {"--number", "11"});

// history --db of one race and of one day of the season's database at
// target, beside quillora-dbread-floor: the same indexed query through the
// engine's own C library, then the tool's own bytes, captured once and
// compared with the floor's before the rounds. A day's key matches twelve
// races, which history names on standard error (a usage error, exit 2)
// rather than giving twelve histories; the floor writes the same bytes
// there.
void DbReadRows(const std::string& tool, const std::string& floor, const std::string& target,
                const std::string& engine, const fs::path& dir, int rounds, std::vector<Row>& table,
                int& failures) {
    struct Case {
        std::string what;
        std::vector<std::string> select;
        int status;  // the tool's
    };
    const Case cases[] = {
        {"history --db of one race of the season's " + engine +
             " database (100,000 records) → text",
         kDbRace, 0},
        {"  of one day (12 races of a course: the races named, exit 2)", kDbDay, 2},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> run = Cat({tool, "history", "--db", target}, c.select);
        const std::string out = (dir / "dbread.out").string(), err = (dir / "dbread.err").string();
        const int status = CaptureBoth(run, out, err);
        const bool onErr = c.status != 0;
        const std::string bytes = (dir / ("dbread-" + engine + std::to_string(onErr))).string();
        fs::rename(onErr ? err : out, bytes);
        std::vector<std::string> lean = {floor};
        if (onErr) lean.push_back("--stderr");
        lean = Cat(Cat(lean, {bytes, target}), c.select);
        const int floorStatus = CaptureBoth(lean, out, err);
        const std::string mine = ReadWhole(bytes), theirs = ReadWhole(onErr ? err : out);
        const bool equal = status == c.status && floorStatus == 0 && mine == theirs;
        std::fprintf(stderr, "history --db (%s, %s): exit %d, %zu bytes, the floor's %zu, %s\n",
                     engine.c_str(), onErr ? "a day" : "a race", status, mine.size(), theirs.size(),
                     equal ? "equal" : "DIFFERENT");
        if (!equal || mine.empty()) ++failures;
        Row row{c.what,
                "the same indexed query by " +
                    std::string(engine == "SQLite" ? "the sqlite3 C API" : "libpq") +
                    ", the same bytes written",
                "s",
                onErr ? "" : "≤ 2",
                {},
                {}};
        for (int k = 0; k < rounds; ++k) {
            const Result t = Spawn(run);
            const Result f = Spawn(lean);
            if (t.status != c.status || f.status != 0) {
                std::fprintf(stderr, "%s: exit status %d, floor %d\n", c.what.c_str(), t.status,
                             f.status);
                ++failures;
            }
            row.thing.push_back(t.seconds);
            row.base.push_back(f.seconds);
        }
        table.push_back(row);
    }
}

// Ten seasons in the season's count of files: each file holds its
// records, then the same records under nine other years (the race date's
// year 2016 to 2024, the rest of each record as it was), so that the races
// of each copy are new ones. The same count of names as the season, as a
// name costs the tool memory of its own (the command line and its list).
std::vector<std::string> TenSeasons(const std::vector<std::string>& season, const fs::path& dir) {
    fs::create_directories(dir);
    std::vector<std::string> all;
    for (const std::string& name : season) {
        const std::string records = ReadWhole(name);
        std::string bytes = records;
        for (int copy = 0; copy < 9; ++copy) {
            std::string again = records;
            const std::string year = std::to_string(2016 + copy);
            for (std::size_t at = 0; at + odds::kRecordSize <= again.size();
                 at += odds::kRecordSize)
                again.replace(at + odds::field::kYear, 4, year);
            bytes += again;
        }
        const fs::path to = dir / fs::path(name).filename();
        WriteFile(to, bytes);
        all.push_back(to.string());
    }
    return all;
}

// The SQLite rows of history --db, and the peak RSS of store and of history
// --db at ten seasons beside one: each store into a new file, once (a
// season's store takes some 15 s, ten seasons' ten times as long).
void DbReadSqliteRows(const std::string& tool, const std::string& floor,
                      const std::vector<std::string>& season, const fs::path& dir, int rounds,
                      std::vector<Row>& table, int& failures) {
    const std::string one = (dir / "read1.sqlite").string(), ten = (dir / "read10.sqlite").string();
    const Result a = Spawn(Cat({tool, "store", "--db", one}, season));
    if (a.status != 0) ++failures;
    DbReadRows(tool, floor, one, "SQLite", dir, rounds, table, failures);

    std::fprintf(stderr, "writing ten seasons in 1,000 files...\n");
    const std::vector<std::string> all = TenSeasons(season, dir / "ten");
    const Result b = Spawn(Cat({tool, "store", "--db", ten}, all));
    if (b.status != 0) ++failures;
    std::fprintf(stderr, "store of 1,000,000 records into SQLite: %.1f s (one season %.1f s)\n",
                 b.seconds, a.seconds);
    fs::remove_all(dir / "ten");
    table.push_back(
        Row{"peak RSS of store, ten seasons (1,000,000 records, 1,000 files) into a new SQLite "
            "file",
            "the same for one season (100,000 records, 1,000 files)",
            "MiB",
            "1.00 ± 0.10",
            {b.maxRssMiB},
            {a.maxRssMiB}});
    Row h{"peak RSS of history --db of one race, ten seasons' SQLite database",
          "the same on one season's",
          "MiB",
          "1.00 ± 0.10",
          {},
          {}};
    const std::vector<std::string> history = {tool, "history", "--db"};
    for (int k = 0; k < rounds; ++k) {
        const Result t = Spawn(Cat(Cat(history, {ten}), kDbRace));
        const Result f = Spawn(Cat(Cat(history, {one}), kDbRace));
        if (t.status != 0 || f.status != 0) ++failures;
        h.thing.push_back(t.maxRssMiB);
        h.base.push_back(f.maxRssMiB);
    }
    table.push_back(h);
    for (const std::string& db : {one, ten}) fs::remove(db);
}

// The watch rows: a running watch and its floor fed files one at a time.

// A program running with its standard output read line by line.
struct Running {
    pid_t pid = -1;
    int out = -1;
    std::string buf;

    // The next line, without its newline; empty at the end.
    std::string Next() {
        for (;;) {
            const std::size_t nl = buf.find('\n');
            if (nl != std::string::npos) {
                std::string line = buf.substr(0, nl);
                buf.erase(0, nl + 1);
                return line;
            }
            char chunk[1 << 16];
            const ssize_t n = ::read(out, chunk, sizeof chunk);
            if (n <= 0) return {};
            buf.append(chunk, std::size_t(n));
        }
    }
    // Reads lines until one holds what.
    bool Until(const std::string& what) {
        for (std::string l = Next(); !l.empty(); l = Next())
            if (l.find(what) != std::string::npos) return true;
        return false;
    }
};

Running Start(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0) std::exit(1);
    Running r;
    r.pid = ::fork();
    if (r.pid == 0) {
        const int err = ::open("/dev/null", O_WRONLY);
        ::dup2(p[1], 1);
        ::dup2(err, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(p[1]);
    r.out = p[0];
    return r;
}

int Stop(Running& r, int sig) {
    if (sig) ::kill(r.pid, sig);
    int status = 0;
    ::waitpid(r.pid, &status, 0);
    ::close(r.out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A value of /proc/PID/status, in kB.
double StatusKb(pid_t pid, const char* key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0) return std::atof(line.c_str() + std::strlen(key));
    return 0;
}

int Descriptors(pid_t pid) {
    int n = 0;
    std::error_code e;
    for (auto it = fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", e);
         it != fs::directory_iterator(); ++it)
        ++n;
    return n;
}

void PutNumber(unsigned char* at, int width, int value, bool zeros = false) {
    char buf[16];
    std::snprintf(buf, sizeof buf, zeros ? "%0*d" : "%*d", width, value);
    std::memcpy(at, buf, std::size_t(width));
}

// Snapshot k of a race: announced k minutes after 06:00, one horse (the
// k-th, round the field) 40 % shorter than in the race's plan, so that each
// snapshot is a sharp fall of one horse from the one before.
odds::RaceRecord Moved(odds::RaceRecord rec, int k) {
    namespace f = odds::field;
    PutNumber(rec.bytes + f::kAnnounced, 2, 6 + k / 60, true);
    PutNumber(rec.bytes + f::kAnnounced + 2, 2, k % 60, true);
    // Each snapshot another horse than the one before, so that every one
    // falls from where it stood.
    const int entered = std::min(odds::kHorses, odds::ReadNumField(rec.bytes + f::kEntries, 2));
    std::vector<int> priced;
    for (int h = 1; h <= entered; ++h) {
        const unsigned char* at = rec.bytes + odds::WinFieldOffset(h);
        if (at[0] != '*' && at[0] != '-' && at[0] != '/' &&
            odds::ReadNumField(at, odds::kWinWidth) >= 30)
            priced.push_back(h);
    }
    if (priced.size() >= 2) {
        unsigned char* at =
            rec.bytes + odds::WinFieldOffset(priced[std::size_t(k) % priced.size()]);
        PutNumber(at, odds::kWinWidth, odds::ReadNumField(at, odds::kWinWidth) * 6 / 10, true);
    }
    return rec;
}

std::string Bytes(const odds::RaceRecord& r) {
    return std::string(reinterpret_cast<const char*>(r.bytes), sizeof r.bytes);
}

// Writes a file as a downloader finishing it: written, then closed; the
// time of the close.
double Land(const fs::path& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) std::exit(1);
    const double at = Now();
    ::close(fd);
    return at;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size() - 1) + 0.5))];
}

// From a file's close to the watch's stored event and alert line, with the
// season stored under it, beside the floor's wake-up, one transaction of
// prepared inserts of the same rows into a copy of the same database, and
// one line.
void WatchLatencyRows(const std::string& tool, const std::string& floor,
                      const std::vector<std::string>& season, const fs::path& dir, int reps,
                      std::vector<Row>& table, int& failures) {
    const std::string db = (dir / "watch.sqlite").string(),
                      floorDb = (dir / "wfloor.sqlite").string();
    std::fprintf(stderr, "storing the season under the watch...\n");
    if (Spawn(Cat({tool, "store", "--db", db}, season)).status != 0) {
        std::fprintf(stderr, "watch rows: the season was not stored\n");
        ++failures;
        return;
    }
    fs::copy_file(db, floorDb, fs::copy_options::overwrite_existing);
    const fs::path in = dir / "watched", floorIn = dir / "floored";
    fs::create_directories(in);
    fs::create_directories(floorIn);
    Running w = Start({tool, "watch", "--db", db, in.string()});
    Running f = Start({floor, "--watch", floorDb, floorIn.string()});
    if (!w.Until("\"watching\"") || !f.Until("ready")) {
        std::fprintf(stderr, "watch rows: the watch or its floor did not start\n");
        ++failures;
        return;
    }
    oddsgen::DayOptions o;
    o.course = 5;
    o.date = {2026, 12, 27};
    o.meeting = 5;
    o.day = 8;
    o.seed = 1227;
    const odds::RaceRecord base = oddsgen::BuildRecord(oddsgen::PlanDay(o)[10]);
    const int files = 100 * reps, warm = 3;
    std::vector<double> tool_, floor_;
    for (int k = 0; k < files + warm; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "w%04d.odds", k);
        const std::string bytes = Bytes(Moved(base, k));
        const double t0 = Land(in / name, bytes);
        // Its lines up to the file's summary; the first snapshot has none
        // before it to fall from.
        double t1 = 0;
        bool ok = false;
        for (std::string l = w.Next(); !l.empty(); l = w.Next()) {
            if (!t1 && l.find("\"event\":\"alert\"") != std::string::npos) t1 = Now();
            if (l.find("\"event\":\"file\"") != std::string::npos) {
                ok = k == 0 || t1 > 0;
                break;
            }
        }
        const double f0 = Land(floorIn / name, bytes);
        const bool fok = f.Until("stored");
        const double f1 = Now();
        if (!ok || !fok) {
            std::fprintf(stderr, "watch rows: file %d not told\n", k);
            ++failures;
            break;
        }
        if (k >= warm) {
            tool_.push_back(t1 - t0);
            floor_.push_back(f1 - f0);
        }
    }
    Land(floorIn / "stop", "");
    Stop(f, 0);
    Stop(w, SIGTERM);
    const std::string fl =
        "inotify wake-up + one transaction of prepared inserts (sqlite3 C "
        "API) + one line";
    table.push_back(
        Row{"watch: a file's close → its stored event and alert line, median (one "
            "race, 100,000 records stored under it)",
            fl, "s", "", tool_, floor_});
    table.push_back(Row{"  the same, 99th percentile",
                        fl + ", its 99th percentile",
                        "s",
                        "≤ 1.5",
                        {Percentile(tool_, 0.99)},
                        {Percentile(floor_, 0.99)}});
    fs::remove(db);
    fs::remove(floorDb);
}

// A day of 2,000 snapshots (a course's twelve races a file, three courses
// in turn, a minute apart) through one watch: its peak memory and its
// descriptors after all of them against after the first 100.
void WatchDayRows(const std::string& tool, const fs::path& dir, std::vector<Row>& table,
                  int& failures) {
    const std::string db = (dir / "day.sqlite").string();
    const fs::path in = dir / "day";
    fs::create_directories(in);
    Running w = Start({tool, "watch", "--db", db, in.string()});
    if (!w.Until("\"watching\"")) {
        ++failures;
        return;
    }
    std::vector<std::vector<odds::RaceRecord>> courses;
    for (int course : {4, 5, 8}) {
        oddsgen::DayOptions o;
        o.course = course;
        o.date = {2026, 12, 28};
        o.meeting = 5;
        o.day = 9;
        o.seed = std::uint64_t(1228 + course);
        std::vector<odds::RaceRecord> races;
        for (const oddsgen::Race& r : oddsgen::PlanDay(o)) races.push_back(oddsgen::BuildRecord(r));
        courses.push_back(races);
    }
    double rss100 = 0, rss = 0;
    int fd100 = 0, fds = 0;
    for (int k = 0; k < 2000; ++k) {
        std::string bytes;
        for (const odds::RaceRecord& r : courses[std::size_t(k % 3)])
            bytes += Bytes(Moved(r, k / 3));
        char name[32];
        std::snprintf(name, sizeof name, "d%04d.odds", k);
        Land(in / name, bytes);
        if (!w.Until("\"event\":\"file\"")) {
            std::fprintf(stderr, "watch day: file %d not told\n", k);
            ++failures;
            break;
        }
        if (k == 99) {
            rss100 = StatusKb(w.pid, "VmHWM:") / 1024;
            fd100 = Descriptors(w.pid);
        }
        if ((k + 1) % 250 == 0)
            std::fprintf(stderr, "watch day: after %d files peak RSS %.1f MiB, RSS %.1f MiB\n",
                         k + 1, StatusKb(w.pid, "VmHWM:") / 1024, StatusKb(w.pid, "VmRSS:") / 1024);
    }
    rss = StatusKb(w.pid, "VmHWM:") / 1024;
    fds = Descriptors(w.pid);
    Stop(w, SIGTERM);
    std::fprintf(stderr, "watch day: %d descriptors after 100 files, %d after 2,000\n", fd100, fds);
    if (fds > fd100) ++failures;
    table.push_back(Row{"watch: peak RSS after a day of 2,000 snapshots (24,000 records)",
                        "the same watch after its first 100",
                        "MiB",
                        "1.00 ± 0.10",
                        {rss},
                        {rss100}});
    table.push_back(Row{"  its open descriptors after the 2,000",
                        "after the first 100",
                        "fd",
                        "1.00",
                        {double(fds)},
                        {double(fd100)}});
    fs::remove(db);
}

// movers of a stored race day against the one SQL query that ranks the same
// moves.
void MoversRow(const std::string& tool, const std::string& floor, const fs::path& dir, int reps,
               std::vector<Row>& table, int& failures) {
    const std::vector<std::string> day = RaceDay(dir / "movers-day");
    const std::string db = (dir / "movers.sqlite").string();
    if (Spawn(Cat({tool, "store", "--db", db}, day)).status != 0) {
        ++failures;
        return;
    }
    const std::vector<std::string> movers = {tool, "movers", "--db", db, "--format", "csv"};
    const std::vector<std::string> query = {floor, "--movers", db};
    Spawn(movers);
    Spawn(query);
    Row row{"movers --db of a stored race day (36 races × 60 snapshots) → CSV",
            "the SQL query ranking the same win moves (sqlite3 C API)",
            "s",
            "≤ 1.5",
            {},
            {}};
    for (int k = 0; k < 2 * reps; ++k) {
        const Result t = Spawn(movers);
        const Result f = Spawn(query);
        if (t.status != 0 || f.status != 0) ++failures;
        row.thing.push_back(t.seconds);
        row.base.push_back(f.seconds);
    }
    table.push_back(row);
    fs::remove(db);
}
}  // namespace

int main(int argc, char** argv) {
    int reps = 5;
    std::string rows = "csv,jsonl,rss,history,startup,store,pg,season,raceday,scale,dbread,watch";
    std::string outPath, keepPath;
    for (int k = 1; k + 1 < argc; k += 2) {
        if (!std::strcmp(argv[k], "--reps")) reps = std::max(1, std::atoi(argv[k + 1]));
        if (!std::strcmp(argv[k], "--rows")) rows = argv[k + 1];
        if (!std::strcmp(argv[k], "--out")) outPath = argv[k + 1];
        if (!std::strcmp(argv[k], "--keep")) keepPath = argv[k + 1];
    }
    const auto wanted = [&](const char* row) { return rows.find(row) != std::string::npos; };
    const std::string tool = QUILLORA_ODDS, csvFloor = CSV_FLOOR, readFloor = READ_FLOOR,
                      storeFloor = STORE_FLOOR, historyFloor = HISTORY_FLOOR,
                      storeFloorPg = STORE_FLOOR_PG, dbreadFloor = DBREAD_FLOOR,
                      dbreadFloorPg = DBREAD_FLOOR_PG;

    char tmpl[] = "/tmp/quillora-clibench-XXXXXX";
    if (!::mkdtemp(tmpl)) return 1;
    const fs::path dir = tmpl;
    std::vector<Row> table;
    int failures = 0;
    const auto check = [&](const Result& r, const char* what) {
        if (r.status != 0) {
            std::fprintf(stderr, "%s: exit status %d\n", what, r.status);
            ++failures;
        }
    };

    std::vector<std::string> season;
    if (wanted("csv") || wanted("jsonl") || wanted("rss") || wanted("store") || wanted("pg") ||
        wanted("season") || wanted("dbread") || wanted("watch")) {
        std::fprintf(stderr, "writing a season of 100,000 records in 1,000 files...\n");
        season = Season(dir / "season", 1000);
    }

    if (wanted("csv") || wanted("rss")) {
        const std::vector<std::string> little(season.begin(), season.begin() + 10);
        const std::vector<std::string> show = {tool, "show", "--format", "csv"};
        // The floor must write the very bytes of the tool.
        const Result a = Spawn(Cat(show, season), true);
        const Result b = Spawn(Cat({csvFloor}, season), true);
        std::fprintf(stderr, "CSV of 100,000 records: %llu bytes, the floor's %llu, %s\n", a.bytes,
                     b.bytes, a.hash == b.hash && a.bytes == b.bytes ? "equal" : "DIFFERENT");
        if (a.hash != b.hash || a.bytes != b.bytes) ++failures;
        Row csv{"show --format csv, 100,000 records (123 MB) in 1,000 files → CSV",
                "plain C++, no Qt, the same bytes",
                "s",
                "≤ 1.25",
                {},
                {}};
        Row rss{"peak RSS of that show, 100,000 records",
                "the same for 1,000 records (10 files)",
                "MiB",
                "1.00 ± 0.10",
                {},
                {}};
        for (int k = 0; k < reps; ++k) {
            const Result t = Spawn(Cat(show, season));
            const Result f = Spawn(Cat({csvFloor}, season));
            check(t, "show");
            check(f, "floor");
            csv.thing.push_back(t.seconds);
            csv.base.push_back(f.seconds);
            rss.thing.push_back(t.maxRssMiB);
            rss.base.push_back(Spawn(Cat(show, little)).maxRssMiB);
        }
        if (wanted("csv")) table.push_back(csv);
        if (wanted("rss")) table.push_back(rss);
    }

    if (wanted("jsonl")) table.push_back(JsonlRow(tool, csvFloor, season, reps, failures));

    if (wanted("store")) {
        // Into a new file each round; the second run finds every snapshot
        // stored. The files stay in the page cache, as the database's
        // writes reach the disk at each commit for both sides alike.
        const std::string db = (dir / "odds.sqlite").string();
        const std::string floorDb = (dir / "floor.sqlite").string();
        const std::vector<std::string> store = Cat({tool, "store", "--db", db}, season);
        const auto fresh = [&](const std::string& path) {
            for (const char* end : {"", "-journal"}) fs::remove(path + end);
        };
        Row first{"store of 100,000 records (1,000 files) into a new SQLite file",
                  "the same rows by the sqlite3 C API, prepared statements, one transaction",
                  "s",
                  "≤ 1.5",
                  {},
                  {}};
        Row again{"  the same store again (nothing new)", "the first store", "s", "≤ 0.5", {}, {}};
        std::vector<double> seasonRss;
        // Some 40 seconds a round: half the rounds of the other rows.
        for (int k = 0; k < std::max(1, (reps + 1) / 2); ++k) {
            fresh(db);
            const Result t = Spawn(store);
            const Result t2 = Spawn(store);
            fresh(floorDb);
            const Result f = Spawn(Cat({storeFloor, floorDb}, season));
            check(t, "store");
            check(t2, "store again");
            check(f, "store floor");
            first.thing.push_back(t.seconds);
            first.base.push_back(f.seconds);
            seasonRss.push_back(t.maxRssMiB);
            again.thing.push_back(t2.seconds);
            again.base.push_back(t.seconds);
        }
        table.push_back(first);
        table.push_back(again);

        // One new file into the season's database, which the last round
        // left: a file of a day not stored yet each time, for either side.
        const int rounds = std::max(1, reps);
        const std::vector<std::string> more = Season(dir / "more", 1000 + 2 * rounds);
        Row one{"store of one new file (100 records) into the season's SQLite database",
                "the same rows appended by the sqlite3 C API, one transaction",
                "s",
                "≤ 1.5",
                {},
                {}};
        for (int k = 0; k < rounds; ++k) {
            const Result t = Spawn({tool, "store", "--db", db, more[std::size_t(1000 + 2 * k)]});
            const Result f =
                Spawn({storeFloor, "--append", floorDb, more[std::size_t(1001 + 2 * k)]});
            check(t, "store of one file");
            check(f, "store floor of one file");
            one.thing.push_back(t.seconds);
            one.base.push_back(f.seconds);
        }
        fs::remove_all(dir / "more");
        table.push_back(one);

        // Memory flat in the input: the race cache is bounded.
        Row rss{"peak RSS of store, a season (100,000 records) into a new SQLite file",
                "the same for a tenth of it (10,000 records)",
                "MiB",
                "1.00 ± 0.10",
                seasonRss,
                {}};
        const std::vector<std::string> tenth(season.begin(), season.begin() + 100);
        for (int k = 0; k < std::max(1, (reps + 1) / 2); ++k) {
            fresh(db);
            const Result t = Spawn(Cat({tool, "store", "--db", db}, tenth));
            check(t, "store of a tenth");
            rss.base.push_back(t.maxRssMiB);
        }
        fresh(db);
        fresh(floorDb);
        table.push_back(rss);
    }

    const std::string pgBin = wanted("pg") || wanted("dbread") ? PgBin() : std::string();
    if (wanted("pg") && pgBin.empty())
        std::fprintf(stderr, "no PostgreSQL server programs: the PostgreSQL rows left out\n");
    if (!pgBin.empty()) {
        // A server of its own on a Unix socket in the folder, run by an
        // unprivileged user when the bench runs as root; fsync off for both
        // sides alike.
        const fs::path pg = dir / "pg";
        fs::create_directories(pg);
        fs::permissions(dir, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        const bool root = ::geteuid() == 0;
        if (root && ::chown(pg.c_str(), 65534, 65534) != 0) return 1;
        const std::string as = root ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
        const std::string data = (pg / "data").string();
        const bool up = std::system((as + pgBin + "/initdb -D " + data +
                                     " -U postgres -A trust -E UTF8 --no-locale -N >/dev/null")
                                        .c_str()) == 0 &&
                        std::system((as + pgBin + "/pg_ctl -D " + data + " -w -l " +
                                     (pg / "log").string() + " -o \"-k " + pg.string() +
                                     " -c listen_addresses='' -c fsync=off\" start >/dev/null")
                                        .c_str()) == 0 &&
                        std::system((pgBin + "/psql -X -q -h " + pg.string() +
                                     " -U postgres -d postgres -c 'CREATE DATABASE bench'")
                                        .c_str()) == 0;
        if (!up) {
            std::fprintf(stderr, "the PostgreSQL server did not start\n");
            ++failures;
        } else {
            const std::string url = "postgresql:///bench?host=" + pg.string() + "&user=postgres";
            const std::vector<std::string> store = Cat({tool, "store", "--db", url}, season);
            const Result first = Spawn(store);
            check(first, "store into PostgreSQL");
            std::fprintf(stderr, "first store of the season into PostgreSQL: %.2f s, %.1f MiB\n",
                         first.seconds, first.maxRssMiB);
            Row again{"store again of the season (100,000 records) into PostgreSQL (nothing new)",
                      "read() of the files + one key query by libpq, the stored records compared",
                      "s",
                      "≤ 1.5",
                      {},
                      {}};
            for (int k = 0; k < reps; ++k) {
                const Result t = Spawn(store);
                const Result f = Spawn(Cat({storeFloorPg, url}, season));
                check(t, "store again into PostgreSQL");
                check(f, "PostgreSQL store floor");
                again.thing.push_back(t.seconds);
                again.base.push_back(f.seconds);
            }
            table.push_back(again);

            const std::vector<std::string> more = Season(dir / "more-pg", 1000 + 2 * reps);
            Row one{"store of one new file (100 records) into the season's PostgreSQL database",
                    "the same rows by libpq: one transaction, races and ids in a statement "
                    "each, COPY",
                    "s",
                    "≤ 1.5",
                    {},
                    {}};
            for (int k = 0; k < reps; ++k) {
                const Result t =
                    Spawn({tool, "store", "--db", url, more[std::size_t(1000 + 2 * k)]});
                const Result f =
                    Spawn({storeFloorPg, "--append", url, more[std::size_t(1001 + 2 * k)]});
                check(t, "store of one file into PostgreSQL");
                check(f, "PostgreSQL floor of one file");
                one.thing.push_back(t.seconds);
                one.base.push_back(f.seconds);
            }
            fs::remove_all(dir / "more-pg");
            table.push_back(one);
            if (wanted("dbread"))
                DbReadRows(tool, dbreadFloorPg, url, "PostgreSQL", dir, 4 * reps, table, failures);
        }
        std::system(
            (as + pgBin + "/pg_ctl -D " + data + " -m immediate stop >/dev/null 2>&1").c_str());
    }

    if (wanted("dbread"))
        DbReadSqliteRows(tool, dbreadFloor, season, dir, 4 * reps, table, failures);

    if (wanted("history")) {
        const std::vector<std::string> snaps = Snapshots(dir / "snapshots", 1000);
        const std::vector<std::string> history = {tool, "history", "--race", "0"};
        Row h{"history of one race over 1,000 snapshot files → text (207 horses and pairs)",
              "reading those files",
              "s",
              "≤ 1.5",
              {},
              {}};
        Row hw{"  the same, --kind win (18 horses)", "reading those files", "s", "", {}, {}};
        Row hj{"  the same, all tables → JSON", "reading those files", "s", "", {}, {}};
        Row hs{"  of the text history, what follows start-up (history − --version)",
               "reading those files",
               "s",
               "",
               {},
               {}};
        Spawn(Cat(history, snaps));
        Spawn(Cat({readFloor}, snaps));
        for (int k = 0; k < 4 * reps; ++k) {
            const Result t = Spawn(Cat(history, snaps));
            const Result f = Spawn(Cat({readFloor}, snaps));
            const Result w = Spawn(Cat(Cat(history, {"--kind", "win"}), snaps));
            const Result j = Spawn(Cat(Cat(history, {"--format", "json"}), snaps));
            const Result v = Spawn({tool, "--version"});
            check(t, "history");
            check(w, "history win");
            check(j, "history json");
            h.thing.push_back(t.seconds);
            hw.thing.push_back(w.seconds);
            hj.thing.push_back(j.seconds);
            hs.thing.push_back(t.seconds - v.seconds);
            for (Row* r : {&h, &hw, &hj, &hs}) r->base.push_back(f.seconds);
        }
        for (const Row& r : {h, hw, hj, hs}) table.push_back(r);
    }

    if (wanted("season") || wanted("raceday") || wanted("scale")) {
        std::vector<HistoryCase> cases;
        if (wanted("season")) {
            const std::vector<std::string> h = {tool, "history", "--race", "0"};
            cases.push_back(
                {"history --race 0 of the season's 1,000 files (100,000 records) → text",
                 Cat(h, season), season, "≤ 1.5", true});
        }
        if (wanted("raceday")) {
            const std::vector<std::string> day = RaceDay(dir / "raceday");
            const std::vector<std::string> h = {tool, "history"};
            cases.push_back(
                {"history of a race day (36 races × 60 snapshots, 180 files), all "
                 "races → text",
                 Cat(h, day), day, "≤ 1.5", false});
            cases.push_back(
                {"  the same → JSON", Cat(Cat(h, {"--format", "json"}), day), day, "≤ 1.5", false});
            cases.push_back(
                {"  the same → CSV", Cat(Cat(h, {"--format", "csv"}), day), day, "≤ 1.5", true});
        }
        if (wanted("scale"))
            for (int races : {12500, 25000, 50000, 100000}) {
                const std::vector<std::string> files =
                    ManyRaces(dir / ("races" + std::to_string(races)), races);
                char what[96];
                std::snprintf(what, sizeof what,
                              "history --race 0 of %d races (one record each) → text", races);
                cases.push_back({what, Cat({tool, "history", "--race", "0"}, files), files,
                                 races == 100000 ? "≤ 1.5, linear" : "", true});
            }
        HistoryRows(cases, historyFloor, dir, 2 * reps, table, failures);
    }

    if (wanted("watch")) {
        WatchLatencyRows(tool, WATCH_FLOOR, season, dir, reps, table, failures);
        WatchDayRows(tool, dir, table, failures);
        MoversRow(tool, WATCH_FLOOR, dir, reps, table, failures);
    }

    if (wanted("startup")) {
        const std::string one = (dir / "one.odds").string();
        WriteFile(one, oddsgen::WriteDay(oddsgen::PlanDay(oddsgen::DayOptions{})));
        Row s{"one list of a single file: start-up to exit",
              "the same tool's --version",
              "s",
              "≤ 1.1",
              {},
              {}};
        Spawn({tool, "list", one});
        Spawn({tool, "--version"});
        for (int k = 0; k < 20 * reps; ++k) {
            const Result t = Spawn({tool, "list", one});
            const Result f = Spawn({tool, "--version"});
            check(t, "list");
            s.thing.push_back(t.seconds);
            s.base.push_back(f.seconds);
        }
        table.push_back(s);
    }

    // The data stays for a profiler's runs where it was asked to.
    if (!keepPath.empty())
        fs::rename(dir, keepPath);
    else
        fs::remove_all(dir);
    char when[64];
    const std::time_t now = std::time(nullptr);
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
    std::string text =
        std::string(when) + ", " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) +
        " cores (nproc), " + std::to_string(reps) +
        " rounds a row (history 4×, history of many races 2×, start-up 20×, store ½×), "
        "medians\n\n"
        "| quillora-odds | now | floor beside it | ratio | goal |\n"
        "|---|---|---|---|---|\n";
    for (const Row& r : table) text += Line(r) + "\n";
    std::fputs(text.c_str(), stdout);
    if (!outPath.empty()) std::ofstream(outPath) << text;
    return failures ? 1 : 0;
}
