/*
 * Times how long the program and a bare Qt dialog take from launch to first paint, and their peak
 * memory. StartOnce launches one process and waits for it to end; StartupRows calls it for both in
 * turn, so that a change in the machine's load falls on both sides, and reports two rows.
 */
#include <stdexcept>

#include "bench/measure.h"
#include "bench/probed.h"
#include "bench/rows.h"

namespace userbench {

namespace {

struct Startup {
    double ms = 0;
    double rssMiB = 0;
};

Startup StartOnce(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    Probed p(argv, env, true);
    const auto line = p.Line();
    if (line.size() < 3 || line[0] != "paint") throw std::runtime_error(argv[0] + " never painted");
    Startup s;
    // The process sends its paint time in nanoseconds, on the same clock as started; dividing by
    // 1e6 gives milliseconds.
    s.ms = double(std::stoll(line[1]) - p.started) / 1e6;
    s.rssMiB = double(p.Wait()) / 1024.0;
    return s;
}

}  // namespace

void StartupRows(const std::string& label, const std::vector<std::string>& env, int reps,
                 const std::string& face) {
    Row time{"start: exec → first complete paint (" + label + ")",
             "bare Qt dialog",
             "ms",
             {},
             {},
             "≤ 1.10"};
    Row rss{"peak RSS at start (" + label + ")", "bare Qt dialog", "MiB", {}, {}, "≤ 1.05"};
    const std::vector<std::string> real{QUILLORA_BIN};
    const std::vector<std::string> bare{QUILLORA_BARE, "--face", face};
    // Two extra rounds run first and are thrown away, so the samples start with warm caches: 21
    // reps make 23 rounds and 21 samples.
    for (int i = 0; i < reps + 2; ++i) {
        const Startup a = StartOnce(real, env);
        const Startup b = StartOnce(bare, env);
        if (i < 2) continue;
        time.thing.push_back(a.ms);
        time.base.push_back(b.ms);
        rss.thing.push_back(a.rssMiB);
        rss.base.push_back(b.rssMiB);
    }
    Report(time);
    Report(rss);
}

}  // namespace userbench
