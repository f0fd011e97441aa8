/*
 * Renders the viewer's main window to a PNG without a display. RenderPng starts the toolkit
 * offscreen, creates the dialog, turns the loaded items into paths and drops them through a
 * driver, then picks race and table by the window's own controls and grabs the result. Items
 * without a path go through MemoryFiles, which must outlive the window's reading of them. Events
 * are served after the drop and after the click, so that the window can act on each before the
 * next step relies on it.
 */
#include "cli/draw/png.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QBuffer>
#include <QImage>
#include <cerrno>
#include <cstring>

#include "cli/l10n/messages.h"
#include "res/quillora_res.h"
#include "res/resource.h"
#include "ui/QuilloraDlg.h"
#include "winplat/qt/driver.h"
#include "winplat/qt/start.h"

namespace qodds {
namespace {

// Bytes from standard input or an archive member stand in the drop as a
// file in memory, so that nothing is written to disk.
class MemoryFiles {
public:
    ~MemoryFiles() {
        for (int fd : fds_) ::close(fd);
    }
    std::string Add(const std::string& bytes) {
        const int fd = ::memfd_create("quillora-odds", MFD_CLOEXEC);
        if (fd < 0) return {};
        // Kept before the writing starts, so that the destructor closes it even when a write
        // fails.
        fds_.push_back(fd);
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return {};
            done += std::size_t(n);
        }
        // Opening this path gives the reader its own offset, starting at 0, though fd itself now
        // stands at the end. The path holds only in this process and only until the destructor
        // closes fd.
        return "/proc/self/fd/" + std::to_string(fd);
    }

private:
    std::vector<int> fds_;
};

bool WriteAll(const std::string& path, const QByteArray& data, std::string& why) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, std::size_t(data.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // errno is read before close, which may set its own.
            why = std::strerror(errno);
            ::close(fd);
            return false;
        }
        done += n;
    }
    // Some file systems report a failed write only at close, so its result counts as well.
    if (::close(fd) != 0) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

int RenderPng(const Request& request, const Loaded& loaded,
              const std::function<void(const std::string&)>& report) {
    if (loaded.count == 0) {
        report("no race to draw");
        return 1;
    }
    // The viewer's own start, always offscreen: the picture needs no display
    // and is the same whatever the environment names.
    winplat::RegisterResources(&quillora::ProgramResources());
    const winplat::Toolkit toolkit({"quillora-odds", winplat::Screen::Offscreen, true});

    CQuilloraDlg dlg;
    if (!dlg.Create(IDD_MAIN)) {
        report("the main window could not be made");
        return 1;
    }
    winplat::DialogDriver window(dlg);
    window.serveEvents();

    MemoryFiles memory;
    std::vector<std::string> names;
    for (const DropItem& item : loaded.drop) {
        std::string path = item.path.empty() ? memory.Add(item.bytes) : item.path;
        if (path.empty()) {
            report(std::string("could not hold a file in memory: ") + std::strerror(errno));
            return 1;
        }
        names.push_back(std::move(path));
    }
    window.dropFiles(std::move(names));
    window.serveEvents();

    if (request.race) {
        // The race's number is the item's data, not its place in the list, and choose needs the
        // place. If two items carried the same number, the later would win.
        int position = -1;
        for (int p = 0; p < dlg.m_cbRace.GetCount(); ++p)
            if (int(dlg.m_cbRace.GetItemData(p)) == *request.race) position = p;
        if (position < 0) {
            report("--race " + std::to_string(*request.race) + ": not in the window's race list");
            return 1;
        }
        window.choose(IDC_RACE_LIST, position);
    }
    // A table other than Quinella clicks IDC_BRACKET.
    window.click(request.table == odds::OddsTable::Quinella ? IDC_HORSE : IDC_BRACKET);
    window.serveEvents();

    const QImage shot = window.grab();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!shot.save(&buffer, "PNG")) {
        report("the picture could not be encoded");
        return 1;
    }
    // "-o -" writes standard output, as "-" reads standard input.
    if (request.output == "-")
        return WriteOut(std::string_view(png.constData(), std::size_t(png.size()))) ? 0 : 1;
    std::string why;
    if (!WriteAll(request.output, png, why)) {
        report(DisplayName(request.output) + ": " + why);
        return 1;
    }
    return 0;
}

}  // namespace qodds
