// Texts of the race list and the race summary, built from a record.
#pragma once

#include <vector>

#include "odds/record.h"
#include "winplat/base/cstring.h"

// The list label: course, meeting, day, race number and race date.
CString RaceLabel(const odds::RaceRecord& rec);

struct RaceSummary {
    CString oddsKind;   // label 1001
    CString oddsTime;   // label 1002
    CString entries;    // label 1003
    CString scratched;  // label 1004
    CString created;    // label 1012
};

RaceSummary SummarizeRace(const odds::RaceRecord& rec);

// The store indices of the first count records in the order the race list
// shows them: its template gives it the sorted style, so each label, added in
// store order, takes its sorted place; equal labels keep their store order.
std::vector<int> RaceListOrder(const odds::RaceRecord* store, int count);
