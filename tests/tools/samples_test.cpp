// The committed sample files are the generator's output for the commands the
// samples' README gives; each is made again here by the built program and
// compared byte for byte, so the samples cannot drift from the generator.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "odds/intake.h"
#include "odds/record.h"

// RunGenerator passes this to posix_spawn, so the generator runs with the test's own environment.
extern char** environ;

namespace {

// One row drives both parameterized tests: the first makes the file again from args, the second
// loads the committed file and compares the count.
struct Sample {
    const char* name;
    const char* file;
    const char* args;  // as the README gives them, before "-o samples/<file>"
    // How many records LoadDroppedFiles takes, not how many the file holds: the damaged sample is
    // still 12 records long, but only 6 are accepted.
    int acceptedRecords;
};

// The order matters, since the two-course test takes rows 0 and 1 by index. The name becomes part
// of the test's name, so it must be unique and hold no spaces or punctuation.
const Sample kSamples[] = {
    {"TokyoSaturday", "tokyo-20261107.odds",
     "--course 4 --date 20261107 --meeting 5 --day 1 --seed 1107 --advance", 12},
    {"KyotoSaturday", "kyoto-20261107.odds",
     "--course 0 --date 20261107 --meeting 5 --day 1 --seed 1107 --advance", 12},
    {"TokyoSundayForecast", "tokyo-20261108-forecast.odds",
     "--course 4 --date 20261108 --meeting 5 --day 2 --seed 1108 --forecast", 12},
    {"KyotoSundayDamaged", "kyoto-20261108-damaged.odds",
     "--course 0 --date 20261108 --meeting 5 --day 2 --seed 1108 --advance --damage 7", 6},
};

// A file that cannot be opened reads as an empty string, so callers check the size or look for
// expected text.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Splits at white space only, with no shell quoting, so no argument may contain a space: "--day 1"
// gives "--day" and "1".
std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Runs the generator with the arguments; returns its exit status.
int RunGenerator(std::vector<std::string> args) {
    args.insert(args.begin(), ODDSGEN_EXE);
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args must not change from here until the
    // spawn.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, ODDSGEN_EXE, nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    // -1 covers a failed spawn, a failed wait and death by a signal; a real exit status is 0 to
    // 255 and cannot be mistaken for it.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// GoogleTest finds this by argument type and prints the file name instead of the struct's raw
// bytes.
void PrintTo(const Sample& s, std::ostream* os) { *os << s.file; }

class Samples : public ::testing::TestWithParam<Sample> {};

TEST_P(Samples, AreTheGeneratorsOutputForTheReadmeCommand) {
    const Sample& s = GetParam();
    const std::string command = std::string("quillora-oddsgen ") + s.args + " -o samples/" + s.file;
    EXPECT_NE(ReadAll(SAMPLES_DIR "/README.md").find(command), std::string::npos)
        << "README lacks: " << command;

    // The fresh copy goes to the temporary directory, so the run leaves the committed sample as it
    // is.
    const std::string out = ::testing::TempDir() + "oddsgen-" + s.file;
    std::vector<std::string> args = Words(s.args);
    args.push_back("-o");
    args.push_back(out);
    ASSERT_EQ(RunGenerator(args), 0);

    const std::string committed = ReadAll(std::string(SAMPLES_DIR "/") + s.file);
    // Checked before the comparison, as two unreadable files would both be empty and compare
    // equal.
    ASSERT_EQ(committed.size(), 12 * odds::kRecordSize) << s.file;
    EXPECT_TRUE(committed == ReadAll(out)) << s.file << " differs from a fresh run";
    std::remove(out.c_str());
}

TEST_P(Samples, LoadAsTheirReadmeSays) {
    const Sample& s = GetParam();
    const std::string path = std::string(SAMPLES_DIR "/") + s.file;
    // Static storage keeps the array off the stack. Samples run in the same process share it, so
    // the test relies on the returned count and not on the contents.
    static odds::RaceRecord store[odds::kStoreSlots];
    const int n = odds::LoadDroppedFiles(
        1, [&](unsigned) { return path; }, store);
    EXPECT_EQ(n, s.acceptedRecords);
}

// The morning's snapshots are made by one command, a file a snapshot.
TEST(SamplesTest, SnapshotsAreTheGeneratorsOutputForTheReadmeCommand) {
    // Six snapshots, 15 minutes apart from 08:30, end at 08:30 + 5 * 15 minutes = 09:45; the list
    // of times in the loop below must follow any change here.
    const std::string args =
        "--course 5 --date 20261114 --meeting 5 --day 3 --seed 1114 --advance --snapshots 6 "
        "--every 15 --from 0830";
    const std::string command =
        "quillora-oddsgen " + args + " -o samples/nakayama-20261114-{time}.odds";
    EXPECT_NE(ReadAll(SAMPLES_DIR "/README.md").find(command), std::string::npos)
        << "README lacks: " << command;
    std::vector<std::string> argv = Words(args);
    argv.push_back("-o");
    // No shell is involved, so {time} reaches the generator literally, and the generator puts each
    // snapshot's time in its place.
    argv.push_back(::testing::TempDir() + "oddsgen-nakayama-{time}.odds");
    ASSERT_EQ(RunGenerator(argv), 0);
    for (const char* time : {"0830", "0845", "0900", "0915", "0930", "0945"}) {
        const std::string fresh = ::testing::TempDir() + "oddsgen-nakayama-" + time + ".odds";
        const std::string committed =
            ReadAll(std::string(SAMPLES_DIR "/nakayama-20261114-") + time + ".odds");
        EXPECT_EQ(committed.size(), 12 * odds::kRecordSize) << time;
        EXPECT_TRUE(committed == ReadAll(fresh)) << time << " differs from a fresh run";
        std::remove(fresh.c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(Committed, Samples, ::testing::ValuesIn(kSamples),
                         [](const ::testing::TestParamInfo<Sample>& info) {
                             return std::string(info.param.name);
                         });

TEST(SamplesTest, SaturdayOfBothCoursesFillsTwoThirdsOfTheStore) {
    const std::string tokyo = std::string(SAMPLES_DIR "/") + kSamples[0].file;
    const std::string kyoto = std::string(SAMPLES_DIR "/") + kSamples[1].file;
    static odds::RaceRecord store[odds::kStoreSlots];
    // The count is the total over both files, 12 + 12, so the second file adds to the first and
    // does not replace it.
    EXPECT_EQ(odds::LoadDroppedFiles(
                  2, [&](unsigned i) { return i == 0 ? tokyo : kyoto; }, store),
              24);
}

TEST(GeneratorProgramTest, RefusesBadArgumentsWithUsage) {
    // Only the exit status is checked. A generator that could not be started gives -1, so it
    // cannot pass for a refusal.
    EXPECT_EQ(RunGenerator({"--course", "12"}), 2);
    EXPECT_EQ(RunGenerator({"--help"}), 0);
}

}  // namespace
