// A program the user benchmarks start with the paint probe preloaded, whose
// lines ("paint NS MAXRSS", "drop SEEN PAINTED") arrive on a pipe.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace userbench {

// The test desktop's private environment in workDir, with the paint probe.
std::vector<std::string> ProbedEnvironment(const std::string& workDir);

class Probed {
public:
    // With exitAfterPaint the program ends at its first complete paint.
    Probed(const std::vector<std::string>& argv, std::vector<std::string> env, bool exitAfterPaint);
    ~Probed();
    Probed(const Probed&) = delete;
    Probed& operator=(const Probed&) = delete;

    pid_t pid() const { return pid_; }

    // The next line of the probe, split into words; empty when none came in time.
    std::vector<std::string> Line(int timeoutMs = 15000);

    // Waits for the end; the peak resident size in KiB.
    long Wait();

    long long started = 0;  // just before the fork, as NowNs()

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string buf_;
};

}  // namespace userbench
