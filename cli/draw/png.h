// The png command: the viewer's own window, offscreen, after a drop.
#pragma once

#include <string>

#include "cli/intake/input.h"
#include "cli/model/request.h"

namespace qodds {

// Drops what the intake read on the main window, chooses the race and the
// kind through its controls and writes the window as PNG. Returns the exit
// code; messages go to report.
int RenderPng(const Request& request, const Loaded& loaded,
              const std::function<void(const std::string&)>& report);

}  // namespace qodds
