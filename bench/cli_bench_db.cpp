// The rows of history --db: a race and a day of a season's database against
// the indexed query, and memory at ten seasons.
#include "bench/cli_bench.h"

namespace clibench {
namespace {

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

}  // namespace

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

}  // namespace clibench
