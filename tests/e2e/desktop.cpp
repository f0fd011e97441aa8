/*
 * Gives tests a private X desktop: an Xvfb server, an openbox window manager and the programs
 * started on it, all as child processes. Building a Desktop makes the font configuration first,
 * then the server, then the window manager, as ChildEnv hands later children the font file and
 * display number found before them. Programs are forked and pass through ExecChild; they either
 * live on as a Child, which stops them on destruction, or are run to their end by Run, which
 * collects their output. Window queries, activation and screenshots are commands passed to Run.
 * Failed setup and failed screenshots throw, while failed window queries give empty or false
 * results.
 */
#include "desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace e2e {

namespace {

// The pause between two tries in WaitUntil, so a condition is tried at most about 40 times a
// second.
constexpr milliseconds kPollStep(25);
constexpr milliseconds kServerStart(10000);
// How long Child::Stop leaves a process to end after SIGTERM before it sends SIGKILL.
constexpr milliseconds kStopGrace(2000);

// The pointers lead into the strings of v, so v must outlive the result and stay unchanged. The
// closing null marks the end of the list for exec.
std::vector<char*> CStrings(const std::vector<std::string>& v) {
    std::vector<char*> out;
    for (const auto& s : v) out.push_back(const_cast<char*>(s.c_str()));
    out.push_back(nullptr);
    return out;
}

// Runs in the forked child: dies with the test process, then becomes argv.
[[noreturn]] void ExecChild(const std::vector<std::string>& argv,
                            const std::vector<std::string>& env, int outFd, int errFd, int keepFd,
                            pid_t parent) {
    // The order matters: had the parent died before prctl took effect, no signal would ever come,
    // but getppid would then no longer give its pid and the child leaves by itself.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    const int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, 0);
    dup2(outFd, 1);
    dup2(errFd, 2);
    // Descriptors inherited from the test would otherwise stay open in the program, and a pipe's
    // write end held there would keep its reader from seeing the end. keepFd is spared for a
    // program that is told its number; -1 spares none. The log survives as the copies on 1 and 2.
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != keepFd) close(fd);
    auto args = CStrings(argv);
    auto envp = CStrings(env);
    // The program is looked up on the PATH of the test process, not on the one in env.
    execvpe(args[0], args.data(), envp.data());
    // Reached only if exec failed. _exit, unlike exit, leaves the test's exit handlers and
    // unwritten stream buffers alone in this copy of the process.
    _exit(127);
}

// A file that cannot be opened reads as an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

// Returns up to 4000 characters from the start of the line that holds a mark, or an empty string
// if none is found. Marks are tried in the order listed, so an AddressSanitizer error is given
// ahead of a runtime error that stands earlier in the log.
std::string SanitizerReport(const std::string& logPath) {
    const std::string log = ReadAll(logPath);
    for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                             ": runtime error: ", "SUMMARY: UndefinedBehaviorSanitizer"}) {
        const std::size_t at = log.find(mark);
        if (at == std::string::npos) continue;
        const std::size_t from = log.rfind('\n', at);
        return log.substr(from == std::string::npos ? 0 : from + 1, 4000);
    }
    return {};
}

// The host's environment without the variables that would lead a child to the user's own desktop,
// settings or fonts. The names set again below are dropped first, so that none occurs twice.
std::vector<std::string> PrivateEnvironment(const std::string& dir) {
    static const char* kDropped[] = {
        "DISPLAY",        "WAYLAND_DISPLAY",          "QT_QPA_PLATFORM",
        "XAUTHORITY",     "SESSION_MANAGER",          "LC_ALL",
        "LD_PRELOAD",     "XDG_RUNTIME_DIR",          "XDG_CONFIG_HOME",
        "XDG_CACHE_HOME", "DBUS_SESSION_BUS_ADDRESS", "FONTCONFIG_FILE",
        "FONTCONFIG_PATH"};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string kv = *e;
        const std::string key = kv.substr(0, kv.find('='));
        bool drop = false;
        for (const char* d : kDropped) drop = drop || key == d;
        if (!drop) env.push_back(kv);
    }
    // This runs for each child started, so the folders often exist already; mkdir then fails and
    // changes nothing. Mode 0700 is what a runtime folder must have.
    for (const char* sub : {"/run", "/config", "/cache"}) mkdir((dir + sub).c_str(), 0700);
    env.push_back("LC_ALL=C.UTF-8");
    env.push_back("XDG_RUNTIME_DIR=" + dir + "/run");
    env.push_back("XDG_CONFIG_HOME=" + dir + "/config");
    env.push_back("XDG_CACHE_HOME=" + dir + "/cache");
    return env;
}

