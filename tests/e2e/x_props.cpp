/*
 * Reads window properties and sends a maximise request over one X connection, held for the
 * object's lifetime. Both readers go through one helper that owns the Xlib buffer and lends it to
 * a callback. Check ok() before calling them, since the connection is handed to Xlib as it is.
 */
#include "x_props.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <functional>

namespace e2e {

namespace {

void Read(Display* d, const std::string& id, const char* name,
          const std::function<void(unsigned char*, unsigned long)>& take) {
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    // At most 64 items are fetched. A missing property still returns Success but with format 0, so
    // take is not called and the caller's list stays empty. Ids are parsed as decimal.
    if (XGetWindowProperty(d, Window(std::stoul(id)), XInternAtom(d, name, False), 0, 64, False,
                           AnyPropertyType, &type, &format, &n, &after, &data) == Success &&
        format == 32 && data)
        take(data, n);
    if (data) XFree(data);
}

}  // namespace

XProps::XProps(const std::string& display) : display_(XOpenDisplay(display.c_str())) {}

XProps::~XProps() {
    if (display_) XCloseDisplay(display_);
}

std::vector<long> XProps::Longs(const std::string& id, const char* name) {
    std::vector<long> out;
    Read(display_, id, name, [&](unsigned char* data, unsigned long n) {
        // Xlib hands over format 32 items as C longs, even where a long has 64 bits.
        for (unsigned long k = 0; k < n; ++k) out.push_back(reinterpret_cast<long*>(data)[k]);
    });
    return out;
}

std::vector<std::string> XProps::AtomNames(const std::string& id, const char* name) {
    std::vector<std::string> out;
    Read(display_, id, name, [&](unsigned char* data, unsigned long n) {
        for (unsigned long k = 0; k < n; ++k) {
            char* s = XGetAtomName(display_, reinterpret_cast<Atom*>(data)[k]);
            out.push_back(s ? s : "");
            if (s) XFree(s);
        }
    });
    return out;
}

void XProps::AskToMaximise(const std::string& id) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = Window(std::stoul(id));
    ev.xclient.message_type = XInternAtom(display_, "_NET_WM_STATE", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = 1;  // add
    ev.xclient.data.l[1] = long(XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_VERT", False));
    ev.xclient.data.l[2] = long(XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    ev.xclient.data.l[3] = 2;  // from a pager
    // The event goes to the root window with the masks a window manager listens on; its window
    // field names the target.
    XSendEvent(display_, DefaultRootWindow(display_), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    // Sends the queued request without waiting for an answer.
    XFlush(display_);
}

}  // namespace e2e
