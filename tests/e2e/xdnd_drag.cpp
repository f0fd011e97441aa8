// Drops local files onto the window under a point of the screen the way a file
// manager does: the XDND protocol over plain Xlib, from a process of its own.
//
//   quillora-e2e-drag [--moves N] [--no-drop] [--no-answer] [--times] [--incr BYTES]
//                     [--piece-delay MS] [--endless] [--names-from LIST] [--names-first]
//                     [--inline-third] [--answer-after-change] [--watch X,Y,W,H] X Y FILE...
//
// X, Y are root coordinates. The names are sent as the bytes they are, each
// byte outside the URI's plain characters percent-encoded. With --moves the
// pointer moves N times by one pixel over the target before the drop. When
// the target has finished (or the drag left) it prints how often the target
// asked for the list. --no-drop leaves the window after the moves instead of
// dropping; --no-answer never answers the target's requests for the data, as
// a source that hangs; --times also prints "moves NS", from the enter to the
// answer to the last move, "drop T", the monotonic clock when the drop was
// sent, "asked T", when the target first asked for the list after it, and
// "finished T", when the target's XdndFinished came; "drop" and "asked" are
// written out at once, for a test that watches. --incr sends the list in
// pieces of at most BYTES through the INCR protocol, as sources do with large
// data; --piece-delay waits MS before each piece after the first, as a slow
// source does; --endless never ends an INCR list, sending pieces of names of
// no file for as long as the target takes them (a hostile source), and waits
// a minute instead of ten seconds for the target's answer; --names-from adds
// the names of a file, one a line, after FILE... (before them with
// --names-first). --inline-third names the types in XdndEnter itself, the
// list third after two others. --answer-after-change answers the request
// for the list only once the --watch rectangle has changed (or never).
// --watch samples that rectangle of the screen when the target asks for the
// list after the drop and reads it again every 20 ms until the target
// finishes: it prints "changed T" when it first differs, and at the finish
// "changed before finished: yes" when the server had shown the change to this
// connection before it passed on the target's XdndFinished (requests and
// events of one connection are ordered by their serial numbers), "no"
// otherwise. Exit status:
// 0 the target took the drop and said so in XdndFinished; 1 usage or no
// display; 2 no drop-aware window at the point; 3 the target refused the
// drop; 4 the target did not answer in time.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr long kOurVersion = 5;
constexpr auto kAnswerTimeout = std::chrono::seconds(10);
constexpr auto kEndlessTimeout = std::chrono::seconds(60);

struct Atoms {
    Atom aware, proxy, enter, position, status, leave, drop, finished, selection, actionCopy,
        uriList, targets, incr, timeProbe;
    explicit Atoms(Display* d)
        : aware(XInternAtom(d, "XdndAware", False)),
          proxy(XInternAtom(d, "XdndProxy", False)),
          enter(XInternAtom(d, "XdndEnter", False)),
          position(XInternAtom(d, "XdndPosition", False)),
          status(XInternAtom(d, "XdndStatus", False)),
          leave(XInternAtom(d, "XdndLeave", False)),
          drop(XInternAtom(d, "XdndDrop", False)),
          finished(XInternAtom(d, "XdndFinished", False)),
          selection(XInternAtom(d, "XdndSelection", False)),
          actionCopy(XInternAtom(d, "XdndActionCopy", False)),
          uriList(XInternAtom(d, "text/uri-list", False)),
          targets(XInternAtom(d, "TARGETS", False)),
          incr(XInternAtom(d, "INCR", False)),
          timeProbe(XInternAtom(d, "_QUILLORA_E2E_TIME", False)) {}
};

// First 32-bit item of a property, or false when the window lacks it.
bool ReadLongProperty(Display* d, Window w, Atom prop, Atom type, unsigned long* out) {
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int rc = XGetWindowProperty(d, w, prop, 0, 1, False, type, &actualType, &actualFormat,
                                      &count, &after, &data);
    const bool ok = rc == Success && actualType == type && actualFormat == 32 && count >= 1;
    if (ok) *out = reinterpret_cast<unsigned long*>(data)[0];
    if (data) XFree(data);
    return ok;
}

