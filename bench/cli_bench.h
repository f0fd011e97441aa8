// The parts of quillora_clibench that its rows share: running a command and
// measuring it, a row of the table, and the data the rows are made of; and
// the rows of the database reads and of the watch, each in a file of its own.
#pragma once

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

namespace clibench {

namespace fs = std::filesystem;

double Now();
double Median(std::vector<double> v);

struct Result {
    double seconds = 0;
    double maxRssMiB = 0;
    int status = -1;
    unsigned long long hash = 0;  // FNV-1a of standard output, when asked for
    unsigned long long bytes = 0;
};
// Runs argv with standard output to /dev/null, or into a pipe that is hashed
// as it comes.
Result Spawn(const std::vector<std::string>& args, bool hash = false);

struct Row {
    std::string what, floor, unit, goal;
    std::vector<double> thing, base;
};
std::string Show(double v, const std::string& unit);
std::string Line(const Row& r);

void WriteFile(const fs::path& path, const std::string& bytes);
// A season: days of the ten courses, 100 records a file.
std::vector<std::string> Season(const fs::path& dir, int files);
std::vector<std::string> Snapshots(const fs::path& dir, int count);
std::string PgBin();
std::vector<std::string> Cat(std::vector<std::string> a, const std::vector<std::string>& b);
int CaptureTo(const std::vector<std::string>& args, const std::string& path);
std::vector<std::string> ManyRaces(const fs::path& dir, int races);
// A day at each of three courses (4, 5 and 8) on one date, of the same
// meeting and day; a course's seed is seed plus its code.
std::vector<oddsgen::DayOptions> ThreeCourses(const oddsgen::Date& date, int meeting, int day,
                                              int seed);
std::vector<std::string> RaceDay(const fs::path& dir);

// The rows of history --db of chosen races, and of ten seasons.
void DbReadRows(const std::string& tool, const std::string& floor, const std::string& target,
                const std::string& engine, const fs::path& dir, int rounds, std::vector<Row>& table,
                int& failures);
void DbReadSqliteRows(const std::string& tool, const std::string& floor,
                      const std::vector<std::string>& season, const fs::path& dir, int rounds,
                      std::vector<Row>& table, int& failures);

// The watch's rows.
void WatchLatencyRows(const std::string& tool, const std::string& floor,
                      const std::vector<std::string>& season, const fs::path& dir, int reps,
                      std::vector<Row>& table, int& failures);
void WatchDayRows(const std::string& tool, const fs::path& dir, std::vector<Row>& table,
                  int& failures);
void MoversRow(const std::string& tool, const std::string& floor, const fs::path& dir, int reps,
               std::vector<Row>& table, int& failures);

}  // namespace clibench
