/*
 * Starts a program with the paint probe preloaded and reads the probe's lines from a pipe. The
 * environment names descriptor 3 and the constructor puts the pipe's write end there in the child,
 * so the two numbers must agree. Line serves what buf_ holds and reads more until its deadline,
 * and Wait, also called by the destructor, reaps the child.
 */
#include "bench/probed.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <stdexcept>

#include "bench/measure.h"
#include "desktop.h"

namespace userbench {

std::vector<std::string> ProbedEnvironment(const std::string& workDir) {
    std::vector<std::string> env = e2e::PrivateEnvironment(workDir);
    env.push_back("LD_PRELOAD=" QUILLORA_PAINT_PROBE);
    env.push_back("QUILLORA_PROBE_FD=3");
    return env;
}

Probed::Probed(const std::vector<std::string>& argv, std::vector<std::string> env,
               bool exitAfterPaint) {
    if (exitAfterPaint) env.push_back("QUILLORA_PROBE_EXIT=1");
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    // The pointers borrow from argv and env, so neither may change from here to the execve. It
    // does not search PATH: argv[0] has to be a path.
    std::vector<char*> args, envp;
    for (const auto& s : argv) args.push_back(const_cast<char*>(s.c_str()));
    args.push_back(nullptr);
    for (const auto& s : env) envp.push_back(const_cast<char*>(s.c_str()));
    envp.push_back(nullptr);
    started = NowNs();
    pid_ = ::fork();
    if (pid_ == 0) {
        // dup2 onto itself would keep the close-on-exec flag.
        if (fds[1] == 3)
            ::fcntl(3, F_SETFD, 0);
        else
            ::dup2(fds[1], 3);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execve(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    fd_ = fds[0];
}

Probed::~Probed() {
    // pid_ is -1 after a failed fork or a finished Wait, and kill with -1 would signal every
    // process it may reach.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        Wait();
    }
    if (fd_ >= 0) ::close(fd_);
}

std::vector<std::string> Probed::Line(int timeoutMs) {
    const long long deadline = NowNs() + timeoutMs * 1000000LL;
    for (;;) {
        const auto nl = buf_.find('\n');
        if (nl != std::string::npos) {
            // One read can bring two lines; the second stays in buf_ for the next call.
            std::istringstream in(buf_.substr(0, nl));
            buf_.erase(0, nl + 1);
            std::vector<std::string> words;
            for (std::string w; in >> w;) words.push_back(w);
            return words;
        }
        const long long left = (deadline - NowNs()) / 1000000;
        if (left <= 0) return {};
        pollfd p{fd_, POLLIN, 0};
        // A timeout or an interrupted poll goes round again, and the time left decides there.
        if (::poll(&p, 1, int(left)) <= 0) continue;
        char tmp[256];
        const ssize_t n = ::read(fd_, tmp, sizeof tmp);
        if (n <= 0) return {};
        buf_.append(tmp, std::size_t(n));
    }
}

long Probed::Wait() {
    rusage ru{};
    int st = 0;
    // Once the child is reaped pid_ is cleared, so a second Wait returns 0 at once.
    if (pid_ > 0 && ::wait4(pid_, &st, 0, &ru) == pid_) pid_ = -1;
    return ru.ru_maxrss;
}

}  // namespace userbench
