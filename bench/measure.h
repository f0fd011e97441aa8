// The measuring of the user benchmarks: the thing and its floor in turns,
// the median of each side, and the table of the rows with their ratios.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace userbench {

// CLOCK_MONOTONIC in nanoseconds.
long long NowNs();

double Median(std::vector<double> v);

struct Row {
    std::string what;
    std::string floor;
    std::string unit;
    std::vector<double> thing, base;
    std::string goal;
};

// Runs the two in turns, a few unmeasured rounds first.
void Interleave(int warm, int reps, const std::function<double()>& thing,
                const std::function<double()>& base, Row& row);

// Keeps a measured row for the table, saying how many samples it holds.
void Report(Row r);

// The rows reported so far, under the run's heading, as a Markdown table.
void PrintTable(std::FILE* out, const std::string& heading);

// The cores this process may run on.
long Cores();

}  // namespace userbench
