/*
 * Measures loading, field reading, cell decoding and grid drawing of odds records with Google
 * Benchmark. The load case reads a file that DropFixture writes to a temporary directory. The
 * other three share one record in memory, which SampleRecord builds at its first call. Results are
 * passed to DoNotOptimize so that the compiler cannot drop the work that made them.
 */
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "odds/cell.h"
#include "odds/grid.h"
#include "odds/intake.h"
#include "odds/record.h"
#include "tests/support/record_builder.h"

namespace {

// A record with odds of many sizes and the three markers, as a real race
// shows them.
const odds::RaceRecord& SampleRecord() {
    // Built once and kept static, so that the record returned by reference outlives the call.
    static const testsupport::RecordBuilder builder = [] {
        testsupport::RecordBuilder b;
        const char* const win[] = {"  123", "00045", "01234", "*****", "  987",
                                   "-----", "00010", "/////", "12345"};
        // The texts repeat after nine horses: horse 10 gets the same odds as horse 1.
        for (int h = 1; h <= odds::kHorses; ++h) b.win(h, win[(h - 1) % 9]);
        const char* const bracket[] = {"00123", "  456", "07890", "-----", "00012", "*****"};
        // k runs on across the rows. c starts at a, so a bracket also pairs with itself: 1-1 takes
        // the first text and 1-2 the second.
        int k = 0;
        for (int a = 1; a <= odds::kBrackets; ++a)
            for (int c = a; c <= odds::kBrackets; ++c) b.bracket(a, c, bracket[k++ % 6]);
        const char* const quinella[] = {"001234", "   567", "123456", "------",
                                        "000089", "//////", "012345"};
        k = 0;
        // j starts after i, since a horse has no pair with itself.
        for (int i = 1; i < odds::kHorses; ++i)
            for (int j = i + 1; j <= odds::kHorses; ++j) b.quinella(i, j, quinella[k++ % 7]);
        return b;
    }();
    return builder.record();
}

// A file of 36 records in a directory of its own, removed when the run ends.
class DropFixture {
public:
    // A failure to make the directory or to write the file leaves path_ empty, and the benchmark
    // checks for that before it runs.
    DropFixture() {
        std::string templ =
            (std::filesystem::temp_directory_path() / "quillora-bench-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs a writable buffer, and templ holds the
        // real name only after the call.
        if (!::mkdtemp(templ.data())) return;
        dir_ = templ;
        std::string bytes;
        for (std::size_t k = 0; k < odds::kStoreSlots; ++k) {
            testsupport::RecordBuilder b;
            // Race numbers go from 1 to 12 and start over: k = 11 gives 12 and k = 12 gives 1.
            b.race(int(k % 12) + 1);
            bytes += b.bytes();
        }
        path_ = dir_ + "/races.dat";
        if (!testsupport::WriteFile(path_, bytes)) path_.clear();
    }
    ~DropFixture() {
        // With an error_code, a failed removal is reported in ec and not thrown out of the
        // destructor.
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string dir_;
    std::string path_;
};

void BM_LoadDroppedFiles(benchmark::State& state) {
    // The library may call this function several times with growing iteration counts; being
    // static, the file is written once.
    static const DropFixture fixture;
    if (fixture.path().empty()) {
        state.SkipWithError("cannot write the fixture file");
        return;
    }
    static odds::RaceRecord store[odds::kStoreSlots];
    const odds::NameFetcher fetch = [&](unsigned) { return fixture.path(); };
    for (auto _ : state) {
        const int n = odds::LoadDroppedFiles(1, fetch, store);
        if (n != int(odds::kStoreSlots)) {
            state.SkipWithError("the fixture did not load whole");
            // SkipWithError only marks the run as failed; the break is what ends the loop.
            break;
        }
        benchmark::DoNotOptimize(n);
        // Makes the compiler treat the records written to store as seen by someone.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() *
                            std::int64_t(odds::kStoreSlots * odds::kRecordSize));
}
BENCHMARK(BM_LoadDroppedFiles);

void BM_ReadNumFieldAllOdds(benchmark::State& state) {
    const odds::RaceRecord& rec = SampleRecord();
    for (auto _ : state) {
        int sum = 0;
        for (int h = 1; h <= odds::kHorses; ++h)
            sum += odds::ReadNumField(rec.at(odds::WinFieldOffset(h)), odds::kWinWidth);
        // Pairs count from 0, unlike horses, and lie 5 bytes apart: pair 3 starts 15 bytes after
        // kBracket. The quinella pairs below step by 6.
        for (int k = 0; k < odds::kBracketPairs; ++k)
            sum += odds::ReadNumField(rec.at(odds::field::kBracket + 5 * std::size_t(k)),
                                      odds::kBracketWidth);
        for (int k = 0; k < odds::kQuinellaPairs; ++k)
            sum += odds::ReadNumField(rec.at(odds::field::kQuinella + 6 * std::size_t(k)),
                                      odds::kQuinellaWidth);
        benchmark::DoNotOptimize(sum);
    }
    // An item is one field, so the reported rate is in fields and not in whole records.
    state.SetItemsProcessed(state.iterations() *
                            (odds::kHorses + odds::kBracketPairs + odds::kQuinellaPairs));
}
BENCHMARK(BM_ReadNumFieldAllOdds);

void BM_DecodeOddsCellAllOdds(benchmark::State& state) {
    const odds::RaceRecord& rec = SampleRecord();
    for (auto _ : state) {
        // Cells are handed to DoNotOptimize one by one, as no sum keeps them in use.
        for (int h = 1; h <= odds::kHorses; ++h)
            benchmark::DoNotOptimize(
                odds::DecodeOddsCell(rec.at(odds::WinFieldOffset(h)), odds::OddsTable::Win));
        for (int k = 0; k < odds::kBracketPairs; ++k)
            benchmark::DoNotOptimize(
                odds::DecodeOddsCell(rec.at(odds::field::kBracket + 5 * std::size_t(k)),
                                     odds::OddsTable::BracketQuinella));
        for (int k = 0; k < odds::kQuinellaPairs; ++k)
            benchmark::DoNotOptimize(odds::DecodeOddsCell(
                rec.at(odds::field::kQuinella + 6 * std::size_t(k)), odds::OddsTable::Quinella));
    }
    state.SetItemsProcessed(state.iterations() *
                            (odds::kHorses + odds::kBracketPairs + odds::kQuinellaPairs));
}
BENCHMARK(BM_DecodeOddsCellAllOdds);

// Takes every call and draws nothing, so that only the grid's own work is
// measured.
class NullDC : public CStateDC {
public:
    void FillSolidRect(const CRect&, COLORREF) override { ++calls_; }
    BOOL TextOut(int, int, LPCTSTR lpszString, int nCount) override {
        // Adding the first character makes sure the text is really read, and nothing is read when
        // nCount is 0. The total is therefore a sum and not a count: one fill and then the text A
        // give 1 + 65 = 66.
        calls_ += nCount > 0 ? unsigned(lpszString[0]) : 0u;
        return TRUE;
    }
    unsigned calls() const { return calls_; }

private:
    // Unsigned, so that it may wrap around in a long run without undefined behaviour.
    unsigned calls_ = 0;
};

void BM_DrawGrid(benchmark::State& state) {
    odds::GridView view;
    // The view holds only a pointer; the record behind it is static and outlasts the loop.
    view.records = &SampleRecord();
    view.raceCount = 1;
    view.curRace = 0;
    view.shownTable = odds::TableOfBetKind(int(state.range(0)));
    view.client = CRect{0, 0, 640, 300};
    NullDC dc;
    for (auto _ : state) {
        odds::DrawGrid(&dc, view);
        benchmark::DoNotOptimize(dc.calls());
    }
}
// The argument is the bet kind as the window's buttons give it.
BENCHMARK(BM_DrawGrid)->Arg(0)->Arg(1)->ArgName("kind");

}  // namespace
