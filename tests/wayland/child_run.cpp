/*
 * Runs one case in a forked child and gathers how it ended and what it wrote. The child's results
 * come back through two files in the runtime folder, read once the child has been reaped; the
 * names are fixed, so runs sharing a folder must follow one another.
 */
#include "tests/wayland/child_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "res/quillora_res.h"
#include "winplat/qt/start.h"

namespace wayland_test {

std::string Slurp(const std::string& path) {
    std::string s;
    if (std::FILE* f = std::fopen(path.c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
        std::fclose(f);
    }
    return s;
}

Outcome RunOnCompositor(const std::string& dir, const std::string& socket, const char* appName,
                        std::chrono::seconds timeout, const std::function<void(std::FILE*)>& body) {
    using namespace std::chrono_literals;
    Outcome o;
    const std::string reportPath = dir + "/report.txt";
    const std::string errPath = dir + "/child-stderr.txt";
    // The child works on a copy of memory: what body changes in captured variables never reaches
    // the parent.
    const pid_t pid = fork();
    if (pid == 0) {
        // Set before the toolkit starts, which picks its platform and socket from them.
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        setenv("WAYLAND_DISPLAY", socket.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "wayland", 1);
        unsetenv("DISPLAY");
        const int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        // Unbuffered, so that a case the parent kills still leaves its report.
        std::FILE* report = std::fopen(reportPath.c_str(), "w");
        setvbuf(report, nullptr, _IONBF, 0);
        winplat::RegisterResources(&quillora::ProgramResources());
        // The program's own start, with its looks.
        const winplat::Toolkit toolkit({appName, winplat::Screen::Environment, true});
        body(report);
        std::fclose(report);
        // Leaves without running destructors or exit handlers, the toolkit's and those inherited
        // from the parent's test run.
        _exit(0);
    }
    int st = 0;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (waitpid(pid, &st, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Waits without WNOHANG, so that the killed child is reaped and st holds its signal;
            // exited is then false and status -1.
            waitpid(pid, &st, 0);
            break;
        }
        std::this_thread::sleep_for(20ms);
    }
    o.exited = WIFEXITED(st);
    o.status = o.exited ? WEXITSTATUS(st) : -1;
    o.report = Slurp(reportPath);
    o.err = Slurp(errPath);
    return o;
}

}  // namespace wayland_test