// Returns the path of the written configuration, or an empty string if no face was linked or the
// cache could not be made. ChildEnv then sets no FONTCONFIG_FILE and programs use the host's
// fonts.
std::string PrivateFontConfig(const std::string& dir) {
    // Upright faces of normal width in the styles drawn: a condensed or light
    // face of the same family, present on one host and not on another, is
    // left out.
    static const char* kFamilies[] = {"DejaVu Sans", "IPAGothic", "IPAPGothic", "Noto Sans CJK JP",
                                      "Noto Sans Mono CJK JP"};
    const std::string fonts = dir + "/fonts";
    mkdir(fonts.c_str(), 0755);
    int linked = 0;
    for (const char* family : kFamilies) {
        const std::string command = std::string("fc-list -f '%{width}|%{style[0]}|%{file}\\n' ") +
                                    "':family=" + family + "' 2>/dev/null";
        std::FILE* p = popen(command.c_str(), "r");
        if (!p) continue;
        std::string out;
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        pclose(p);
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            const auto bar1 = line.find('|'), bar2 = line.find('|', bar1 + 1);
            if (bar1 == std::string::npos || bar2 == std::string::npos) continue;
            const std::string width = line.substr(0, bar1);
            const std::string style = line.substr(bar1 + 1, bar2 - bar1 - 1);
            // A line "100|Book|/f/A.ttf" is linked as fonts/A.ttf, while "75|Condensed|/f/B.ttf"
            // is passed over for its width.
            if (width != "100" || (style != "Book" && style != "Regular" && style != "Bold"))
                continue;
            // The link leads to the real file and takes its name. A second face with the same file
            // name finds the link there already, so symlink fails and it is not counted.
            char* real = realpath(line.substr(bar2 + 1).c_str(), nullptr);
            if (!real) continue;
            const std::string file = real;
            std::free(real);
            const std::string link = fonts + "/" + file.substr(file.rfind('/') + 1);
            if (symlink(file.c_str(), link.c_str()) == 0) ++linked;
        }
    }
    if (!linked) return {};
    // The host's rules (hinting, the generic families' order) and the fonts
    // of the folder alone, cached in the folder: the first cache folder
    // named is the one written.
    const std::string conf = dir + "/fonts.conf";
    // The unnamed stream is closed at the end of this statement, so the file is complete when
    // fc-cache reads it.
    std::ofstream(conf) << "<?xml version=\"1.0\"?>\n"
                           "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                           "<fontconfig>\n  <cachedir>"
                        << dir
                        << "/fontconfig-cache</cachedir>\n"
                           "  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
                           "  <reset-dirs/>\n  <dir>"
                        << fonts << "</dir>\n</fontconfig>\n";
    // The cache made before any program reads it: programs that start
    // together would otherwise each make it, one waiting on another.
    if (std::system(("FONTCONFIG_FILE='" + conf + "' fc-cache >/dev/null 2>&1").c_str()) != 0)
        return {};
    return conf;
}

// The condition is tried before the clock is read, so it runs at least once even with a zero
// timeout. A slow condition can carry the wait past the deadline.
bool WaitUntil(milliseconds timeout, const std::function<bool()>& cond) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (cond()) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kPollStep);
    }
}

