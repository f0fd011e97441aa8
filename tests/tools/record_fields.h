// A generated record's fields as the generator's tests read them.
#pragma once

#include <cstddef>
#include <string>

#include "odds/record.h"

namespace oddsgentest {

inline int Num(const odds::RaceRecord& rec, std::size_t offset, int width) {
    return odds::ReadNumField(rec.at(offset), width);
}

inline std::string Field(const odds::RaceRecord& rec, std::size_t offset, int width) {
    return std::string(reinterpret_cast<const char*>(rec.at(offset)), std::size_t(width));
}

inline bool IsMarker(const std::string& field) {
    return field[0] == '*' || field[0] == '-' || field[0] == '/';
}

}  // namespace oddsgentest
