/*
 * Runs a command for each alert, passing the alert through a pipe, with a few children at once and
 * a bounded queue behind them. There is no thread: the caller's loop sleeps for at most the time
 * TimeoutMs gives, then calls Service, which reaps ended children, signals overdue ones and starts
 * queued alerts in the free places. Each child leads its own process group, so signals sent to the
 * negative pid also reach what it started there.
 */
#include "cli/watch/exec.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/l10n/l10n.h"

extern char** environ;

namespace qodds {
namespace {

// A command that does not end when told is killed this long after.
constexpr auto kGrace = std::chrono::seconds(2);

}  // namespace

ExecRunner::ExecRunner(std::vector<std::string> words, int seconds, Failed failed)
    : words_(std::move(words)), limit_(seconds), failed_(std::move(failed)) {}

// Running commands get no grace period here, and the blocking waitpid leaves no zombie behind.
// Alerts still waiting are dropped without a call of failed_.
ExecRunner::~ExecRunner() {
    for (Child& c : running_) {
        ::kill(-c.pid, SIGKILL);
        ::waitpid(c.pid, nullptr, 0);
    }
}

void ExecRunner::Run(const std::string& input) {
    // With 4 running and 1000 waiting, the next alert is refused until Service has made room.
    if (running_.size() < kAtOnce) {
        Start(input);
    } else if (waiting_.size() < kWaiting) {
        waiting_.push_back(input);
    } else {
        failed_("not_started", 0, input,
                Arg(L10n::tr("--exec: %1 alerts wait for their command already; this one is "
                             "left out"),
                    {std::to_string(kWaiting)}));
    }
}

void ExecRunner::Start(const std::string& input) {
    int pipeFds[2];
    // Without close-on-exec the command would inherit the write end of its own input and never see
    // its end.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        failed_("not_started", 0, input, std::string("--exec: pipe: ") + std::strerror(errno));
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
    // The command's standard output goes to our standard error.
    posix_spawn_file_actions_adddup2(&actions, 2, 1);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    // Ignored signals and the signal mask survive an exec, so both are reset; otherwise the
    // command might not react to the SIGTERM sent at its deadline.
    for (int s : {SIGINT, SIGTERM, SIGCHLD, SIGPIPE, SIGHUP}) sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    // Group 0 means a new group numbered like the child's pid, which kill(-pid) relies on.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(
        &attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    std::vector<char*> argv;
    // The pointers lead into words_, which must hold at least one word, since argv[0] names the
    // program.
    for (std::string& w : words_) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp returns the error number itself, hence strerror(rc) and not errno.
    const int rc = ::posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(pipeFds[0]);
    if (rc != 0) {
        ::close(pipeFds[1]);
        failed_("not_started", 0, input,
                Arg(L10n::tr("--exec: %1: %2"), {words_[0], std::strerror(rc)}));
        return;
    }
    // An alert is far smaller than a pipe holds: written at once, whether
    // or not the command reads it.
    ::fcntl(pipeFds[1], F_SETFL, O_NONBLOCK);
    std::size_t done = 0;
    while (done < input.size()) {
        const ssize_t n = ::write(pipeFds[1], input.data() + done, input.size() - done);
        if (n <= 0) break;
        done += std::size_t(n);
    }
    ::close(pipeFds[1]);
    running_.push_back(Child{pid, input, Clock::now() + limit_, false});
}

void ExecRunner::Service() {
    const auto now = Clock::now();
    for (std::size_t k = 0; k < running_.size();) {
        Child& c = running_[k];
        int status = 0;
        const pid_t r = ::waitpid(c.pid, &status, WNOHANG);
        if (r == c.pid) {
            // What the command left running in its group goes with it.
            ::kill(-c.pid, SIGKILL);
            // Tested before the exit status: a command that exits with 0 after being told to stop
            // still counts as timed out.
            if (c.termed) {
                failed_("timed_out", int(limit_.count()), c.input,
                        Arg(L10n::tr("--exec: %1 ran longer than %2 s and was stopped"),
                            {words_[0], std::to_string(limit_.count())}));
            } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
                failed_("failed", WEXITSTATUS(status), c.input,
                        Arg(L10n::tr("--exec: %1 exited with status %2"),
                            {words_[0], std::to_string(WEXITSTATUS(status))}));
            } else if (WIFSIGNALED(status)) {
                // 128 is added as shells do: signal 9 gives code 137, while the message says 9.
                failed_("failed", 128 + WTERMSIG(status), c.input,
                        Arg(L10n::tr("--exec: %1 was ended by signal %2"),
                            {words_[0], std::to_string(WTERMSIG(status))}));
            }
            running_.erase(running_.begin() + std::ptrdiff_t(k));
            // The erase moved the next child to index k, so k stays.
            continue;
        }
        // With a limit of 10 s, SIGTERM is due at 10 s and SIGKILL at 12 s, repeated every 2 s
        // until the child is reaped.
        if (now >= c.deadline) {
            ::kill(-c.pid, c.termed ? SIGKILL : SIGTERM);
            if (!c.termed) {
                c.termed = true;
                c.deadline = now + kGrace;
            } else {
                c.deadline = now + kGrace;
            }
        }
        ++k;
    }
    // A failed Start takes no place, so the next waiting alert is tried at once; each pass removes
    // one, so the loop ends.
    while (running_.size() < kAtOnce && !waiting_.empty()) {
        const std::string next = std::move(waiting_.front());
        waiting_.pop_front();
        Start(next);
    }
}

int ExecRunner::TimeoutMs() const {
    if (running_.empty()) return -1;
    auto next = running_.front().deadline;
    for (const Child& c : running_) next = std::min(next, c.deadline);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
    // The cast cuts off fractions: 0.4 ms left would become 0 and make the caller spin, so 1 is
    // added.
    return ms < 0 ? 0 : int(ms) + 1;
}

}  // namespace qodds
