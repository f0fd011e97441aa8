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
#include "bench/cli_bench.h"

namespace clibench {
namespace {

// One history row of the table, measured by HistoryRows. files repeats the inputs that args
// already ends with, because the floor's command is built from files alone; the two lists must
// name the same files, or tool and floor would do different work.
struct HistoryCase {
    std::string what;
    std::vector<std::string> args;  // the tool's, files included
    std::vector<std::string> files;
    std::string goal;
    bool rss = false;  // a row of its peak memory too
};

// Works in two passes. The first runs each case once, unmeasured, and captures the tool's output
// in a file; the floor gets that file and the same inputs, so it can write the same bytes. The
// second pass times tool and floor in turns. Results are appended to table in the order of cases,
// and problems only add to failures.
void HistoryRows(const std::vector<HistoryCase>& cases, const std::string& floor,
                 const fs::path& dir, int rounds, std::vector<Row>& table, int& failures) {
    std::vector<Row> times, memory;
    std::vector<std::vector<std::string>> floors;
    for (std::size_t k = 0; k < cases.size(); ++k) {
        // Named by the case's index, history-0.out and so on, so that no case overwrites another's
        // capture. The files must stay until the last round, as each floor command names its own.
        const std::string bytes = (dir / ("history-" + std::to_string(k) + ".out")).string();
        // A failed capture is counted but the case is not dropped: floors, times and memory are
        // all indexed by k and must keep one entry per case.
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
        // Made for each case, even where rss is false, so that memory[k] lines up with times[k];
        // the filter comes when the rows are put into the table.
        memory.push_back(Row{"  its peak RSS", "the floor's", "MiB", "", {}, {}});
    }
    // Rounds are the outer loop: three cases run as 0, 1, 2, 0, 1, 2, not 0, 0, 1, 1, 2, 2. A slow
    // spell of the machine is thus spread over the cases instead of falling on all the samples of
    // one.
    for (int round = 0; round < rounds; ++round)
        for (std::size_t k = 0; k < cases.size(); ++k) {
            const Result t = Spawn(cases[k].args);
            const Result f = Spawn(floors[k]);
            // A failed run is reported and counted, yet its figures still go into the samples
            // below, so both sides keep one sample a round.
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
        // The memory row's text is only "its peak RSS", so it has to follow directly after the
        // time row it refers to.
        if (cases[k].rss) table.push_back(memory[k]);
    }
}

// Looks at the exit status alone, not at the output. It does not stop the bench: the count in
// failures makes main return 1 after the table is printed.
void Check(const Result& r, const char* what, int& failures) {
    if (r.status != 0) {
        std::fprintf(stderr, "%s: exit status %d\n", what, r.status);
        ++failures;
    }
}

// The row of one new file into a season's database: each round the tool's
// store of a file beside the floor's --append of another, both of days not
// stored yet (the generator's season past its first 1,000 files).
Row OneFileRow(Row row, const std::vector<std::string>& store,
               const std::vector<std::string>& floor, const fs::path& dir, int rounds,
               const char* what, const char* floorWhat, int& failures) {
    // Two unseen files a round, one for each side. With 5 rounds this asks for 1,010 files: the
    // tool stores those at 1000, 1002 to 1008 and the floor those at 1001, 1003 to 1009.
    const std::vector<std::string> more = Season(dir, 1000 + 2 * rounds);
    for (int k = 0; k < rounds; ++k) {
        // The two sides must not share a file: for PostgreSQL both write into the same database,
        // and a file stored by one would leave the other nothing new to add.
        const Result t = Spawn(Cat(store, {more[std::size_t(1000 + 2 * k)]}));
        const Result f = Spawn(Cat(floor, {more[std::size_t(1001 + 2 * k)]}));
        Check(t, what, failures);
        Check(f, floorWhat, failures);
        row.thing.push_back(t.seconds);
        row.base.push_back(f.seconds);
    }
    // Deletes the whole folder, so the caller has to pass one made for this row alone, such as
    // "more" or "more-pg" inside the bench's folder.
    fs::remove_all(dir);
    return row;
}

// show's JSON Lines of the season beside the lean floor's, byte-equal
// first.
Row JsonlRow(const std::string& tool, const std::string& floor,
             const std::vector<std::string>& season, int rounds, int& failures) {
    const std::vector<std::string> show = Cat({tool, "show", "--format", "jsonl"}, season);
    const std::vector<std::string> lean = Cat({floor, "--jsonl"}, season);
    // The two hashed runs also serve as the unmeasured round. Only they send the output through a
    // pipe; the timed runs below leave hash off, so reading and hashing do not enter the times.
    const Result a = Spawn(show, true);
    const Result b = Spawn(lean, true);
    const bool equal = a.hash == b.hash && a.bytes == b.bytes;
    std::fprintf(stderr, "JSON Lines of 100,000 records: %llu bytes, the floor's %llu, %s\n",
                 a.bytes, b.bytes, equal ? "equal" : "DIFFERENT");
    // Different bytes mean that the floor did other work than the tool. The row is still measured
    // and shown, but the bench will end with status 1.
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

}  // namespace
}  // namespace clibench

// Makes a temporary folder, runs the wanted groups of rows in the fixed order below, whatever the
// order in --rows, and prints one table at the end. Groups that change a database depend on the
// order of their steps. The exit status is 1 if anything was counted in failures.
int main(int argc, char** argv) {
    using namespace clibench;
    int reps = 5;
    std::string rows = "csv,jsonl,rss,history,startup,store,pg,season,raceday,scale,dbread,watch";
    std::string outPath, keepPath;
    // Options are read as pairs of name and value. A last option without a value is not looked at,
    // and an unknown name is skipped together with its value.
    for (int k = 1; k + 1 < argc; k += 2) {
        // atoi gives 0 for text that is no number, and the maximum turns that, like a negative
        // count, into 1, so each row gets at least one sample.
        if (!std::strcmp(argv[k], "--reps")) reps = std::max(1, std::atoi(argv[k + 1]));
        if (!std::strcmp(argv[k], "--rows")) rows = argv[k + 1];
        if (!std::strcmp(argv[k], "--out")) outPath = argv[k + 1];
        if (!std::strcmp(argv[k], "--keep")) keepPath = argv[k + 1];
    }
    // A plain substring search in the list, so no row's name may be contained in another's: a row
    // called "store2" would switch on "store" as well.
    const auto wanted = [&](const char* row) { return rows.find(row) != std::string::npos; };
    const std::string tool = QUILLORA_ODDS, csvFloor = CSV_FLOOR, readFloor = READ_FLOOR,
                      storeFloor = STORE_FLOOR, historyFloor = HISTORY_FLOOR,
                      storeFloorPg = STORE_FLOOR_PG, dbreadFloor = DBREAD_FLOOR,
                      dbreadFloorPg = DBREAD_FLOOR_PG;

    char tmpl[] = "/tmp/quillora-clibench-XXXXXX";
    // mkdtemp fills in the X's in place, which is why tmpl is a writable array and not a pointer
    // to a literal. All inputs, databases and captures go below this folder.
    if (!::mkdtemp(tmpl)) return 1;
    const fs::path dir = tmpl;
    std::vector<Row> table;
    int failures = 0;
    const auto check = [&](const Result& r, const char* what) { Check(r, what, failures); };

    std::vector<std::string> season;
    // Each group that uses season must be listed here. Otherwise the vector stays empty, and
    // taking its first 10 or 100 files further down would run past its end.
    if (wanted("csv") || wanted("jsonl") || wanted("rss") || wanted("store") || wanted("pg") ||
        wanted("season") || wanted("dbread") || wanted("watch")) {
        std::fprintf(stderr, "writing a season of 100,000 records in 1,000 files...\n");
        season = Season(dir / "season", 1000);
    }

    if (wanted("csv") || wanted("rss")) {
        // Ten files of 100 records each are the 1,000 records that the memory row compares with.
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
        // Both sides of this row are the tool itself, on much and on little input; the floor's
        // memory plays no part. A ratio near 1 says that a hundred times the records need no more
        // memory.
        Row rss{"peak RSS of that show, 100,000 records",
                "the same for 1,000 records (10 files)",
                "MiB",
                "1.00 ± 0.10",
                {},
                {}};
        // The time row and the memory row share the tool's runs, so the whole loop runs when
        // either is wanted and only the wanted rows are added afterwards.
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
        // Removes the rollback journal with the database, since SQLite could take a leftover
        // journal as belonging to the new file of that name. A path that does not exist is no
        // error for fs::remove, so the first round works too.
        const auto fresh = [&](const std::string& path) {
            for (const char* end : {"", "-journal"}) fs::remove(path + end);
        };
        Row first{"store of 100,000 records (1,000 files) into a new SQLite file",
                  "the same rows by the sqlite3 C API, prepared statements, one transaction",
                  "s",
                  "≤ 1.5",
                  {},
                  {}};
        // The base here is the tool's own first store, not a floor: a ratio of 0.5 means that
        // finding everything stored takes half as long as storing it.
        Row again{"  the same store again (nothing new)", "the first store", "s", "≤ 0.5", {}, {}};
        std::vector<double> seasonRss;
        // Some 40 seconds a round: half the rounds of the other rows.
        for (int k = 0; k < std::max(1, (reps + 1) / 2); ++k) {
            // Removed before the first store only. The second store must meet the database that
            // the first has just filled, or it would measure a first store again.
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
            // Kept for the memory row further down, so that the season need not be stored again
            // just to measure its peak.
            seasonRss.push_back(t.maxRssMiB);
            again.thing.push_back(t2.seconds);
            again.base.push_back(t.seconds);
        }
        table.push_back(first);
        table.push_back(again);

        // One new file into the season's database, which the last round
        // left: a file of a day not stored yet each time, for either side.
        table.push_back(OneFileRow(
            Row{"store of one new file (100 records) into the season's SQLite database",
                "the same rows appended by the sqlite3 C API, one transaction",
                "s",
                "≤ 1.5",
                {},
                {}},
            {tool, "store", "--db", db}, {storeFloor, "--append", floorDb}, dir / "more",
            std::max(1, reps), "store of one file", "store floor of one file", failures));

        // Memory flat in the input: the race cache is bounded.
        Row rss{"peak RSS of store, a season (100,000 records) into a new SQLite file",
                "the same for a tenth of it (10,000 records)",
                "MiB",
                "1.00 ± 0.10",
                seasonRss,
                {}};
        const std::vector<std::string> tenth(season.begin(), season.begin() + 100);
        for (int k = 0; k < std::max(1, (reps + 1) / 2); ++k) {
            // This deletes the season's database, so the loop has to come after the one-file row,
            // which adds to it.
            fresh(db);
            const Result t = Spawn(Cat({tool, "store", "--db", db}, tenth));
            check(t, "store of a tenth");
            rss.base.push_back(t.maxRssMiB);
        }
        fresh(db);
        fresh(floorDb);
        table.push_back(rss);
    }

    // dbread reads from a stored season, so it needs the server as well; asking for it alone
    // therefore also runs the PostgreSQL store rows below. An empty path skips the whole block,
    // with a message only if pg was asked for.
    const std::string pgBin = wanted("pg") || wanted("dbread") ? PgBin() : std::string();
    if (wanted("pg") && pgBin.empty())
        std::fprintf(stderr, "no PostgreSQL server programs: the PostgreSQL rows left out\n");
    if (!pgBin.empty()) {
        // A server of its own on a Unix socket in the folder, run by an
        // unprivileged user when the bench runs as root; fsync off for both
        // sides alike.
        const fs::path pg = dir / "pg";
        fs::create_directories(pg);
        // mkdtemp creates the folder for its owner only. The server's user needs the execute right
        // on it to reach the pg folder inside; it gets no right to list it.
        fs::permissions(dir, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        const bool root = ::geteuid() == 0;
        // PostgreSQL refuses to run as root, so the folder goes to the user and group 65534, the
        // same ids that the setpriv prefix switches to. Without root the prefix stays empty and
        // the caller's own user runs the server.
        if (root && ::chown(pg.c_str(), 65534, 65534) != 0) return 1;
        const std::string as = root ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
        const std::string data = (pg / "data").string();
        // Three steps, each run only if the one before succeeded: create the cluster, start the
        // server, create the database. The -w makes pg_ctl wait until the server accepts
        // connections, which psql needs straight after. The empty listen_addresses leaves the Unix
        // socket as the only way in.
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
            // A host that begins with a slash is taken by libpq as the folder of the socket, not
            // as a network name.
            const std::string url = "postgresql:///bench?host=" + pg.string() + "&user=postgres";
            const std::vector<std::string> store = Cat({tool, "store", "--db", url}, season);
            // Fills the database that the rows below work on, so it must come first. Its time goes
            // to standard error only, not into the table.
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
            // Nothing has to be reset between rounds: the season is already stored, so neither
            // side has new records to add.
            for (int k = 0; k < reps; ++k) {
                const Result t = Spawn(store);
                const Result f = Spawn(Cat({storeFloorPg, url}, season));
                check(t, "store again into PostgreSQL");
                check(f, "PostgreSQL store floor");
                again.thing.push_back(t.seconds);
                again.base.push_back(f.seconds);
            }
            table.push_back(again);

            table.push_back(OneFileRow(
                Row{"store of one new file (100 records) into the season's PostgreSQL database",
                    "the same rows by libpq: one transaction, races and ids in a statement "
                    "each, COPY",
                    "s",
                    "≤ 1.5",
                    {},
                    {}},
                {tool, "store", "--db", url}, {storeFloorPg, "--append", url}, dir / "more-pg",
                reps, "store of one file into PostgreSQL", "PostgreSQL floor of one file",
                failures));
            // Has to run while the server is up and the season is stored, hence inside this
            // branch.
            if (wanted("dbread"))
                DbReadRows(tool, dbreadFloorPg, url, "PostgreSQL", dir, 4 * reps, table, failures);
        }
        // Reached after a failed set-up too, so a server that started but could not create its
        // database is still stopped. The immediate mode skips the shutdown checkpoint. It must
        // come before the folder is moved or removed at the end, as the server's data lies in it.
        std::system(
            (as + pgBin + "/pg_ctl -D " + data + " -m immediate stop >/dev/null 2>&1").c_str());
    }

    // Takes the list of season files, not a database: it stores them into SQLite files of its own,
    // so it does not depend on the store rows having run.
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
        // Start-up is taken off round by round: if history takes 0.030 s and --version 0.010 s,
        // this round's sample is 0.020 s. The row's median is that of the differences, not the
        // difference of two medians.
        Row hs{"  of the text history, what follows start-up (history − --version)",
               "reading those files",
               "s",
               "",
               {},
               {}};
        // One run of each side whose result is dropped, so that the measured rounds find the files
        // in the page cache.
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
            // The floor reads the same files whatever history prints, so one run of it a round
            // serves as the base of all four rows.
            for (Row* r : {&h, &hw, &hj, &hs}) r->base.push_back(f.seconds);
        }
        for (const Row& r : {h, hw, hj, hs}) table.push_back(r);
    }

    if (wanted("season") || wanted("raceday") || wanted("scale")) {
        // The three groups only collect their cases here; one call of HistoryRows then measures
        // them together, in turns. The data files of all the cases must therefore exist side by
        // side until that call returns.
        std::vector<HistoryCase> cases;
        if (wanted("season")) {
            const std::vector<std::string> h = {tool, "history", "--race", "0"};
            cases.push_back(
                {"history --race 0 of the season's 1,000 files (100,000 records) → text",
                 Cat(h, season), season, "≤ 1.5", true});
        }
        if (wanted("raceday")) {
            const std::vector<std::string> day = RaceDay(dir / "raceday");
            // No --race here, so history covers all the races of the day; the season's case picks
            // one race.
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
        // The latency rows are the only ones of the watch that take the season, which is why
        // "watch" stands among the names that have it written.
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
        // Single start-ups are short and their times scatter, so this row takes many more samples
        // than the others: 100 of each side with the default of 5 rounds.
        for (int k = 0; k < 20 * reps; ++k) {
            const Result t = Spawn({tool, "list", one});
            // The base is the same program doing next to nothing, so the ratio shows what reading
            // and listing one file adds to loading the program.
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
    // Taken after all the rows, so the stamp is the end of the run; gmtime makes it agree with the
    // "UTC" in the format.
    const std::time_t now = std::time(nullptr);
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
    std::string text =
        std::string(when) + ", " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) +
        " cores (nproc), " + std::to_string(reps) +
        " rounds a row (history 4×, history of many races 2×, start-up 20×, store ½×), "
        "medians\n\n"
        "| quillora-odds | now | floor beside it | ratio | goal |\n"
        "|---|---|---|---|---|\n";
    // Rows are printed in the order they were added. Several are named "the same" or "its peak
    // RSS" and make sense only below the row they refer to, so keep such groups together.
    for (const Row& r : table) text += Line(r) + "\n";
    std::fputs(text.c_str(), stdout);
    if (!outPath.empty()) std::ofstream(outPath) << text;
    // A missed goal does not count here by itself; the rows measured in main add to failures for
    // bad exit statuses, differing bytes or a server that did not start.
    return failures ? 1 : 0;
}