// Throws if the log cannot be opened or fork fails. A program that cannot be executed does not
// throw here: its process ends with code 127, seen later through WaitExit.
Child::Child(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             const std::string& logPath, int keepFd) {
    const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (log < 0) throw std::runtime_error("cannot open " + logPath);
    // Taken before the fork, so that the child can compare it with its parent's pid.
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) ExecChild(argv, env, log, log, keepFd, parent);
    close(log);
    if (pid_ < 0) throw std::runtime_error("fork failed");
}

// The source gives up its pid, so its destructor does not stop the process that now belongs here.
Child::Child(Child&& other) noexcept : pid_(other.pid_), status_(other.status_) { other.pid_ = -1; }

// A process already held is stopped before the other is taken over. Without the self check, a move
// onto itself would stop its own process.
Child& Child::operator=(Child&& other) noexcept {
    if (this != &other) {
        Stop();
        pid_ = other.pid_;
        status_ = other.status_;
        other.pid_ = -1;
    }
    return *this;
}

Child::~Child() { Stop(); }

// An ended process is reaped here and its status kept. The kept status is looked at first, since a
// reaped pid must not be waited for again.
bool Child::Running() {
    if (pid_ < 0 || status_) return false;
    int st = 0;
    if (waitpid(pid_, &st, WNOHANG) == pid_) status_ = st;
    return !status_;
}

// Gives the raw status from waitpid, to be read with WIFEXITED and its kin, or nothing if the
// process still runs at the timeout.
std::optional<int> Child::WaitExit(milliseconds timeout) {
    WaitUntil(timeout, [&] { return !Running(); });
    return status_;
}

// Afterwards pid_ is -1, so a second call does nothing, while the status stays readable through
// WaitExit.
void Child::Stop() {
    if (pid_ < 0) return;
    if (Running()) {
        kill(pid_, SIGTERM);
        if (!WaitExit(kStopGrace)) {
            kill(pid_, SIGKILL);
            int st = 0;
            waitpid(pid_, &st, 0);
            status_ = st;
        }
    }
    pid_ = -1;
}

// If a start throws, ~Desktop does not run, but the Child members already built are still
// destroyed and stop their processes.
Desktop::Desktop(const std::string& workDir) : workDir_(workDir) {
    fontConfig_ = PrivateFontConfig(workDir_);
    StartServer();
    StartWindowManager();
}

Desktop::~Desktop() {
    // The window manager is a client of the server, so it goes first.
    wm_.Stop();
    server_.Stop();
}

// Built anew on each call, so it carries the display number known at that moment.
std::vector<std::string> Desktop::ChildEnv() const {
    std::vector<std::string> env = PrivateEnvironment(workDir_);
    env.push_back("DISPLAY=" + display_);
    env.push_back("QT_QPA_PLATFORM=xcb");
    if (!fontConfig_.empty()) env.push_back("FONTCONFIG_FILE=" + fontConfig_);
    return env;
}

void Desktop::StartServer() {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    // Only the write end may pass to Xvfb, which picks a free display number and writes it there
    // with a newline.
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    server_ = Child({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24",
                     "-nolisten", "tcp", "-br", "-noreset"},
                    ChildEnv(), workDir_ + "/xvfb.log", fds[1]);
    // With this copy closed, read returns 0 as soon as Xvfb ends, and the loop stops without
    // waiting out the deadline.
    close(fds[1]);
    std::string number;
    const auto deadline = Clock::now() + kServerStart;
    // The number may come in pieces, so it counts as whole only once its newline is there: "99\n"
    // becomes ":99". The short poll lets the deadline be checked about ten times a second.
    while (Clock::now() < deadline && number.find('\n') == std::string::npos) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[16];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        number.append(buf, std::size_t(n));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos)
        throw std::runtime_error("Xvfb gave no display number; see " + workDir_ + "/xvfb.log");
    display_ = ":" + number.substr(0, number.find('\n'));
}

