// One case of the Wayland tests: a child process that starts the toolkit as
// the program does, on a compositor's socket, and runs the case's body.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

namespace wayland_test {

// A file's whole text; empty where it cannot be read.
std::string Slurp(const std::string& path);

struct Outcome {
    bool exited = false;
    int status = -1;
    std::string report;  // what the child wrote
    std::string err;     // its standard error
};

// Runs body in a child on the compositor whose runtime folder is dir and
// whose socket is socket; body writes its report to the file it is given.
// A child still running after timeout is killed.
Outcome RunOnCompositor(const std::string& dir, const std::string& socket, const char* appName,
                        std::chrono::seconds timeout, const std::function<void(std::FILE*)>& body);

// A test program's main: the cases' discovery only lists them and needs no
// compositor; a run starts one, which the cases reach through where.
template <class Compositor>
int RunTestsOn(int argc, char** argv, Compositor*& where) {
    bool listing = false;
    for (int k = 1; k < argc; ++k)
        listing = listing || std::string(argv[k]) == "--gtest_list_tests";
    ::testing::InitGoogleTest(&argc, argv);
    if (listing) return RUN_ALL_TESTS();
    Compositor compositor;
    where = &compositor;
    return RUN_ALL_TESTS();
}

}  // namespace wayland_test
