// The command-line tool's intake on one FILE made from the input: byte 0
// says how the FILE reaches it (bit 0: on standard input rather than by its
// name; bit 1: given twice in a row), the rest are its bytes: records, an
// archive of any format, compressed or cut, or anything else. Whatever they
// are, the store may hold only whole records that end in CR LF, at most 36;
// a FILE read once fails exactly when it gave no race; given twice, the
// second reading gives the first one's records again; every message names
// the FILE and holds no control character. Bytes that begin with a record
// must load what a model of record acceptance takes from them.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cli/input.h"
#include "fuzz/fuzz_target.h"

namespace {

namespace fs = std::filesystem;
constexpr std::size_t kRec = odds::kRecordSize;
constexpr int kSlots = int(odds::kStoreSlots);

// One folder per process, removed when it ends.
struct Folder {
    Folder() {
        std::string t = (fs::temp_directory_path() / "quillora-fuzz-tool-XXXXXX").string();
        if (!::mkdtemp(t.data())) std::abort();
        path = t;
        ::signal(SIGPIPE, SIG_IGN);  // a reader may stop before the input ends
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string path;
};

bool WholeRecord(const unsigned char* r) { return r[kRec - 2] == '\r' && r[kRec - 1] == '\n'; }

// The records a file of these bytes gives when read from its start.
std::vector<std::string> Model(const std::string& bytes, std::size_t room) {
    std::vector<std::string> taken;
    for (std::size_t off = 0; taken.size() < room && off + kRec <= bytes.size(); off += kRec) {
        if (!WholeRecord(reinterpret_cast<const unsigned char*>(bytes.data() + off))) break;
        taken.push_back(bytes.substr(off, kRec));
    }
    return taken;
}

struct Outcome {
    std::unique_ptr<qodds::Loaded> loaded = std::make_unique<qodds::Loaded>();
    std::vector<std::string> messages;
};

// Loads the FILEs with standard input fed the bytes from a thread of its own.
Outcome Load(const std::vector<std::string>& files, const std::string& stdinBytes) {
    Outcome out;
    qodds::LoadOptions options;
    options.maxDecoded = 8 << 20;  // a bomb costs the fuzzer no more than this
    options.report = [&](const std::string& m) { out.messages.push_back(m); };
    int pipeFds[2] = {-1, -1};
    const int savedStdin = ::dup(STDIN_FILENO);
    std::thread writer;
    const bool fed = !stdinBytes.empty() || files.front() == "-";
    if (fed) {
        if (savedStdin < 0 || ::pipe(pipeFds) != 0 || ::dup2(pipeFds[0], STDIN_FILENO) < 0)
            std::abort();
        ::close(pipeFds[0]);
        writer = std::thread([fd = pipeFds[1], &stdinBytes] {
            for (std::size_t done = 0; done < stdinBytes.size();) {
                const ssize_t n = ::write(fd, stdinBytes.data() + done, stdinBytes.size() - done);
                if (n <= 0) break;
                done += std::size_t(n);
            }
            ::close(fd);
        });
    }
    qodds::LoadFiles(files, *out.loaded, options);
    if (fed) {
        ::dup2(savedStdin, STDIN_FILENO);  // closes the pipe's end, so the writer ends
        writer.join();
    }
    if (savedStdin >= 0) ::close(savedStdin);
    return out;
}

}  // namespace

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return;
    const bool onStdin = data[0] & 1;
    const bool twice = data[0] & 2;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    static const Folder folder;
    const std::string path = folder.path + "/file";
    {
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f.write(bytes.data(), std::streamsize(bytes.size()));
        if (!f) std::abort();
    }
    const std::string file = onStdin ? "-" : path;
    const std::string shown = onStdin ? "standard input" : path;
    // Standard input can be read once; the second reading of it is by name.
    const std::vector<std::string> files =
        twice ? std::vector<std::string>{file, path} : std::vector<std::string>{file};
    const Outcome o = Load(files, onStdin ? bytes : std::string());
    const qodds::Loaded& l = *o.loaded;

    FUZZ_CHECK(l.count >= 0 && l.count <= kSlots, "%d records", l.count);
    for (int k = 0; k < l.count; ++k)
        FUZZ_CHECK(WholeRecord(l.store[k].bytes), "slot %d holds no whole record", k);
    for (const std::string& m : o.messages) {
        FUZZ_CHECK(m.rfind(shown + ": ", 0) == 0 || m.rfind(path + ": ", 0) == 0,
                   "a message that names no FILE: %s", m.c_str());
        for (char c : m)
            FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F,
                       "a control character in a message: %s", m.c_str());
    }
    if (!twice) {
        FUZZ_CHECK(l.anyFailed == (l.count == 0), "%d records, %s", l.count,
                   l.anyFailed ? "failed" : "not failed");
    }
    // Bytes that begin with a record are a file of records, read as such.
    if (bytes.size() >= kRec && WholeRecord(reinterpret_cast<const unsigned char*>(bytes.data()))) {
        std::vector<std::string> want = Model(bytes, kSlots);
        if (twice)
            for (const std::string& r : Model(bytes, kSlots - want.size())) want.push_back(r);
        FUZZ_CHECK(l.count == int(want.size()), "%d records, the model takes %zu", l.count,
                   want.size());
        for (std::size_t k = 0; k < want.size(); ++k)
            FUZZ_CHECK(std::memcmp(l.store[k].bytes, want[k].data(), kRec) == 0,
                       "slot %zu is not record %zu of the file", k, k);
    } else if (twice) {
        // The second reading, by name, of the same bytes.
        const Outcome once = Load({path}, std::string());
        const int first = onStdin ? -1 : once.loaded->count;
        if (first >= 0) {
            const int want = std::min(kSlots, 2 * first);
            FUZZ_CHECK(l.count == want, "%d records read twice, %d once", l.count, first);
            for (int k = first; k < l.count; ++k)
                FUZZ_CHECK(std::memcmp(l.store[k].bytes, l.store[k - first].bytes, kRec) == 0,
                           "slot %d of the second reading differs", k);
        }
    }
}