void Desktop::StartWindowManager() {
    // Alt+Space stays with the program, which keeps its own system menu; the
    // rest is what a user of this manager has: click to focus, Alt+F4 closes,
    // Super+Up maximises.
    const std::string rc = workDir_ + "/openbox-rc.xml";
    std::ofstream(rc) << R"(<?xml version="1.0"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
  <keyboard>
    <keybind key="A-F4"><action name="Close"/></keybind>
    <keybind key="W-Up"><action name="ToggleMaximize"/></keybind>
  </keyboard>
  <mouse>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Right" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
    <context name="Titlebar">
      <mousebind button="Left" action="Drag"><action name="Move"/></mousebind>
    </context>
  </mouse>
</openbox_config>
)";
    wm_ = Child({"openbox", "--config-file", rc}, ChildEnv(), workDir_ + "/openbox.log");

    Display* d = XOpenDisplay(display_.c_str());
    if (!d) throw std::runtime_error("cannot connect to " + display_);
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    // A running manager sets this property on the root window to one window id. Until then the
    // count stays 0.
    const bool up = WaitUntil(kServerStart, [&] {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format,
                           &count, &after, &data);
        if (data) XFree(data);
        return count == 1;
    });
    // Closed before the check, so the throw leaves no connection open.
    XCloseDisplay(d);
    if (!up) throw std::runtime_error("window manager did not start; see openbox.log");
}

// The caller must keep the returned Child for as long as the program should run.
Child Desktop::Start(const std::vector<std::string>& argv, const std::string& logName) {
    return Child(argv, ChildEnv(), workDir_ + "/" + logName);
}

// Only stdout comes through the pipe. Stderr goes to a file, so one loop is enough and the program
// cannot block on a full stderr pipe. The exit code is -1 after a timeout or a death by signal,
// and 127 if the program could not be executed.
RunResult Desktop::Run(const std::vector<std::string>& argv, milliseconds timeout) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    const std::string errPath = workDir_ + "/run-stderr.txt";
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) ExecChild(argv, ChildEnv(), out[1], err, -1, parent);
    // While this copy of the write end stayed open, read would never report the end of the output.
    close(out[1]);
    close(err);
    RunResult r;
    const auto deadline = Clock::now() + timeout;
    bool timedOut = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{out[0], POLLIN, 0};
        // A timeout or an interrupted poll goes back to the deadline check above.
        if (poll(&p, 1, int(left)) <= 0) continue;
        char buf[65536];
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        r.out.append(buf, std::size_t(n));
    }
    close(out[0]);
    // The kill comes before waitpid, which would otherwise wait for a program that is still
    // running. Output read so far is kept.
    if (timedOut) kill(pid, SIGKILL);
    int st = 0;
    waitpid(pid, &st, 0);
    r.exitCode = !timedOut && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.err = ReadAll(errPath);
    return r;
}

std::optional<std::string> Desktop::Xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    RunResult r = Run(argv);
    if (r.exitCode != 0) return std::nullopt;
    return r.out;
}

namespace {
std::vector<std::string> Lines(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(line);
    return out;
}
}  // namespace

// Succeeds only when exactly one visible window matches; with two it goes on waiting. Gives an
// empty string at the timeout.
std::string Desktop::WaitForWindow(pid_t pid, const std::string& title, milliseconds timeout) {
    // The title as a regular expression matching it alone.
    std::string exact = "^";
    for (char c : title) {
        // The title "a+b (1)" becomes "^a\+b \(1\)$".
        if (std::strchr(".[]{}()\\*+?|^$", c)) exact += '\\';
        exact += c;
    }
    exact += '$';
    std::string id;
    WaitUntil(timeout, [&] {
        const auto ids = FindWindows(pid, exact);
        if (ids.size() == 1) id = ids[0];
        return ids.size() == 1;
    });
    return id;
}

// With --all a window must match both the pid and the name; by default either one would do.
std::vector<std::string> Desktop::FindWindows(pid_t pid, const std::string& nameRegex) {
    auto out = Xdotool(
        {"search", "--all", "--onlyvisible", "--pid", std::to_string(pid), "--name", nameRegex});
    return out ? Lines(*out) : std::vector<std::string>{};
}

