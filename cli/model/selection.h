// A race chosen by what users call it: the course, the date, the race
// number, and where a day holds two meetings at one course, the meeting and
// the day. Each part left unset matches every race; the parser fills it from
// --course, --date, --number, --meeting and --day, and the snapshot store's
// reading takes the same value to choose its rows.
#pragma once

#include <optional>

#include "cli/model/race_data.h"

namespace qodds {

struct RaceSelection {
    std::optional<int> course;         // the course code, 0 to 9; a name given is made its code
    std::optional<CalendarDate> date;  // the race date (bytes 12 to 19)
    std::optional<int> number;         // the race number
    std::optional<int> meeting;
    std::optional<int> day;

    bool empty() const { return !course && !date && !number && !meeting && !day; }

    bool Matches(const RaceKey& key) const {
        return (!course || *course == key.course) && (!number || *number == key.raceNo) &&
               (!meeting || *meeting == key.meeting) && (!day || *day == key.day) &&
               (!date || (date->year == key.year && date->month == key.month &&
                          date->day == key.dayOfMonth));
    }
};

}  // namespace qodds
