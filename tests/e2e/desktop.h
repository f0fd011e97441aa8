// A private X desktop for one test: an Xvfb server on a free display with a
// window manager, the processes started on it, input through xdotool and
// screenshots through xwd. Every process started here is ended with its
// owner, and dies with the test process should that end first.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "image.h"

namespace e2e {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The first report a sanitizer wrote into a process's log, or nothing: a
// sanitized build of the program reports there and the test must fail.
std::string SanitizerReport(const std::string& logPath);

// The environment of a program a test starts: the test's own, less what
// ties a program to the session the test runs in (display, bus, runtime,
// settings and cache folders, preloads, a locale override), with folders of
// dir in their place and the C.UTF-8 locale. No display is named.
std::vector<std::string> PrivateEnvironment(const std::string& dir);

// A font configuration of dir's own, in which the fonts are those the
// pictures of the program are drawn with, and no other: the window manager's
// title ("sans", bold), the program's stand-ins for its faces, the charts'.
// The fonts are the host's, found by family; what else the host has
// installed, or a user has in their home, changes nothing drawn. The path of
// its fonts.conf, for FONTCONFIG_FILE; empty when none of them is installed.
std::string PrivateFontConfig(const std::string& dir);

// Polls cond until it holds or the timeout passes; true when it held.
bool WaitUntil(milliseconds timeout, const std::function<bool()>& cond);

// A child process, killed and reaped when the object goes.
class Child {
public:
    Child() = default;
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env,
          const std::string& logPath, int keepFd = -1);
    Child(Child&& other) noexcept;
    Child& operator=(Child&& other) noexcept;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child();

    pid_t pid() const { return pid_; }
    bool Running();
    // Waits for the process to end by itself; its wait status, if it did.
    std::optional<int> WaitExit(milliseconds timeout);
    void Stop();

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

struct RunResult {
    int exitCode = -1;  // -1 when killed or timed out
    std::string out;
    std::string err;
};

class Desktop {
public:
    // workDir holds the server's and the programs' files and logs.
    explicit Desktop(const std::string& workDir);
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    const std::string& display() const { return display_; }
    const std::string& workDir() const { return workDir_; }

    Child Start(const std::vector<std::string>& argv, const std::string& logName);
    RunResult Run(const std::vector<std::string>& argv, milliseconds timeout = milliseconds(10000));

    // xdotool with the given arguments; its standard output when it succeeded.
    std::optional<std::string> Xdotool(const std::vector<std::string>& args);
    // The one visible window of the process titled exactly so, once it shows;
    // empty when none did in time.
    std::string WaitForWindow(pid_t pid, const std::string& title, milliseconds timeout);
    // Visible windows of a process whose name matches the regular expression.
    std::vector<std::string> FindWindows(pid_t pid, const std::string& nameRegex);
    std::vector<std::string> VisibleWindowsOf(pid_t pid);
    std::string WindowName(const std::string& id);
    // Where the window is on the screen.
    std::optional<Rect> Geometry(const std::string& id);
    bool Activate(const std::string& id, milliseconds timeout);

    // The whole screen, read from an xwd dump of the root window.
    Image Screenshot();
    // Writes the window with its frame as PNG.
    bool SaveWindowPng(const std::string& id, const std::string& pngPath);

private:
    std::vector<std::string> ChildEnv() const;
    void StartServer();
    void StartWindowManager();

    std::string workDir_;
    std::string fontConfig_;
    std::string display_;
    Child server_;
    Child wm_;
};

}  // namespace e2e