// The drop-aware window under the point: the topmost ancestor on the path
// from the root down that carries XdndAware, as a drag source finds it
// through the window manager's frames.
Window FindAwareWindow(Display* d, const Atoms& a, int x, int y, unsigned long* version) {
    const Window root = DefaultRootWindow(d);
    Window w = root;
    for (;;) {
        int wx = 0, wy = 0;
        Window child = None;
        if (!XTranslateCoordinates(d, root, w, x, y, &wx, &wy, &child) || child == None)
            return None;
        w = child;
        if (ReadLongProperty(d, w, a.aware, XA_ATOM, version)) return w;
    }
}

// A server timestamp, taken from the PropertyNotify of an empty append: the
// selection must be owned at a real time that the target may ask with.
Time ServerTime(Display* d, Window w, Atom probe) {
    XChangeProperty(d, w, probe, XA_STRING, 8, PropModeAppend, nullptr, 0);
    for (;;) {
        XEvent ev;
        XWindowEvent(d, w, PropertyChangeMask, &ev);
        if (ev.type == PropertyNotify && ev.xproperty.atom == probe) return ev.xproperty.time;
    }
}

std::string FileUri(const std::string& path) {
    static const char* kHex = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || std::strchr("/-._~", c) != nullptr;
        if (plain) {
            uri += char(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri;
}

std::string AbsolutePath(const char* p) {
    if (p[0] == '/') return p;
    char* cwd = getcwd(nullptr, 0);
    std::string full = std::string(cwd ? cwd : ".") + "/" + p;
    std::free(cwd);
    return full;
}

void SendClient(Display* d, Window to, Atom type, long l0, long l1, long l2, long l3, long l4) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.display = d;
    ev.xclient.window = to;
    ev.xclient.message_type = type;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = l0;
    ev.xclient.data.l[1] = l1;
    ev.xclient.data.l[2] = l2;
    ev.xclient.data.l[3] = l3;
    ev.xclient.data.l[4] = l4;
    XSendEvent(d, to, False, NoEventMask, &ev);
    XFlush(d);
}

// A list under way to a requestor in pieces: each piece is written once the
// requestor deleted the one before; an empty piece ends it.
struct IncrTransfer {
    Window requestor = None;
    Atom property = None;
    std::size_t sent = 0;
    bool ended = false;
    bool endless = false;
};

void SendNextPiece(Display* d, const Atoms& a, IncrTransfer* t, const std::string& uris,
                   std::size_t piece) {
    if (t->endless && t->sent >= uris.size()) {
        static std::string filler;
        while (filler.size() < piece) filler += "file:///no/such/file/filler.dat\r\n";
        XChangeProperty(d, t->requestor, t->property, a.uriList, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(filler.data()), int(piece));
        XFlush(d);
        t->sent += piece;
        return;
    }
    const std::size_t n = std::min(piece, uris.size() - t->sent);
    XChangeProperty(d, t->requestor, t->property, a.uriList, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(uris.data() + t->sent), int(n));
    XFlush(d);
    t->sent += n;
    if (n == 0) t->ended = true;
}

void AnswerSelectionRequest(Display* d, const Atoms& a, const XSelectionRequestEvent& req,
                            const std::string& uris, std::size_t incrPiece, bool endless,
                            IncrTransfer* incr) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = d;
    reply.xselection.requestor = req.requestor;
    reply.xselection.selection = req.selection;
    reply.xselection.target = req.target;
    reply.xselection.time = req.time;
    const Atom prop = req.property != None ? req.property : req.target;
    reply.xselection.property = None;
    if (req.selection == a.selection && req.target == a.uriList && incrPiece) {
        // The requestor's deletes of the property ask for each next piece.
        XSelectInput(d, req.requestor, PropertyChangeMask);
        *incr = IncrTransfer{req.requestor, prop, 0, false, endless};
        const long size = long(uris.size());
        XChangeProperty(d, req.requestor, prop, a.incr, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&size), 1);
        reply.xselection.property = prop;
    } else if (req.selection == a.selection && req.target == a.uriList) {
        XChangeProperty(d, req.requestor, prop, a.uriList, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(uris.data()), int(uris.size()));
        reply.xselection.property = prop;
    } else if (req.selection == a.selection && req.target == a.targets) {
        const Atom offered[] = {a.targets, a.uriList};
        XChangeProperty(d, req.requestor, prop, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offered), 2);
        reply.xselection.property = prop;
    }
    XSendEvent(d, req.requestor, False, NoEventMask, &reply);
    XFlush(d);
}

