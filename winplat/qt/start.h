// The toolkit started the one way the program starts it: the viewer's
// AfxWinMain, the command-line tool's pictures, the tests and the benchmarks.
// Free of toolkit headers.
#pragma once

#include <memory>

namespace winplat {

// Where the windows show.
enum class Screen {
    // Where the environment says: DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM.
    Environment,
    // Nowhere: drawn in memory with the system's fonts, whatever the
    // environment names. Needs no display and leaves no file behind.
    Offscreen,
    // Offscreen unless QT_QPA_PLATFORM names another platform: for tests,
    // which one may also watch on a screen.
    OffscreenUnlessNamed,
};

struct StartOptions {
    // The toolkit's only argument, so that none of its own options act; its
    // last part names the program in the message when no window can show.
    const char* program = "quillora";
    Screen screen = Screen::Environment;
    // The 3-D look from the start, as the program has it once its start has
    // switched it on; the program itself switches it on in InitInstance.
    bool threeD = false;
};

// The toolkit for the life of the object, with the looks, the names from the
// version resource and the platform of the program's own start. The resources
// are registered before. When the window system cannot start, the process
// ends here with one line on standard error and status 1.
class Toolkit {
public:
    explicit Toolkit(const StartOptions& options);
    ~Toolkit();
    Toolkit(const Toolkit&) = delete;
    Toolkit& operator=(const Toolkit&) = delete;

    struct State;

private:
    std::unique_ptr<State> m_state;
};

}  // namespace winplat
