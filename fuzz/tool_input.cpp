// The command-line tool's intake on one FILE made from the input: byte 0
// says how the FILE reaches it (bit 0: on standard input rather than by its
// name; bit 1: given twice in a row; bit 2: streamed to the commands with no
// limit rather than into the viewer's store of 36), the rest are its bytes:
// records, an archive of any format, compressed or cut, or anything else.
// Whatever they are, only whole records that end in CR LF come out, at most
// 36 into the store; a FILE read once into the store fails exactly when it
// gave no race, and one that gave none fails either way; given twice, the
// second reading gives the first one's records again; every message names
// the FILE and holds no control character. Bytes that begin with a record
// must give what a model of record acceptance takes from them.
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

#include "cli/intake/input.h"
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
    std::vector<std::string> streamed;  // what the stream handed on, in place of the store
    std::vector<std::string> messages;
};

// Loads the FILEs with standard input fed the bytes from a thread of its own.
Outcome Load(const std::vector<std::string>& files, const std::string& stdinBytes, bool streamed) {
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
    if (streamed) {
        out.loaded->anyFailed = !qodds::ReadFiles(
            files,
            [&](const odds::RaceRecord& r, const qodds::Source&) {
                out.streamed.emplace_back(reinterpret_cast<const char*>(r.bytes), kRec);
            },
            options);
    } else {
        qodds::LoadFiles(files, *out.loaded, options);
        for (int k = 0; k < out.loaded->count; ++k)
            out.streamed.emplace_back(reinterpret_cast<const char*>(out.loaded->store[k].bytes),
                                      kRec);
    }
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
    const bool streamed = data[0] & 4;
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
    const Outcome o = Load(files, onStdin ? bytes : std::string(), streamed);
    const std::vector<std::string>& got = o.streamed;
    const int count = int(got.size());
    const bool failed = o.loaded->anyFailed;
    const std::size_t room = streamed ? ~std::size_t(0) : std::size_t(kSlots);

    FUZZ_CHECK(streamed || count <= kSlots, "%d records in the store", count);
    for (int k = 0; k < count; ++k)
        FUZZ_CHECK(WholeRecord(reinterpret_cast<const unsigned char*>(got[std::size_t(k)].data())),
                   "record %d is no whole record", k);
    for (const std::string& m : o.messages) {
        FUZZ_CHECK(m.rfind(shown + ": ", 0) == 0 || m.rfind(path + ": ", 0) == 0,
                   "a message that names no FILE: %s", m.c_str());
        for (char c : m)
            FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F,
                       "a control character in a message: %s", m.c_str());
    }
    if (count == 0) FUZZ_CHECK(failed, "no record and no failure");
    if (!twice && !streamed)
        FUZZ_CHECK(failed == (count == 0), "%d records, %s", count,
                   failed ? "failed" : "not failed");
    // Bytes that begin with a record are a file of records, read as such.
    if (bytes.size() >= kRec && WholeRecord(reinterpret_cast<const unsigned char*>(bytes.data()))) {
        std::vector<std::string> want = Model(bytes, room);
        if (twice)
            for (const std::string& r : Model(bytes, room - want.size())) want.push_back(r);
        FUZZ_CHECK(count == int(want.size()), "%d records, the model takes %zu", count,
                   want.size());
        for (std::size_t k = 0; k < want.size(); ++k)
            FUZZ_CHECK(got[k] == want[k], "record %zu is not record %zu of the file", k, k);
    } else if (twice && !onStdin) {
        // The second reading, by name, of the same bytes.
        const Outcome once = Load({path}, std::string(), streamed);
        const std::size_t first = once.streamed.size();
        const std::size_t want = std::min(room, 2 * first);
        FUZZ_CHECK(got.size() == want, "%zu records read twice, %zu once", got.size(), first);
        for (std::size_t k = first; k < got.size(); ++k)
            FUZZ_CHECK(got[k] == got[k - first], "record %zu of the second reading differs", k);
    }
}
