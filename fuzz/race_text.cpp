// The race list label and the five summary texts of one record. The input is
// the record's start; the rest of the record is digits.
#include "odds/race_text.h"

#include <cstring>
#include <string>

#include "fuzz/fuzz_target.h"
#include "fuzz/oracle.h"
#include "odds/record.h"

namespace {

// Parses through the oracle's strtoll-based reader, not the program's own. There is no bounds
// check, so offset + width must stay inside the record.
int Num(const odds::RaceRecord& rec, std::size_t offset, int width) {
    return oracle::NumField(rec.bytes + offset, width);
}

// Meeting and day numbers are unpadded, while race, month and day of month are blank-padded to
// two: a month field "03" gives " 3".
std::string Label(const odds::RaceRecord& rec) {
    static const char* const kCourses[] = {"京都", "阪神", "中京", "小倉", "東京",
                                           "中山", "福島", "新潟", "札幌", "函館"};
    // Two bytes can also read as 10 to 99 or, with a sign, as a negative such as "-1"; those skip
    // the table and appear as the number itself.
    const int course = Num(rec, 0, 2);
    const std::string name =
        course >= 0 && course <= 9 ? oracle::Sjis(kCourses[course]) : std::to_string(course);
    return name + " " + std::to_string(Num(rec, 6, 2)) + oracle::Sjis("回") +
           std::to_string(Num(rec, 8, 2)) + oracle::Sjis("日") + " " +
           oracle::Printf("%2d", Num(rec, 10, 2)) + oracle::Sjis("ﾚｰｽ") + " (" +
           oracle::Printf("%4d", Num(rec, 12, 4)) + "/" + oracle::Printf("%2d", Num(rec, 16, 2)) +
           "/" + oracle::Printf("%2d", Num(rec, 18, 2)) + ")";
}

void Expect(const CString& got, const std::string& want, const char* what) {
    FUZZ_CHECK(got.str() == want, "%s: \"%s\", want \"%s\"", what, got.str().c_str(), want.c_str());
}

}  // namespace

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    odds::RaceRecord rec;
    // Filling first keeps every field defined when the input is short; input beyond the record's
    // size is ignored.
    std::memset(rec.bytes, '0', sizeof rec.bytes);
    std::memcpy(rec.bytes, data, std::min(size, sizeof rec.bytes));

    Expect(RaceLabel(rec), Label(rec), "label");

    const RaceSummary s = SummarizeRace(rec);
    // Tests the raw byte, so an input of 20 bytes or fewer leaves the filler '0' here and takes
    // the forecast branch.
    const bool forecast = rec.bytes[20] == '0';
    Expect(s.oddsKind, oracle::Sjis(forecast ? "予想ｵｯｽﾞ" : "前売りｵｯｽﾞ"), "odds kind");
    if (forecast) {
        Expect(s.oddsTime, oracle::Sjis("不明"), "time");
    } else {
        // Signed division truncating toward zero, the remainder with the
        // dividend's sign: what C++ gives.
        const int t = Num(rec, 21, 4);
        char buf[32];
        // "0905" gives " 9:05"; "-130" gives "-1:-30".
        std::snprintf(buf, sizeof buf, "%2d:%02d", t / 100, t % 100);
        Expect(s.oddsTime, buf, "time");
    }
    Expect(s.entries, oracle::Printf("%2d", Num(rec, 25, 2)) + oracle::Sjis("頭"), "entries");
    Expect(s.scratched, oracle::Printf("%2d", Num(rec, 27, 2)) + oracle::Sjis("頭"), "scratched");
    const int d = Num(rec, 1217, 8);
    char buf[48];
    // 20010307 splits into 2001, 3 and 7, giving "2001/ 3/ 7".
    std::snprintf(buf, sizeof buf, "%4d/%2d/%2d", d / 10000, d / 100 % 100, d % 100);
    Expect(s.created, buf, "created");
}
