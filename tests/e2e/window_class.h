// The WM_CLASS of a window: its instance and class names.
#pragma once

#include <string>
#include <utility>

namespace e2e {

// Both empty when the window or its class cannot be read.
std::pair<std::string, std::string> WindowClass(const std::string& display,
                                                const std::string& windowId);

}  // namespace e2e
