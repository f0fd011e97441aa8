/*
 * Reads a window's class hint over an X connection opened and closed within the call.
 */
#include "window_class.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace e2e {

std::pair<std::string, std::string> WindowClass(const std::string& display,
                                                const std::string& windowId) {
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return {};
    XClassHint hint{};
    std::pair<std::string, std::string> out;
    // Base 0 lets the id be decimal or 0x-prefixed hexadecimal.
    if (XGetClassHint(d, Window(std::stoul(windowId, nullptr, 0)), &hint)) {
        if (hint.res_name) out.first = hint.res_name;
        if (hint.res_class) out.second = hint.res_class;
    }
    // Xlib allocated both strings, so they are freed once copied into out.
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    XCloseDisplay(d);
    return out;
}

}  // namespace e2e
