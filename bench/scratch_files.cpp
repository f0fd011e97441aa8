/*
 * Builds the benchmark input in a fresh temporary folder and removes that folder when the object
 * dies. The constructor writes two generated days first, because the small and sparse files are
 * cut from their joined bytes. ManyNames needs both and writes its files only when asked.
 */
#include "bench/scratch_files.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "odds/record.h"
#include "tests/support/record_builder.h"
#include "tools/oddsgen/oddsgen.h"

namespace userbench {

namespace fs = std::filesystem;

ScratchFiles::ScratchFiles() {
    std::string templ = (fs::temp_directory_path() / "quillora-bench-XXXXXX").string();
    // mkdtemp replaces the X's in place, so templ holds the real folder name only after this call.
    if (!::mkdtemp(templ.data())) throw std::runtime_error("no temporary directory");
    dir = templ;
    // Two meeting days of 18 races each, as the generator writes them.
    for (int k = 0; k < 2; ++k) {
        oddsgen::DayOptions o;
        o.course = k;
        o.date = {2026, 5, 10};
        o.seed = 7 + std::uint64_t(k);
        o.races = 18;
        const std::string path = dir + "/day" + std::to_string(k + 1) + ".dat";
        Write(path, oddsgen::WriteDay(oddsgen::PlanDay(o)));
        twoDays.push_back(path);
    }
    std::string both;
    for (const auto& p : twoDays) both += Read(p);
    small = dir + "/small.dat";
    Write(small, both.substr(0, 36 * odds::kRecordSize));
    sparse = dir + "/sparse.dat";
    Write(sparse, both.substr(0, 36 * odds::kRecordSize));
    // Growing the file leaves a hole behind the 36 records. The cast comes before the shift
    // because 4 << 30 is 4294967296, too much for an int.
    if (::truncate(sparse.c_str(), off_t(4) << 30) != 0) throw std::runtime_error("truncate");
}

ScratchFiles::~ScratchFiles() {
    std::error_code ec;
    // With an error code passed in, a failed removal does not throw out of the destructor.
    fs::remove_all(dir, ec);
}

const std::vector<std::string>& ScratchFiles::ManyNames() {
    if (!many.empty()) return many;
    fs::create_directory(dir + "/m");
    const std::string one = Read(twoDays[0]).substr(0, odds::kRecordSize);
    many.push_back(small);
    // Counting starts at 1 because small is already entry 0; 9,999 copies of one record make up
    // the 10,000.
    for (int i = 1; i < 10000; ++i) {
        many.push_back(dir + "/m/" + std::to_string(i) + ".dat");
        Write(many.back(), one);
    }
    return many;
}

void ScratchFiles::Write(const std::string& path, const std::string& bytes) {
    if (!testsupport::WriteFile(path, bytes)) throw std::runtime_error("cannot write " + path);
}

std::string ScratchFiles::Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace userbench
