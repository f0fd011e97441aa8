/*
 * Collects samples from two functions run in turns and keeps the finished rows in one list for the
 * process. A row appears in the table only if it went through Report before PrintTable. Printing
 * reduces both sides to medians and leaves the list as it is.
 */
#include "bench/measure.h"

#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

namespace userbench {

namespace {
std::vector<Row> g_rows;
}  // namespace

long long NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

// Works on a copy, so the caller's samples keep their order. 1, 2, 3, 10 gives 2.5; no samples
// give 0.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void Interleave(int warm, int reps, const std::function<double()>& thing,
                const std::function<double()>& base, Row& row) {
    for (int i = 0; i < warm; ++i) {
        thing();
        base();
    }
    // Taking turns lets a slow drift in the machine's speed touch both sides alike.
    for (int i = 0; i < reps; ++i) {
        row.thing.push_back(thing());
        row.base.push_back(base());
    }
}

void Report(Row r) {
    std::fprintf(stderr, "  %s: %zu + %zu samples\n", r.what.c_str(), r.thing.size(),
                 r.base.size());
    g_rows.push_back(std::move(r));
}

void PrintTable(std::FILE* out, const std::string& heading) {
    std::fprintf(out, "%s\n\n", heading.c_str());
    std::fprintf(out, "| what a user does | now | floor beside it | ratio | goal |\n");
    std::fprintf(out, "|---|---|---|---|---|\n");
    for (const Row& r : g_rows) {
        // The ratio is that of the medians: 3 over 2 prints 1.50, and a floor of 0 prints 0.00.
        const double t = Median(r.thing), f = Median(r.base);
        std::fprintf(out, "| %s | %.3g %s | %s: %.3g %s | %.2f | %s |\n", r.what.c_str(), t,
                     r.unit.c_str(), r.floor.c_str(), f, r.unit.c_str(), f > 0 ? t / f : 0.0,
                     r.goal.c_str());
    }
}

long Cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // A process pinned to 2 of 8 cores gets 2 here.
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
    return sysconf(_SC_NPROCESSORS_ONLN);
}

}  // namespace userbench
