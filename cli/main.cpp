// quillora-odds: the viewer's races on the command line. The parser makes a
// request, the intake and the viewer's libraries do the work, a formatter
// writes the result.
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "cli/commands.h"
#include "cli/input.h"
#include "cli/options.h"
#include "res/version.h"

int main(int argc, char** argv) {
    // Before anything opens a file, which could otherwise be given a
    // standard descriptor that the caller closed.
    qodds::GuardStandardDescriptors();
    // Archive member names marked as Unicode reach us as UTF-8 only under a
    // UTF-8 character type; other names keep their own bytes either way.
    std::setlocale(LC_CTYPE, "C.UTF-8");
    const qodds::Parsed parsed =
        qodds::ParseCommandLine(argc, argv, ::isatty(STDOUT_FILENO) != 0, std::getenv("NO_COLOR"));
    switch (parsed.what) {
        case qodds::Parsed::Help:
            std::fputs(parsed.text.c_str(), stdout);
            return 0;
        case qodds::Parsed::Version:
            std::printf("quillora-odds %s\n", kFileVersion);
            return 0;
        case qodds::Parsed::UsageError:
            std::fputs(parsed.text.c_str(), stderr);
            return 2;
        case qodds::Parsed::Run:
            break;
    }
    return qodds::Run(parsed.request);
}
