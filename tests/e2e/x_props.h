// Window properties and window-manager requests over a connection of the
// test's own, for what xdotool cannot read or send.
#pragma once

#include <string>
#include <vector>

struct _XDisplay;

namespace e2e {

class XProps {
public:
    explicit XProps(const std::string& display);
    ~XProps();
    XProps(const XProps&) = delete;
    XProps& operator=(const XProps&) = delete;

    bool ok() const { return display_ != nullptr; }
    // A property of 32-bit items, empty when the window lacks it.
    std::vector<long> Longs(const std::string& id, const char* name);
    std::vector<std::string> AtomNames(const std::string& id, const char* name);
    // What a pager or `wmctrl -b add,maximized_vert,maximized_horz` sends.
    void AskToMaximise(const std::string& id);

private:
    _XDisplay* display_;
};

}  // namespace e2e
