// quillora-odds: the viewer's races on the command line. The parser makes a
// request, the intake and the viewer's libraries do the work, a formatter
// writes the result.
#include <sys/ioctl.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "cli/commands.h"
#include "cli/flags/options.h"
#include "cli/intake/input.h"
#include "cli/l10n/l10n.h"
#include "cli/l10n/messages.h"
#include "cli/l10n/translation.h"
#include "cli/modules/host.h"
#include "cli/print/output.h"
#include "res/version.h"

int main(int argc, char** argv) {
    // Before anything opens a file, which could otherwise be given a
    // standard descriptor that the caller closed.
    qodds::GuardStandardDescriptors();
    // Archive member names marked as Unicode reach us as UTF-8 only under a
    // UTF-8 character type; other names keep their own bytes either way.
    std::setlocale(LC_CTYPE, "C.UTF-8");
    qodds::LoadTranslation();
    // Archives are unpacked by a module, loaded for the first FILE that is one.
    qodds::SetArchiveReader(&qodds::CallReadArchive);
    qodds::Environment env;
    env.stdoutIsTerminal = ::isatty(STDOUT_FILENO) != 0;
    env.noColor = std::getenv("NO_COLOR");
    env.term = std::getenv("TERM");
    env.columns = std::getenv("COLUMNS");
    struct winsize size {};
    if (env.stdoutIsTerminal && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0)
        env.terminalColumns = size.ws_col;
    const qodds::Parsed parsed = qodds::ParseCommandLine(argc, argv, env);
    // Text on a terminal in the terminal's character set; data and pictures,
    // and anything off a terminal, as written.
    qodds::TextToTerminal(
        env.stdoutIsTerminal &&
        (parsed.what == qodds::Parsed::Help ||
         (parsed.what == qodds::Parsed::Run && parsed.request.format == qodds::Format::Text &&
          parsed.request.command != qodds::Command::Png)));
    switch (parsed.what) {
        case qodds::Parsed::Help:
        case qodds::Parsed::Completion:
            return qodds::WriteOut(parsed.text) ? 0 : 1;
        case qodds::Parsed::Version:
            return qodds::WriteOut(std::string("quillora-odds ") + kFileVersion + "\n") ? 0 : 1;
        case qodds::Parsed::UsageError:
            std::fputs(qodds::InLocale(parsed.text).c_str(), stderr);
            return 2;
        case qodds::Parsed::Run:
            break;
    }
    for (const std::string& warning : parsed.request.warnings) qodds::Report(warning);
    return qodds::Run(parsed.request);
}
