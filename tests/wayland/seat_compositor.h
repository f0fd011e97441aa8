// A compositor with a seat for the Wayland tests: its X11 backend in a
// private Xvfb, so that the pointer and keys that xdotool gives the X server
// reach the programs through the compositor as a user's do.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/wayland/child_run.h"

namespace wayland_test {

using namespace std::chrono_literals;

inline pid_t Spawn(const std::vector<std::string>& argv, const std::string& log,
                   const std::vector<std::pair<const char*, const char*>>& env) {
    const pid_t pid = fork();
    if (pid == 0) {
        // A group of its own, which ends with it: a compositor's bus and helpers.
        setpgid(0, 0);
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
    // Its group, where it leads one.
    if (kill(-pid, SIGTERM) != 0) kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

// The compositors the program is tried on, each nested in an X server as a
// user's session would run it on its own screen.
enum class Kind { Weston, Mutter, KWin, Sway };

// The one a test program is built for; weston unless the build names another.
#ifdef QUILLORA_WAYLAND_COMPOSITOR
constexpr Kind kBuiltFor = Kind::QUILLORA_WAYLAND_COMPOSITOR;
#else
constexpr Kind kBuiltFor = Kind::Weston;
#endif

// Each compositor's program, by which it is looked for on the PATH and named
// in what a test says.
struct KindName {
    Kind kind;
    const char* name;
};
constexpr KindName kKindNames[] = {
    {Kind::Weston, "weston"},
    {Kind::Mutter, "mutter"},
    {Kind::KWin, "kwin_wayland"},
    {Kind::Sway, "sway"},
};

inline const char* NameOf(Kind k) {
    for (const KindName& row : kKindNames)
        if (row.kind == k) return row.name;
    return "?";
}

// Whether a program is on the PATH.
inline bool OnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (std::size_t from = 0; from <= dirs.size();) {
        const std::size_t to = std::min(dirs.find(':', from), dirs.size());
        const std::string full = dirs.substr(from, to - from) + "/" + name;
        if (access(full.c_str(), X_OK) == 0) return true;
        from = to + 1;
    }
    return false;
}

// Xvfb, and a compositor drawing its output into a window there with the X
// server's keyboard and pointer as its seat.
//
// mutter runs nested on a session bus of its own, without X clients. KWin's
// installed binary carries a file capability that a container may refuse to
// grant, which ends it before it starts: it runs as a copy without it, under
// its own name, which its platform plugin asks for. sway refuses to run as
// root: it runs as nobody in a runtime folder of its own, and the clients
// reach it by the socket's full path.
class SeatCompositor {
public:
    explicit SeatCompositor(Kind kind = kBuiltFor) : kind_(kind) {
        if (!OnPath(NameOf(kind))) {
            why_ = std::string(NameOf(kind)) + " is not installed";
            return;
        }
        char tmpl[] = "/tmp/quillora-wayland-seat-XXXXXX";
        if (!mkdtemp(tmpl)) return;
        dir_ = tmpl;
        chmod(dir_.c_str(), 0755);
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
        if (number.empty()) {
            why_ = "Xvfb did not start; see " + dir_ + "/xvfb.log";
            return;
        }
        display_ = ":" + number;
        const std::string size[] = {std::to_string(kWidth), std::to_string(kHeight)};
        std::string runtime = dir_;
        std::string log = dir_ + "/" + NameOf(kind) + ".log";
        switch (kind) {
            case Kind::Weston:
                socket_ = "quillora-seat-" + std::to_string(getpid());
                compositor_ = Spawn(
                    {"weston", "--backend=x11-backend.so", "--use-pixman", "--socket=" + socket_,
                     "--width=" + size[0], "--height=" + size[1], "--idle-time=0"},
                    log, Env(runtime));
                break;
            case Kind::Mutter: {
                socket_ = "quillora-seat-" + std::to_string(getpid());
                const std::string mode = size[0] + "x" + size[1];
                auto env = Env(runtime);
                env.push_back({"MUTTER_DEBUG_DUMMY_MODE_SPECS", mode.c_str()});
                compositor_ = Spawn({"dbus-run-session", "--", "mutter", "--nested", "--wayland",
                                     "--no-x11", "--wayland-display=" + socket_},
                                    log, env);
                break;
            }
            case Kind::KWin: {
                socket_ = "quillora-seat-" + std::to_string(getpid());
                const std::string bin = dir_ + "/bin";
                mkdir(bin.c_str(), 0755);
                if (std::system(("cp /usr/bin/kwin_wayland '" + bin + "/kwin_wayland'").c_str()) !=
                    0) {
                    why_ = "cannot copy kwin_wayland";
                    return;
                }
                compositor_ =
                    Spawn({"dbus-run-session", "--", bin + "/kwin_wayland", "--x11-display",
                           display_, "--socket", socket_, "--width", size[0], "--height", size[1],
                           "--no-lockscreen", "--no-global-shortcuts", "--no-kactivities"},
                          log, Env(runtime));
                break;
            }
            case Kind::Sway: {
                runtime = dir_ + "/sway";
                mkdir(runtime.c_str(), 0700);
                const std::string config = dir_ + "/sway.conf";
                std::FILE* f = std::fopen(config.c_str(), "w");
                if (f) {
                    std::fprintf(f, "xwayland disable\noutput * mode %sx%s\n", size[0].c_str(),
                                 size[1].c_str());
                    std::fclose(f);
                }
                std::vector<std::string> argv{"sway", "-c", config};
                if (getuid() == 0) {
                    if (chown(runtime.c_str(), 65534, 65534) != 0) {
                        why_ = "cannot give sway a runtime folder of its own";
                        return;
                    }
                    argv.insert(argv.begin(), {"setpriv", "--reuid=65534", "--regid=65534",
                                               "--clear-groups", "--"});
                }
                auto env = Env(runtime);
                env.push_back({"HOME", runtime.c_str()});
                env.push_back({"WLR_BACKENDS", "x11"});
                env.push_back({"WLR_RENDERER", "pixman"});
                env.push_back({"WLR_X11_OUTPUTS", "1"});
                compositor_ = Spawn(argv, log, env);
                break;
            }
        }
        for (int k = 0; k < 600 && !ready_; ++k) {
            if (kind == Kind::Sway && socket_.empty()) socket_ = FirstSocket(runtime);
            struct stat st;
            ready_ = !socket_.empty() && stat(SocketPath(runtime).c_str(), &st) == 0;
            if (ready_) break;
            if (waitpid(compositor_, nullptr, WNOHANG) == compositor_) {
                compositor_ = -1;
                break;
            }
            std::this_thread::sleep_for(50ms);
        }
        if (ready_ && kind == Kind::Sway) socket_ = SocketPath(runtime);
        // mutter's nested seat passes on the pointer's moves only once a
        // button has been pressed on its window: a click on its empty
        // desktop, before any window shows there.
        if (ready_ && kind == Kind::Mutter)
            Xdotool({"mousemove", "2", std::to_string(kHeight - 2), "click", "1"});
        if (!ready_)
            why_ = std::string(NameOf(kind)) + " did not start: " + LastLines(log) + " (see " +
                   log + ")";
    }
    ~SeatCompositor() {
        Stop(compositor_);
        Stop(xvfb_);
        if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
    }

    // The output is a little larger than the main window, which so covers its
    // middle wherever it is placed.
    static constexpr int kWidth = 820, kHeight = 600;
    int width() const { return kWidth; }
    int height() const { return kHeight; }

    Kind kind() const { return kind_; }
    const char* name() const { return NameOf(kind_); }
    bool ready() const { return ready_; }
    // Why it did not start.
    const std::string& why() const { return why_; }
    const std::string& dir() const { return dir_; }
    const std::string& display() const { return display_; }
    // The socket's name in dir(), or its full path.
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
    std::vector<std::pair<const char*, const char*>> Env(const std::string& runtime) {
        runtimeEnv_ = runtime;
        return {{"DISPLAY", display_.c_str()},     {"XDG_RUNTIME_DIR", runtimeEnv_.c_str()},
                {"XDG_CONFIG_HOME", dir_.c_str()}, {"WAYLAND_DISPLAY", nullptr},
                {"WAYLAND_SOCKET", nullptr},       {"DBUS_SESSION_BUS_ADDRESS", nullptr}};
    }

    std::string SocketPath(const std::string& runtime) const {
        return socket_.empty() || socket_[0] == '/' ? socket_ : runtime + "/" + socket_;
    }

    // The socket sway named itself: the first wayland-N in its folder.
    static std::string FirstSocket(const std::string& runtime) {
        for (int n = 0; n < 10; ++n) {
            const std::string name = "wayland-" + std::to_string(n);
            struct stat st;
            if (stat((runtime + "/" + name).c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return name;
        }
        return {};
    }

    static std::string LastLines(const std::string& log) {
        std::string text = Slurp(log);
        if (text.size() > 600) text = "..." + text.substr(text.size() - 600);
        for (char& ch : text)
            if (ch == '\n') ch = ' ';
        return text;
    }

    Kind kind_;
    std::string dir_, display_, socket_, why_, runtimeEnv_;
    pid_t xvfb_ = -1, compositor_ = -1;
    bool ready_ = false;
};

// A case's start on the compositor: weston must run, being the one the
// program is mainly tested on; another that cannot start skips, saying why.
#define QUILLORA_REQUIRE_SEAT(seat)                                                      \
    do {                                                                                 \
        ASSERT_NE(seat, nullptr);                                                        \
        if (!(seat)->ready()) {                                                          \
            if ((seat)->kind() == ::wayland_test::Kind::Weston) FAIL() << (seat)->why(); \
            GTEST_SKIP() << (seat)->why();                                               \
        }                                                                                \
    } while (0)

}  // namespace wayland_test
