// serve --watch DIR: the folders followed in the same process, each file
// stored once it is whole (closed after writing, or renamed into place), as
// `store` stores it; the page hears of it at once.
#pragma once

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "cli/model/request.h"

namespace qodds::serve {

class DirWatch {
public:
    // poke is written after each file stored.
    DirWatch(const Request& request, std::function<void(const std::string&)> report, int poke);
    ~DirWatch();
    // Follows the folders and stores what they hold already; false, said
    // why, when one cannot be followed.
    bool Start();
    void Stop();

private:
    void Follow();
    void Take(const std::vector<std::string>& paths);
    bool Add(const std::string& dir);

    const Request& request_;
    std::function<void(const std::string&)> report_;
    int poke_;
    int inotify_ = -1;
    int stop_ = -1;
    std::vector<std::pair<int, std::string>> dirs_;  // watch descriptor, folder
    std::thread thread_;
};

}  // namespace qodds::serve
