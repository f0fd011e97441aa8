// `watch`: each snapshot stored as it lands in the followed folders, each
// alert given once, and what happened told as JSON Lines on standard output.
#pragma once

#include <functional>
#include <string>

#include "cli/model/request.h"
#include "cli/watch/notify.h"

namespace qodds {

// Exit code: 0 stopped with no alert given, 3 with alerts given, 1 when the
// database or a folder could not be opened or standard output failed.
// openNotifier makes --notify's connection to the desktop.
int Watch(const Request& request, const std::function<void(const std::string&)>& report,
          const OpenNotifier& openNotifier = {});

// The watch inside another command (serve --watch): it stops when stopFd
// (an eventfd the host writes and never reads) becomes readable, leaves the
// signals to its host, and hands each event line to `event` instead of
// standard output; the "watching" line comes once the folders are
// followed and what they held is stored.
struct WatchHost {
    int stopFd = -1;
    std::function<void(const std::string&)> event;
};
int Watch(const Request& request, const std::function<void(const std::string&)>& report,
          const WatchHost& host);

}  // namespace qodds
