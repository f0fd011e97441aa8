/*
 * Measures a watch process from outside, by dropping files into its directory and reading the
 * lines it prints. Start launches a program with its output on a pipe, Running::Until waits for
 * the line that says it is ready, Land writes a file and gives the time, and Stop ends and reaps
 * the process. Moved makes each new file differ from the one before. The row functions append to
 * the caller's table and count what went wrong in failures, so one failed measurement does not end
 * the whole run.
 */
#include "bench/cli_bench.h"

namespace clibench {
namespace {

// A started program: its process, the read end of its output, and the bytes read but not yet
// handed out. Nothing is released by itself, so whoever calls Start must call Stop.
struct Running {
    pid_t pid = -1;
    int out = -1;
    std::string buf;

    // The next line, without its newline; empty at the end.
    std::string Next() {
        // Lines already held are served first, and read blocks only when no whole line is left.
        // "a\nb\nc" gives "a", then "b", then waits for the rest of the third. Text without a
        // newline at the end of output is dropped, and an empty line looks like the end to the
        // callers.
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
        // The lines passed over and the matching one are used up, so a later call sees only what
        // follows.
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
    // O_CLOEXEC also keeps a program started later from holding the pipe of one still running.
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

// With sig 0 no signal is sent, and the wait lasts until the program exits by itself. The read end
// is closed only after that, so the program does not meet a broken pipe while finishing.
int Stop(Running& r, int sig) {
    if (sig) ::kill(r.pid, sig);
    int status = 0;
    ::waitpid(r.pid, &status, 0);
    ::close(r.out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A value of /proc/PID/status, in kB.
double StatusKb(pid_t pid, const char* key) {
    // A key is matched only at the start of a line and should include its colon. For "VmHWM: 20480
    // kB" atof skips the blanks, stops at the unit and gives 20480. A key not found gives 0.
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0) return std::atof(line.c_str() + std::strlen(key));
    return 0;
}

int Descriptors(pid_t pid) {
    int n = 0;
    std::error_code e;
    // Each entry is one open descriptor of that process. If the directory cannot be read, the
    // iterator equals the end and the count is 0.
    for (auto it = fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", e);
         it != fs::directory_iterator(); ++it)
        ++n;
    return n;
}

void PutNumber(unsigned char* at, int width, int value, bool zeros = false) {
    char buf[16];
    // Goes through a buffer because snprintf adds a terminating zero, which would overwrite the
    // byte after the field. The value must fit the width, since only width bytes are copied: 42 in
    // five places gives "00042" with zeros.
    std::snprintf(buf, sizeof buf, zeros ? "%0*d" : "%*d", width, value);
    std::memcpy(at, buf, std::size_t(width));
}

// Snapshot k of a race: announced k minutes after 06:00, one horse (the
// k-th, round the field) 40 % shorter than in the race's plan, so that each
// snapshot is a sharp fall of one horse from the one before.
odds::RaceRecord Moved(odds::RaceRecord rec, int k) {
    namespace f = odds::field;
    // k = 75 gives 07 and 15.
    PutNumber(rec.bytes + f::kAnnounced, 2, 6 + k / 60, true);
    PutNumber(rec.bytes + f::kAnnounced + 2, 2, k % 60, true);
    // Each snapshot another horse than the one before, so that every one
    // falls from where it stood.
    const int entered = std::min(odds::kHorses, odds::ReadNumField(rec.bytes + f::kEntries, 2));
    std::vector<int> priced;
    for (int h = 1; h <= entered; ++h) {
        const unsigned char* at = rec.bytes + odds::WinFieldOffset(h);
        // Marker cells hold no number. Odds are in tenths, so 30 means 3.0, and the shortest price
        // after the cut is 18, or 1.8.
        if (at[0] != '*' && at[0] != '-' && at[0] != '/' &&
            odds::ReadNumField(at, odds::kWinWidth) >= 30)
            priced.push_back(h);
    }
    // With a single priced horse each snapshot would shorten the same one and show no fall after
    // the first, so nothing is moved then.
    if (priced.size() >= 2) {
        unsigned char* at =
            rec.bytes + odds::WinFieldOffset(priced[std::size_t(k) % priced.size()]);
        // rec is a copy of the plan's record, so cuts do not add up over the snapshots: 125
        // becomes 75, and is 125 again in the next one, when another horse's turn comes.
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
    // Read before the close, since the close can wake a watcher before the call returns here. The
    // latency therefore includes the close itself.
    const double at = Now();
    ::close(fd);
    return at;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    // Nearest rank, without interpolation: of 100 values, p = 0.99 gives index 98, the second
    // largest. The min keeps the index within the values.
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size() - 1) + 0.5))];
}

}  // namespace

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
    // Copied after the store has exited and before either watcher opens its database, so both
    // start from the same rows.
    fs::copy_file(db, floorDb, fs::copy_options::overwrite_existing);
    const fs::path in = dir / "watched", floorIn = dir / "floored";
    fs::create_directories(in);
    fs::create_directories(floorIn);
    Running w = Start({tool, "watch", "--db", db, in.string()});
    Running f = Start({floor, "--watch", floorDb, floorIn.string()});
    // Both must be ready before the first file lands, so that their start-up stays out of the
    // samples.
    if (!w.Until("\"watching\"") || !f.Until("ready")) {
        std::fprintf(stderr, "watch rows: the watch or its floor did not start\n");
        ++failures;
        return;
    }
    const oddsgen::DayOptions o{
        .course = 5, .date = {2026, 12, 27}, .meeting = 5, .day = 8, .seed = 1227};
    // The eleventh race of the day, used for each of the files.
    const odds::RaceRecord base = oddsgen::BuildRecord(oddsgen::PlanDay(o)[10]);
    // The first three files go through both programs but are not sampled. reps = 3 makes 303 files
    // and 300 samples.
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
            // Only the first alert line sets the time. Reading goes on to the file's summary, so
            // no line of this file is left over for the next one.
            if (!t1 && l.find("\"event\":\"alert\"") != std::string::npos) t1 = Now();
            if (l.find("\"event\":\"file\"") != std::string::npos) {
                ok = k == 0 || t1 > 0;
                break;
            }
        }
        // The floor gets the same bytes only after the tool has told its file, so the two do not
        // work on a file at the same time.
        const double f0 = Land(floorIn / name, bytes);
        const bool fok = f.Until("stored");
        const double f1 = Now();
        // One missing answer ends the loop, and the rows are made from the samples taken so far.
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
    // The floor gets no signal from Stop. It is given a file named "stop" and then waited for.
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
    // One value on each side, so the median is that value and the printed ratio is that of the two
    // percentiles.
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
    // The records are built once for each course. Moved works on copies, so they serve for the
    // whole day.
    std::vector<std::vector<odds::RaceRecord>> courses;
    for (const oddsgen::DayOptions& o : ThreeCourses({2026, 12, 28}, 5, 9, 1228)) {
        std::vector<odds::RaceRecord> races;
        for (const oddsgen::Race& r : oddsgen::PlanDay(o)) races.push_back(oddsgen::BuildRecord(r));
        courses.push_back(races);
    }
    double rss100 = 0, rss = 0;
    int fd100 = 0, fds = 0;
    for (int k = 0; k < 2000; ++k) {
        std::string bytes;
        // The course changes with each file and the minute with every third: k = 7 is the second
        // course at 06:02.
        for (const odds::RaceRecord& r : courses[std::size_t(k % 3)])
            bytes += Bytes(Moved(r, k / 3));
        char name[32];
        std::snprintf(name, sizeof name, "d%04d.odds", k);
        Land(in / name, bytes);
        // Waiting for each file's line keeps files from piling up and empties the pipe, which
        // could otherwise fill and stall the watch.
        if (!w.Until("\"event\":\"file\"")) {
            std::fprintf(stderr, "watch day: file %d not told\n", k);
            ++failures;
            break;
        }
        // k counts from 0, so this is after the hundredth file. VmHWM is the peak so far, not the
        // present size.
        if (k == 99) {
            rss100 = StatusKb(w.pid, "VmHWM:") / 1024;
            fd100 = Descriptors(w.pid);
        }
        if ((k + 1) % 250 == 0)
            std::fprintf(stderr, "watch day: after %d files peak RSS %.1f MiB, RSS %.1f MiB\n",
                         k + 1, StatusKb(w.pid, "VmHWM:") / 1024, StatusKb(w.pid, "VmRSS:") / 1024);
    }
    // Read before Stop, because the figures in /proc go away with the process.
    rss = StatusKb(w.pid, "VmHWM:") / 1024;
    fds = Descriptors(w.pid);
    Stop(w, SIGTERM);
    std::fprintf(stderr, "watch day: %d descriptors after 100 files, %d after 2,000\n", fd100, fds);
    // One descriptor more than after the first 100 files counts as a failure, while fewer do not.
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
    // One untimed run of each, so that neither pays alone for a cold cache in the samples.
    Spawn(movers);
    Spawn(query);
    Row row{"movers --db of a stored race day (36 races × 60 snapshots) → CSV",
            "the SQL query ranking the same win moves (sqlite3 C API)",
            "s",
            "≤ 1.5",
            {},
            {}};
    // The two take turns, so a slow spell of the machine falls on both. A failed run is counted
    // once a round, and its time is still kept.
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

}  // namespace clibench
