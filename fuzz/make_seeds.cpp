// Writes the seed inputs of every fuzz target into <folder>/<target>/, cut
// from meeting days of the sample generator, so that fuzzing starts from
// records as the viewer meets them.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "odds/record.h"
#include "tools/oddsgen/oddsgen.h"

namespace {

namespace fs = std::filesystem;

// Numbers one target's seeds from seed-000 in call order. Once an open, write or close fails, ok
// stays false while later seeds are still tried, so one look at it after the last seed is enough.
struct Writer {
    fs::path dir;
    int next = 0;
    bool ok = true;
    void operator()(const std::string& bytes) {
        char name[16];
        std::snprintf(name, sizeof name, "seed-%03d", next++);
        std::FILE* f = std::fopen((dir / name).c_str(), "wb");
        ok = ok && f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        // fclose stands before ok so that the file is closed even after an earlier failure. Its
        // result counts because buffered bytes may be written only here.
        if (f) ok = std::fclose(f) == 0 && ok;
    }
};

std::string Bytes(const odds::RaceRecord& r) {
    return std::string(reinterpret_cast<const char*>(r.bytes), sizeof r.bytes);
}

// Low byte first, as the intake target reads a file's length: 600 is 0x0258 and gives 58 02. Above
// 65535 the high bits would be lost.
std::string Le16(std::size_t n) { return {char(n & 0xFF), char(n >> 8 & 0xFF)}; }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];

    std::vector<odds::RaceRecord> recs;
    // Covers both kinds of odds and a year before 2000. The fixed indices into recs below rest on
    // four races a day: recs[4] is to be the second day's first race.
    const struct {
        int course;
        oddsgen::Date date;
        char kind;
        std::uint64_t seed;
    } days[] = {{0, {2026, 11, 7}, oddsgen::kAdvanceFlag, 1},
                {4, {2026, 11, 8}, oddsgen::kForecastFlag, 2},
                {9, {1998, 5, 31}, oddsgen::kAdvanceFlag, 3}};
    for (const auto& d : days) {
        oddsgen::DayOptions o;
        o.course = d.course;
        o.date = d.date;
        o.kindFlag = d.kind;
        o.seed = d.seed;
        o.races = 4;
        for (const oddsgen::Race& race : oddsgen::PlanDay(o)) recs.push_back(BuildRecord(race));
    }

    bool ok = true;
    auto target = [&](const char* name) {
        Writer w{root / name};
        fs::create_directories(w.dir);
        return w;
    };

    {
        // The target computes the width as 1 + byte % 127, so the first byte is the width less
        // one: 4 for a five-byte field, 126 for the longest.
        Writer w = target("read_num_field");
        const struct {
            std::size_t offset;
            int width;
        } fields[] = {{0, 2},    {6, 2},  {12, 4},  {20, 1}, {21, 4},
                      {1217, 8}, {29, 5}, {299, 6}, {0, 127}};
        for (std::size_t r = 0; r < 2; ++r)
            for (const auto& f : fields)
                w(char(f.width - 1) + Bytes(recs[r * 4]).substr(f.offset, std::size_t(f.width)));
        // Each byte that counts as whitespace, and some that do not.
        for (std::string_view f : {" -123", "\t5", "\n7", "\v+8", "\f-9", "\r12",
                                   "\x85"
                                   "3",
                                   "\xa0"
                                   "4",
                                   "+-5", "--5", "99999999999999999999"})
            w(char(f.size() - 1) + std::string(f));
        // A zero byte inside the field ends the number.
        w(std::string{char(4), '1', '2', '\0', '3', '4'});
        ok = ok && w.ok;
    }
    {
        Writer w = target("cell");
        const odds::RaceRecord& r = recs[1];
        // The horse number replaces the first of the four row bytes, the low one on a
        // little-endian machine, so row and horse agree. The explicit length 4 keeps the zero
        // bytes, which would otherwise end the literal.
        for (int h = 1; h <= 18; h += 3)
            w(std::string(1, '\0') + std::string("\x01\0\0\0", 4).replace(0, 1, 1, char(h)) +
              Bytes(r).substr(odds::WinFieldOffset(h), 5));
        for (int k = 0; k < odds::kBracketPairs; k += 7)
            w(std::string(1, '\1') + std::string("\x02\0\0\0", 4) +
              Bytes(r).substr(odds::field::kBracket + 5 * std::size_t(k), 5));
        for (int k = 0; k < odds::kQuinellaPairs; k += 25)
            w(std::string(1, '\2') + std::string("\x03\0\0\0", 4) +
              Bytes(r).substr(odds::field::kQuinella + 6 * std::size_t(k), 6));
        // The target hands over only the first byte of a marker field, so what follows the '*'
        // cannot matter. 012345 is 1234.5, past the 1000 from which this table shows whole
        // numbers.
        for (const char* f : {"*9999", "-    ", "/    ", "  -12", "99995", "012345"})
            w(std::string(1, '\2') + std::string("\x04\0\0\0", 4) + f);
        ok = ok && w.ok;
    }
    {
        Writer w = target("race_text");
        for (std::size_t r = 0; r < recs.size(); r += 2) w(Bytes(recs[r]));
        ok = ok && w.ok;
    }
    {
        Writer w = target("grid");
        // Kinds 0, 1 and 2 come twice, with 1, 6, 11 and up to 26 races loaded. As k is below 1 +
        // k * 5, the target's remainder leaves the shown race at k.
        for (int k = 0; k < 6; ++k)
            w(std::string{char(k % 3), char(1 + k * 5), char(k)} + Bytes(recs[std::size_t(k)]));
        w(std::string{'\1', '\0', '\0'} + Bytes(recs[0]));
        ok = ok && w.ok;
    }
    {
        Writer w = target("intake");
        auto file = [](const std::string& bytes) { return Le16(bytes.size()) + bytes; };
        const std::string r0 = Bytes(recs[0]), r1 = Bytes(recs[1]), r2 = Bytes(recs[2]);
        // As long as a whole record but ending in LF CR, so reading of its file stops there and
        // the r2 behind it is not taken.
        const std::string damaged = r1.substr(0, odds::kRecordSize - 2) + "\n\r";
        w('\0' + file(r0 + r1 + r2));
        w('\1' + file(r0 + damaged + r2) + file(r1 + r2));
        w('\0' + file(r0 + r1 + std::string(100, '7')));
        // With three files the target takes each name byte modulo 5: file 0, a missing name, file
        // 1 (too short for a record), the folder, file 2, file 0 again. The model accepts r0, r2,
        // r0.
        w('\2' + file(r0) + file(r1.substr(0, 600)) + file(r2) +
          std::string{'\0', '\3', '\1', '\4', '\2', '\0'});
        // One file of sixteen records, dropped three times, offers 48 records for 36 slots, so the
        // third drop adds only four.
        std::string many;
        for (int k = 0; k < 8; ++k) many += r0 + r1;
        w('\0' + file(many) + std::string(3, '\0'));
        ok = ok && w.ok;
    }
    {
        // The third byte sets the piece size as 1 + 8 * byte: 3 gives 25 bytes at a time, and the
        // octal 50, which is 40, gives 321.
        Writer w = target("read_records");
        const std::string r0 = Bytes(recs[0]), r1 = Bytes(recs[1]), r2 = Bytes(recs[2]);
        const std::string damaged = r1.substr(0, odds::kRecordSize - 2) + "\n\r";
        std::string ten;
        for (int k = 0; k < 5; ++k) ten += r0 + r1;
        w(std::string{'\0', '\0', char(255)} + r0 + r1 + r2);
        w(std::string{'\0', '\0', '\3'} + r0 + r1 + "0123");
        w(std::string{'\0', '\1', '\50'} + r0 + r1.substr(0, 600));
        w(std::string{'\0', '\0', char(200)} + r0 + damaged + r2);
        // With 30 slots taken, six of the ten records fit. The next seed starts at 36, where the
        // source must not be read at all.
        w(std::string{char(30), '\0', char(128)} + ten);
        w(std::string{char(36), '\0', '\0'} + r0);
        w(std::string{'\0', '\1', '\0'});
        ok = ok && w.ok;
    }
    {
        Writer w = target("uri_list");
        for (std::string_view list :
             {"file:///home/u/%93%8c%8b%9e.dat\r\nfile:///home/u/%E9%A6%AC.dat\r\n",
              "file:///home/u/a.dat\nfile:///home/u/b.dat\nfile:///home/u/c.dat",
              "# comment\r\n\r\nFILE://LocalHost/a%20b.dat\r\nfile:/c.dat?x#y\r\n",
              "file://elsewhere/a.dat\r\nhttps://example.org/a.dat\r\nfile:a.dat\r\n",
              "file:///100%.dat\r\nfile:///%zz%4g%4\r\nfile:///%2541%0d%0A\r\r\n",
              "file:///a.dat%00.txt\r\nfile:///b%41"})
            w(std::string(list));
        // The length 31 carries the text past its inner zero byte and has to be counted again when
        // the text changes.
        w(std::string("file:///raw\x93\xfa\0.dat\r\nfile:///\x81\x40\n", 31));
        ok = ok && w.ok;
    }
    if (!ok) {
        std::fprintf(stderr, "%s: cannot write the seeds\n", argv[0]);
        return 1;
    }
    return 0;
}
