// The command of --exec, run for each alert with the alert's JSON on its
// standard input: no shell (the words are the user's, split as given), its
// own process group, its output on our standard error (standard output
// holds the events), and a bounded time, after which it is stopped. A few
// run at once; more wait their turn, up to a bound.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace qodds {

class ExecRunner {
public:
    using Clock = std::chrono::steady_clock;
    // Called when a run failed: how ("failed", "timed_out", "not_started"),
    // the exit status or signal, and a message for standard error.
    using Failed = std::function<void(const char* how, int code, const std::string& input,
                                      const std::string& message)>;
    ExecRunner(std::vector<std::string> words, int seconds, Failed failed);
    ~ExecRunner();

    void Run(const std::string& input);
    // Reaps what ended and stops what overran; call on SIGCHLD and when
    // the time TimeoutMs gives has passed.
    void Service();
    // Milliseconds to the next deadline, -1 for none.
    int TimeoutMs() const;
    bool idle() const { return running_.empty() && waiting_.empty(); }

    static constexpr std::size_t kAtOnce = 4;
    static constexpr std::size_t kWaiting = 1000;

private:
    struct Child {
        pid_t pid;
        std::string input;
        Clock::time_point deadline;
        bool termed = false;
    };
    void Start(const std::string& input);

    std::vector<std::string> words_;
    std::chrono::seconds limit_;
    Failed failed_;
    std::vector<Child> running_;
    std::deque<std::string> waiting_;
};

}  // namespace qodds
