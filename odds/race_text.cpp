/*
 * Turns the fixed-width fields of a record into the strings shown in the race list and the race
 * summary, and works out the list's order. Fields are converted afresh on each call and nothing is
 * kept between calls. The order is taken from the finished labels, so a change to the label's
 * format can also change the order of the list.
 */
#include "odds/race_text.h"

#include <string_view>
#include <utility>

#include "odds/course_table.h"
#include "winplat/base/sorted_list.h"

namespace {

int Field(const odds::RaceRecord& rec, std::size_t offset, int width) {
    return odds::ReadNumField(rec.at(offset), width);
}

}  // namespace

CString RaceLabel(const odds::RaceRecord& rec) {
    namespace f = odds::field;
    const int course = Field(rec, f::kCourse, 2);
    // A code without a name is shown by its own digits, so the race still
    // gets an entry of its own and no lookup reaches past the table.
    CString name;
    // Both bounds matter: a two-byte field can hold "-1" as well as "12".
    if (course >= 0 && course < odds::kCourseCount) {
        name = odds::CourseTable[course];
    } else {
        name.Format("%d", course);
    }
    CString label;
    label.Format("%s %d回%d日 %2dﾚｰｽ (%4d/%2d/%2d)", static_cast<LPCTSTR>(name),
                 Field(rec, f::kMeeting, 2), Field(rec, f::kDay, 2), Field(rec, f::kRaceNo, 2),
                 Field(rec, f::kYear, 4), Field(rec, f::kMonth, 2), Field(rec, f::kDayOfMonth, 2));
    return label;
}

RaceSummary SummarizeRace(const odds::RaceRecord& rec) {
    namespace f = odds::field;
    RaceSummary s;
    const bool forecast = rec.bytes[f::kOddsKind] == '0';
    s.oddsKind = forecast ? "予想ｵｯｽﾞ" : "前売りｵｯｽﾞ";
    if (forecast) {
        s.oddsTime = "不明";
    } else {
        // HHMM as one number: 922 gives 9 and 22, shown as " 9:22".
        const int t = Field(rec, f::kAnnounced, 4);
        s.oddsTime.Format("%2d:%02d", t / 100, t % 100);
    }
    s.entries.Format("%2d頭", Field(rec, f::kEntries, 2));
    s.scratched.Format("%2d頭", Field(rec, f::kScratched, 2));
    // YYYYMMDD as one number: 20261106 splits into 2026, 11 and 6, shown as "2026/11/ 6".
    const int d = Field(rec, f::kCreated, 8);
    s.created.Format("%4d/%2d/%2d", d / 10000, d / 100 % 100, d % 100);
    return s;
}

std::vector<int> RaceListOrder(const odds::RaceRecord* store, int count) {
    std::vector<std::pair<CString, int>> entries;
    for (int j = 0; j < count; ++j) {
        CString label = RaceLabel(store[j]);
        const auto at = winplat::SortedInsertPosition(
            entries.begin(), entries.end(), label.str(),
            [](const std::pair<CString, int>& e) -> std::string_view { return e.first.str(); });
        // The label is moved only after the search has read it, and the position is used before
        // another insertion can invalidate it.
        entries.insert(at, {std::move(label), j});
    }
    std::vector<int> order;
    order.reserve(entries.size());
    for (const auto& e : entries) order.push_back(e.second);
    return order;
}
