#include "winplat/qt/start.h"

#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "qt_private.h"

namespace winplat {

struct Toolkit::State {
    Screen screen = Screen::Environment;
    std::string shownName;          // names the program in a message
    std::vector<std::string> args;  // the toolkit's command line
    std::vector<char*> argv;
    int argc = 0;
    std::string runtimeDir;  // made for this run, removed at its end
    std::unique_ptr<QApplication> app;
    std::unique_ptr<CWinApp> standIn;  // for starts without the program's own
};

namespace {

// The window system and desktop tools know the program by the names of its
// version resource: the name picks the X window class, the desktop file name
// the entry (and on Wayland the icon). No display name, so titles stay as the
// program sets them.
void announceProgram() {
    const VersionInfo* v = FindVersion();
    if (!v) return;
    if (!v->internalName.empty())
        QCoreApplication::setApplicationName(cp932ToUnicode(v->internalName));
    if (!v->productVersion.empty())
        QCoreApplication::setApplicationVersion(cp932ToUnicode(v->productVersion));
    if (!v->desktopId.empty()) QGuiApplication::setDesktopFileName(cp932ToUnicode(v->desktopId));
}

// An offscreen start still asks for the user's runtime folder, and without
// one the toolkit makes a shared one under the temporary folder and warns:
// such a start gets a private one instead, gone when it ends.
std::string makeRuntimeDir() {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) return {};
    std::error_code ec;
    std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
    if (ec) tmp = "/tmp";
    std::string dir = (tmp / "quillora-runtime-XXXXXX").string();
    if (!::mkdtemp(dir.data())) return {};
    ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    return dir;
}

void removeRuntimeDir(const std::string& dir) {
    if (dir.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    if (qgetenv("XDG_RUNTIME_DIR") == dir.c_str()) ::unsetenv("XDG_RUNTIME_DIR");
}

// An environment value as it can be shown on a terminal.
std::string shown(const QByteArray& value) {
    std::string out;
    for (char c : value) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            char esc[5];
            std::snprintf(esc, sizeof esc, "\\x%02x", u);
            out += esc;
        } else {
            out += c;
        }
    }
    return out;
}

std::string whyNoWindow(Screen screen) {
    if (screen == Screen::Offscreen) return "the offscreen window system could not start";
    std::string where;
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        if (qEnvironmentVariableIsEmpty(name)) continue;
        if (!where.empty()) where += ", ";
        where += std::string(name) + "=" + shown(qgetenv(name));
        // A platform named decides alone.
        if (std::string_view(name) == "QT_QPA_PLATFORM") break;
    }
    if (where.empty()) where = "DISPLAY and WAYLAND_DISPLAY are unset";
    return "no display to show the window on (" + where + ")";
}

// Standard error while the toolkit starts, where the toolkit and the window
// system's own libraries write: held back, and said once it has started.
// When it cannot start it would advise reinstalling and abort; the program
// says one line of its own instead and ends.
class HeldStderr {
public:
    HeldStderr() {
        m_saved = ::dup(STDERR_FILENO);
        m_hold = ::memfd_create("toolkit-start", MFD_CLOEXEC);
        if (m_saved < 0 || m_hold < 0 || ::dup2(m_hold, STDERR_FILENO) < 0) close();
    }
    ~HeldStderr() { release(); }
    HeldStderr(const HeldStderr&) = delete;
    HeldStderr& operator=(const HeldStderr&) = delete;

    // Standard error back as it was, with what was written meanwhile.
    void release() {
        if (m_saved < 0) return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        char buf[4096];
        for (off_t at = 0;;) {
            const ssize_t n = ::pread(m_hold, buf, sizeof buf, at);
            if (n <= 0) break;
            at += n;
            for (ssize_t done = 0; done < n;) {
                const ssize_t w = ::write(STDERR_FILENO, buf + done, std::size_t(n - done));
                if (w <= 0) break;
                done += w;
            }
        }
        close();
    }
    // Standard error back as it was, what was written meanwhile dropped.
    void drop() {
        if (m_saved < 0) return;
        ::dup2(m_saved, STDERR_FILENO);
        close();
    }

private:
    void close() {
        if (m_saved >= 0) ::close(m_saved);
        if (m_hold >= 0) ::close(m_hold);
        m_saved = m_hold = -1;
    }
    int m_saved = -1;
    int m_hold = -1;
};

const Toolkit::State* g_starting = nullptr;
HeldStderr* g_heldStderr = nullptr;
QtMessageHandler g_previousHandler = nullptr;

void startingMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg || !g_starting) {
        g_previousHandler(type, context, text);
        return;
    }
    g_heldStderr->drop();
    std::fprintf(stderr, "%s: %s\n", g_starting->shownName.c_str(),
                 whyNoWindow(g_starting->screen).c_str());
    removeRuntimeDir(g_starting->runtimeDir);
    std::fflush(nullptr);
    ::_exit(1);
}

}  // namespace

Toolkit::Toolkit(const StartOptions& options) : m_state(std::make_unique<State>()) {
    State& s = *m_state;
    s.screen = options.screen;
    if (s.screen == Screen::OffscreenUnlessNamed) {
        const QByteArray named = qgetenv("QT_QPA_PLATFORM");
        s.screen =
            named.isEmpty() || named == "offscreen" ? Screen::Offscreen : Screen::Environment;
    }
    const std::string program = options.program && *options.program ? options.program : "quillora";
    s.shownName = std::filesystem::path(program).filename().string();
    s.args = {program};
    if (s.screen == Screen::Offscreen) {
        // The command line's platform outranks QT_QPA_PLATFORM.
        s.args.insert(s.args.end(), {"-platform", "offscreen"});
        s.runtimeDir = makeRuntimeDir();
    }
    for (std::string& a : s.args) s.argv.push_back(a.data());
    s.argv.push_back(nullptr);
    s.argc = int(s.args.size());

    {
        HeldStderr held;
        g_starting = &s;
        g_heldStderr = &held;
        g_previousHandler = qInstallMessageHandler(startingMessage);
        s.app = std::make_unique<QApplication>(s.argc, s.argv.data());
        qInstallMessageHandler(g_previousHandler);
        g_starting = nullptr;
        g_heldStderr = nullptr;
    }

    announceProgram();
    QApplication::setStyle(createPlainStyle());
    if (options.threeD) {
        if (!AfxGetApp()) s.standIn = std::make_unique<CWinApp>();
        AfxGetApp()->Enable3dControlsStatic();
    }
}

Toolkit::~Toolkit() {
    State& s = *m_state;
    s.standIn.reset();
    s.app.reset();
    removeRuntimeDir(s.runtimeDir);
}

}  // namespace winplat
