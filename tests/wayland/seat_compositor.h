// Weston with a seat for the Wayland tests: its X11 backend in a private
// Xvfb, so that the pointer and keys that xdotool gives the X server reach the
// programs through the compositor as a user's do.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace wayland_test {

using namespace std::chrono_literals;

inline pid_t Spawn(const std::vector<std::string>& argv, const std::string& log,
                   const std::vector<std::pair<const char*, const char*>>& env) {
    const pid_t pid = fork();
    if (pid == 0) {
        for (const auto& [k, v] : env) {
            if (v)
                setenv(k, v, 1);
            else
                unsetenv(k);
        }
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        dup2(fd, 1);
        dup2(fd, 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid;
}

inline void Stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

// Xvfb, and weston drawing its output into a window there with the X
// server's keyboard and pointer as its seat.
class SeatCompositor {
public:
    SeatCompositor() {
        char tmpl[] = "/tmp/quillora-wayland-seat-XXXXXX";
        if (!mkdtemp(tmpl)) return;
        dir_ = tmpl;
        int fds[2];
        if (pipe(fds) != 0) return;
        xvfb_ = fork();
        if (xvfb_ == 0) {
            close(fds[0]);
            const int log = open((dir_ + "/xvfb.log").c_str(), O_WRONLY | O_CREAT, 0644);
            dup2(log, 1);
            dup2(log, 2);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24",
                   "-nolisten", "tcp", nullptr);
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) return;
        display_ = ":" + number;
        socket_ = "quillora-seat-" + std::to_string(getpid());
        weston_ = Spawn({"weston", "--backend=x11-backend.so", "--use-pixman",
                         "--socket=" + socket_, "--width=" + std::to_string(kWidth),
                         "--height=" + std::to_string(kHeight), "--idle-time=0"},
                        dir_ + "/weston.log",
                        {{"DISPLAY", display_.c_str()},
                         {"XDG_RUNTIME_DIR", dir_.c_str()},
                         {"XDG_CONFIG_HOME", dir_.c_str()},
                         {"WAYLAND_DISPLAY", nullptr}});
        const std::string path = dir_ + "/" + socket_;
        for (int k = 0; k < 200 && !ready_; ++k) {
            struct stat st;
            ready_ = stat(path.c_str(), &st) == 0;
            if (!ready_) std::this_thread::sleep_for(50ms);
        }
    }
    ~SeatCompositor() {
        Stop(weston_);
        Stop(xvfb_);
        if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
    }

    // The output is a little larger than the main window, which so covers its
    // middle wherever it is placed.
    static constexpr int kWidth = 820, kHeight = 600;
    int width() const { return kWidth; }
    int height() const { return kHeight; }

    bool ready() const { return ready_; }
    const std::string& dir() const { return dir_; }
    const std::string& display() const { return display_; }
    const std::string& socket() const { return socket_; }

    // xdotool on the X server, whose keyboard is the compositor's.
    bool Xdotool(std::vector<std::string> args) const {
        args.insert(args.begin(), "xdotool");
        const pid_t pid = Spawn(args, dir_ + "/xdotool.log", {{"DISPLAY", display_.c_str()}});
        int st = 0;
        waitpid(pid, &st, 0);
        return WIFEXITED(st) && WEXITSTATUS(st) == 0;
    }

private:
    std::string dir_, display_, socket_;
    pid_t xvfb_ = -1, weston_ = -1;
    bool ready_ = false;
};

}  // namespace wayland_test
