// A folder of a test's own for the files it makes, removed with all it holds.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "tests/support/record_builder.h"

namespace testsupport {

class ScratchDir {
public:
    ScratchDir() = default;
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    ~ScratchDir() { Remove(); }

    // Makes a new folder under the temporary directory whose name begins
    // with the prefix; false when it cannot be made.
    bool Make(const std::string& prefix) {
        std::string templ =
            (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!::mkdtemp(templ.data())) return false;
        path_ = templ;
        return true;
    }
    void Remove() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
        path_.clear();
    }

    const std::string& path() const { return path_; }
    std::string Path(const std::string& name) const { return path_ + "/" + name; }

    // Writes a file of the bytes in the folder and returns its name.
    std::string Write(const std::string& name, const std::string& bytes) const {
        const std::string path = Path(name);
        EXPECT_TRUE(WriteFile(path, bytes)) << path;
        return path;
    }

private:
    std::string path_;
};

}  // namespace testsupport