// A requestor may take its window away once it has what it wanted, or given
// up: writing there then fails, which is no fault of the source.
XErrorHandler g_defaultErrors = nullptr;
int IgnoreGoneWindows(Display* d, XErrorEvent* e) {
    if (e->error_code == BadWindow) return 0;
    return g_defaultErrors ? g_defaultErrors(d, e) : 0;
}

// A rectangle of the root window read back while the target is asked.
struct Watch {
    bool on = false;
    int x = 0, y = 0, w = 0, h = 0;
    std::vector<unsigned long> sample;
    bool changed = false;
    unsigned long changedSerial = 0;  // of the read that first saw the change
};

std::vector<unsigned long> ReadRectangle(Display* d, const Watch& w, unsigned long* serial) {
    *serial = NextRequest(d);
    std::vector<unsigned long> pixels;
    XImage* img = XGetImage(d, DefaultRootWindow(d), w.x, w.y, unsigned(w.w), unsigned(w.h),
                            AllPlanes, ZPixmap);
    if (!img) return pixels;
    for (int y = 0; y < w.h; ++y)
        for (int x = 0; x < w.w; ++x) pixels.push_back(XGetPixel(img, x, y));
    XDestroyImage(img);
    return pixels;
}

long long MonotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

// The next event, or false when the deadline passed first or, with a tick,
// when that much time passed without one.
bool WaitForEvent(Display* d, std::chrono::steady_clock::time_point deadline, XEvent* ev,
                  std::chrono::milliseconds tick = std::chrono::milliseconds(0),
                  bool* ticked = nullptr) {
    const auto start = std::chrono::steady_clock::now();
    while (!XPending(d)) {
        auto until = deadline;
        if (tick.count() > 0 && start + tick < until) until = start + tick;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            if (ticked) *ticked = until != deadline;
            return false;
        }
        pollfd pfd{ConnectionNumber(d), POLLIN, 0};
        poll(&pfd, 1, int(left.count()));
    }
    XNextEvent(d, ev);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    int moves = 0;
    bool noDrop = false, noAnswer = false, times = false, endless = false, namesFirst = false;
    bool inlineThird = false, answerAfterChange = false;
    int pieceDelayMs = 0;
    std::size_t incrPiece = 0;
    const char* namesFrom = nullptr;
    Watch watch;
    for (; first < argc && std::strncmp(argv[first], "--", 2) == 0; ++first) {
        if (std::strcmp(argv[first], "--moves") == 0 && first + 1 < argc)
            moves = std::max(0, std::atoi(argv[++first]));
        else if (std::strcmp(argv[first], "--no-drop") == 0)
            noDrop = true;
        else if (std::strcmp(argv[first], "--no-answer") == 0)
            noAnswer = true;
        else if (std::strcmp(argv[first], "--times") == 0)
            times = true;
        else if (std::strcmp(argv[first], "--incr") == 0 && first + 1 < argc)
            incrPiece = std::size_t(std::max(1, std::atoi(argv[++first])));
        else if (std::strcmp(argv[first], "--piece-delay") == 0 && first + 1 < argc)
            pieceDelayMs = std::max(0, std::atoi(argv[++first]));
        else if (std::strcmp(argv[first], "--endless") == 0)
            endless = true;
        else if (std::strcmp(argv[first], "--names-from") == 0 && first + 1 < argc)
            namesFrom = argv[++first];
        else if (std::strcmp(argv[first], "--names-first") == 0)
            namesFirst = true;
        else if (std::strcmp(argv[first], "--inline-third") == 0)
            inlineThird = true;
        else if (std::strcmp(argv[first], "--answer-after-change") == 0)
            answerAfterChange = true;
        else if (std::strcmp(argv[first], "--watch") == 0 && first + 1 < argc)
            watch.on = std::sscanf(argv[++first], "%d,%d,%d,%d", &watch.x, &watch.y, &watch.w,
                                   &watch.h) == 4 &&
                       watch.w > 0 && watch.h > 0;
        else
            break;
    }
    if (argc < first + 3) {
        std::fprintf(stderr,
                     "usage: %s [--moves N] [--no-drop] [--no-answer] [--times] [--incr BYTES] "
                     "[--piece-delay MS] [--endless] [--names-from LIST] [--names-first] "
                     "[--inline-third] [--answer-after-change] [--watch X,Y,W,H] X Y FILE...\n",
                     argv[0]);
        return 1;
    }
    const int x = std::atoi(argv[first]);
    const int y = std::atoi(argv[first + 1]);
    std::string uris, named;
    for (int i = first + 2; i < argc; ++i) uris += FileUri(AbsolutePath(argv[i])) + "\r\n";
    if (namesFrom) {
        std::ifstream in(namesFrom);
        if (!in) {
            std::fprintf(stderr, "drag: cannot read %s\n", namesFrom);
            return 1;
        }
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) named += FileUri(AbsolutePath(line.c_str())) + "\r\n";
    }
    uris = namesFirst ? named + uris : uris + named;

    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "drag: cannot open display\n");
        return 1;
    }
    g_defaultErrors = XSetErrorHandler(IgnoreGoneWindows);
    const Atoms a(d);
    const Window source = XCreateSimpleWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, 0, 0);
    XSelectInput(d, source, PropertyChangeMask);

    unsigned long targetVersion = 0;
    const Window target = FindAwareWindow(d, a, x, y, &targetVersion);
    if (target == None) {
        std::fprintf(stderr, "drag: no XdndAware window at %d,%d\n", x, y);
        return 2;
    }
    // Messages go to the proxy when the target names one that names itself.
    Window sendTo = target;
    unsigned long proxy = 0, proxyOfProxy = 0;
    if (ReadLongProperty(d, target, a.proxy, XA_WINDOW, &proxy) &&
        ReadLongProperty(d, proxy, a.proxy, XA_WINDOW, &proxyOfProxy) && proxy == proxyOfProxy)
        sendTo = proxy;
    const long version = std::min<long>(kOurVersion, long(targetVersion));

    const Time t = ServerTime(d, source, a.timeProbe);
    XSetSelectionOwner(d, a.selection, source, t);

    const long long entered = MonotonicNs();
    if (inlineThird) {
        const Atom text = XInternAtom(d, "text/plain", False);
        const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
        SendClient(d, sendTo, a.enter, long(source), version << 24, long(text), long(utf8),
                   long(a.uriList));
    } else {
        SendClient(d, sendTo, a.enter, long(source), version << 24, long(a.uriList), None, None);
    }
    SendClient(d, sendTo, a.position, long(source), 0, (long(x) << 16) | (y & 0xFFFF), long(t),
               long(a.actionCopy));

    bool dropped = false;
    int moved = 0;
    int listRequests = 0;
    IncrTransfer incr;
    bool askedAfterDrop = false;
    const auto deadline =
        std::chrono::steady_clock::now() + (endless ? kEndlessTimeout : kAnswerTimeout);
    // A request held back until the watched rectangle changes.
    std::optional<XSelectionRequestEvent> held;
    // When the next piece goes, the target having asked for it.
    std::optional<std::chrono::steady_clock::time_point> pieceDue;
    XEvent ev;
    for (;;) {
        if (held && watch.changed) {
            AnswerSelectionRequest(d, a, *held, uris, incrPiece, endless, &incr);
            held.reset();
        }
        if (pieceDue && std::chrono::steady_clock::now() >= *pieceDue) {
            pieceDue.reset();
            SendNextPiece(d, a, &incr, uris, incrPiece);
        }
        const bool watching = watch.on && !watch.sample.empty() && !watch.changed;
        bool ticked = false;
        const int tickMs = watching ? 20 : pieceDue ? 5 : 0;
        if (!WaitForEvent(d, deadline, &ev, std::chrono::milliseconds(tickMs), &ticked)) {
            if (!ticked) break;
            if (!watching) continue;
            unsigned long serial = 0;
            if (ReadRectangle(d, watch, &serial) != watch.sample) {
                watch.changed = true;
                watch.changedSerial = serial;
                std::printf("changed %lld\n", MonotonicNs());
                std::fflush(stdout);
            }
            continue;
        }
        if (ev.type == SelectionRequest) {
            if (ev.xselectionrequest.target == a.uriList) {
                ++listRequests;
                if (dropped && !askedAfterDrop) {
                    askedAfterDrop = true;
                    unsigned long serial = 0;
                    if (watch.on) watch.sample = ReadRectangle(d, watch, &serial);
                    if (times) std::printf("asked %lld\n", MonotonicNs());
                    std::fflush(stdout);
                }
            }
            if (answerAfterChange && ev.xselectionrequest.target == a.uriList && !watch.changed)
                held = ev.xselectionrequest;
            else if (!noAnswer)
                AnswerSelectionRequest(d, a, ev.xselectionrequest, uris, incrPiece, endless, &incr);
        } else if (ev.type == PropertyNotify && ev.xproperty.window == incr.requestor &&
                   ev.xproperty.atom == incr.property && ev.xproperty.state == PropertyDelete) {
            if (incr.ended) {
                XSelectInput(d, incr.requestor, NoEventMask);
                incr = IncrTransfer{};
            } else if (pieceDelayMs > 0 && incr.sent > 0) {
                pieceDue =
                    std::chrono::steady_clock::now() + std::chrono::milliseconds(pieceDelayMs);
            } else {
                SendNextPiece(d, a, &incr, uris, incrPiece);
            }
        } else if (ev.type == ClientMessage && ev.xclient.message_type == a.status &&
                   Window(ev.xclient.data.l[0]) == target && !dropped) {
            if (!(ev.xclient.data.l[1] & 1)) {
                SendClient(d, sendTo, a.leave, long(source), 0, 0, 0, 0);
                std::fprintf(stderr, "drag: target 0x%lx refused the drop\n", target);
                std::printf("uri-list requests: %d\n", listRequests);
                return 3;
            }
            if (moved < moves) {
                ++moved;
                SendClient(d, sendTo, a.position, long(source), 0,
                           (long(x + moved) << 16) | (y & 0xFFFF), long(t), long(a.actionCopy));
                continue;
            }
            if (times) std::printf("moves %lld\n", MonotonicNs() - entered);
            if (noDrop) {
                SendClient(d, sendTo, a.leave, long(source), 0, 0, 0, 0);
                XDestroyWindow(d, source);
                XCloseDisplay(d);
                std::printf("uri-list requests: %d\n", listRequests);
                return 0;
            }
            if (times) std::printf("drop %lld\n", MonotonicNs());
            std::fflush(stdout);
            SendClient(d, sendTo, a.drop, long(source), 0, long(t), 0, 0);
            dropped = true;
        } else if (ev.type == ClientMessage && ev.xclient.message_type == a.finished &&
                   Window(ev.xclient.data.l[0]) == target) {
            const bool accepted = version < 5 || (ev.xclient.data.l[1] & 1);
            if (times) std::printf("finished %lld\n", MonotonicNs());
            if (watch.on)
                std::printf("changed before finished: %s\n",
                            watch.changed && ev.xany.serial >= watch.changedSerial ? "yes" : "no");
            std::fflush(stdout);
            XDestroyWindow(d, source);
            XCloseDisplay(d);
            if (!accepted) std::fprintf(stderr, "drag: target finished without accepting\n");
            std::printf("uri-list requests: %d\n", listRequests);
            return accepted ? 0 : 3;
        }
    }
    std::fprintf(stderr, "drag: no %s from 0x%lx in time\n",
                 dropped ? "XdndFinished" : "XdndStatus", target);
    return 4;
}
