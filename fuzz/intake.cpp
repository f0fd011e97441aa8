// A drop of files made from the input. Byte 0 gives the number of files (1
// to 6); each file is then a 16-bit little-endian length and that many bytes
// (fewer if the input ends); the bytes left name the drop, one name each:
// file k, a name that does not exist, or the folder the files lie in. With no
// bytes left every file is dropped once, in order. The store must hold what a
// model of record acceptance takes, every name must have been asked for once
// in order, and no file may have changed.
#include "odds/intake.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"

namespace {

namespace fs = std::filesystem;
constexpr std::size_t kRec = odds::kRecordSize;

// One folder per process, removed when it ends.
struct Folder {
    Folder() {
        std::string t = (fs::temp_directory_path() / "quillora-fuzz-intake-XXXXXX").string();
        if (!::mkdtemp(t.data())) std::abort();
        path = t;
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string path;
};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out) std::abort();
}

}  // namespace

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return;
    const std::size_t files = 1 + data[0] % 6;
    std::size_t at = 1;
    std::vector<std::string> contents;
    for (std::size_t k = 0; k < files; ++k) {
        std::size_t len = 0;
        if (at + 2 <= size) len = std::size_t(data[at]) | std::size_t(data[at + 1]) << 8;
        at = std::min(at + 2, size);
        len = std::min(len, size - at);
        contents.emplace_back(reinterpret_cast<const char*>(data + at), len);
        at += len;
    }
    std::vector<int> order;  // file index, -1 missing, -2 the folder
    for (; at < size; ++at) {
        const int pick = data[at] % int(files + 2);
        order.push_back(pick < int(files) ? pick : pick == int(files) ? -1 : -2);
    }
    if (order.empty())
        for (std::size_t k = 0; k < files; ++k) order.push_back(int(k));

    static const Folder folder;
    const std::string& dir = folder.path;
    std::vector<std::string> paths;
    for (std::size_t k = 0; k < files; ++k) {
        paths.push_back(dir + "/f" + std::to_string(k) + ".odds");
        WriteAll(paths.back(), contents[k]);
    }
    std::vector<std::string> names;
    for (int o : order)
        names.push_back(o >= 0 ? paths[std::size_t(o)] : o == -1 ? dir + "/missing" : dir);

    // The model: each name in order; a file gives its whole pieces from the
    // start as long as they end in CR LF, until 36 are taken.
    std::vector<std::string> want;
    for (int o : order) {
        if (o < 0) continue;
        const std::string& c = contents[std::size_t(o)];
        for (std::size_t off = 0; want.size() < odds::kStoreSlots && off + kRec <= c.size();
             off += kRec) {
            if (c[off + kRec - 2] != '\r' || c[off + kRec - 1] != '\n') break;
            want.push_back(c.substr(off, kRec));
        }
    }

    static odds::RaceRecord store[odds::kStoreSlots];
    std::memset(store, 0xEE, sizeof store);
    std::vector<unsigned> asked;
    const int got = odds::LoadDroppedFiles(
        unsigned(names.size()),
        [&](unsigned i) {
            asked.push_back(i);
            return names.at(i);
        },
        store);

    FUZZ_CHECK(got == int(want.size()), "%d records, want %zu", got, want.size());
    for (std::size_t k = 0; k < want.size(); ++k)
        FUZZ_CHECK(std::memcmp(store[k].bytes, want[k].data(), kRec) == 0, "slot %zu differs", k);
    FUZZ_CHECK(asked.size() == names.size(), "%zu names asked for, %zu dropped", asked.size(),
               names.size());
    for (std::size_t k = 0; k < asked.size(); ++k)
        FUZZ_CHECK(asked[k] == k, "name %u asked for in place %zu", asked[k], k);
    for (std::size_t k = 0; k < files; ++k)
        FUZZ_CHECK(ReadAll(paths[k]) == contents[k], "file %zu changed", k);
}