std::vector<std::string> Desktop::VisibleWindowsOf(pid_t pid) {
    auto out = Xdotool({"search", "--onlyvisible", "--pid", std::to_string(pid)});
    return out ? Lines(*out) : std::vector<std::string>{};
}

std::string Desktop::WindowName(const std::string& id) {
    auto out = Xdotool({"getwindowname", id});
    if (!out) return {};
    std::string name = *out;
    while (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
}

// Reads lines such as "WIDTH=800", passes over other keys, and gives a result only if all four
// values were found.
std::optional<Rect> Desktop::Geometry(const std::string& id) {
    auto out = Xdotool({"getwindowgeometry", "--shell", id});
    if (!out) return std::nullopt;
    Rect r;
    int found = 0;
    for (const std::string& line : Lines(*out)) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq);
        const int value = std::atoi(line.c_str() + eq + 1);
        if (key == "X") r.x = value, ++found;
        if (key == "Y") r.y = value, ++found;
        if (key == "WIDTH") r.w = value, ++found;
        if (key == "HEIGHT") r.h = value, ++found;
    }
    if (found != 4) return std::nullopt;
    return r;
}

// Activation is a request that the window manager carries out in its own time, so success is
// judged by the active window and not by the command's result. The id must be decimal, as xdotool
// prints it.
bool Desktop::Activate(const std::string& id, milliseconds timeout) {
    Xdotool({"windowactivate", id});
    return WaitUntil(timeout, [&] {
        auto active = Xdotool({"getactivewindow"});
        return active && Lines(*active) == std::vector<std::string>{id};
    });
}

namespace {
// xwd looks at every window on its way (their visuals), and fails on one
// that goes meanwhile, as a drag source's drag image does at the drop: the
// picture is taken again.
bool WindowWentMeanwhile(const RunResult& r) {
    return r.exitCode != 0 && (r.err.find("BadWindow") != std::string::npos ||
                               r.err.find("BadDrawable") != std::string::npos ||
                               r.err.find("BadMatch") != std::string::npos);
}
// Counts the first try too, so at most 19 repeats follow it.
constexpr int kShotTries = 20;
}  // namespace

Image Desktop::Screenshot() {
    RunResult r = Run({"xwd", "-root", "-silent"});
    // Any other failure of xwd ends the loop at once and is reported below.
    for (int k = 1; k < kShotTries && WindowWentMeanwhile(r); ++k)
        r = Run({"xwd", "-root", "-silent"});
    if (r.exitCode != 0) throw std::runtime_error("xwd failed: " + r.err);
    std::string error;
    auto img = Image::FromXwd(r.out, &error);
    if (!img) throw std::runtime_error(error);
    return *img;
}

bool Desktop::SaveWindowPng(const std::string& id, const std::string& pngPath) {
    // The window manager's frame around the window: its ancestor just below
    // the root, so that the picture shows the title bar too.
    Display* d = XOpenDisplay(display_.c_str());
    if (!d) return false;
    Window w = Window(std::stoul(id));
    // Climbs from the window to its frame and stops when the parent is the root. A window without
    // a frame is taken as it is.
    for (;;) {
        Window root = None, parent = None, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(d, w, &root, &parent, &children, &count)) break;
        if (children) XFree(children);
        if (parent == None || parent == root) break;
        w = parent;
    }
    XCloseDisplay(d);
    const std::string dump = workDir_ + "/window.xwd";
    RunResult r = Run({"xwd", "-id", std::to_string(w), "-silent", "-out", dump});
    for (int k = 1; k < kShotTries && WindowWentMeanwhile(r); ++k)
        r = Run({"xwd", "-id", std::to_string(w), "-silent", "-out", dump});
    if (r.exitCode != 0) return false;
    return Run({"convert", "xwd:" + dump, "png:" + pngPath}).exitCode == 0;
}

}  // namespace e2e
