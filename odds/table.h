// Which odds table, and the order of its fields in a record: the win odds of
// horses 1 to 18; the bracket-quinella pairs (a, b), a <= b, of brackets 1 to
// 8; the quinella pairs (i, j), i < j, of horses 1 to 18. Pairs stand by their
// first member, then their second, the smaller member first.
#pragma once

#include <cstddef>
#include <span>

#include "odds/record.h"

namespace odds {

enum class OddsTable { Win, BracketQuinella, Quinella };

// One field of a table: a horse of the win table (second is 0), or a pair.
struct TablePlace {
    int first;
    int second;
    std::size_t offset;  // of the field in the record
};

// The fields of a table in the record's order.
std::span<const TablePlace> TablePlaces(OddsTable table);

// What a table's members run through: horses 1 to 18, or brackets 1 to 8.
constexpr int TableMembers(OddsTable table) {
    return table == OddsTable::BracketQuinella ? kBrackets : kHorses;
}

// The fields whose first member is first (1 to TableMembers), in the record's
// order; horse 18 is no pair's first member and heads no quinella fields.
std::span<const TablePlace> TableColumn(OddsTable table, int first);

constexpr int FieldWidth(OddsTable table) {
    return table == OddsTable::Quinella ? kQuinellaWidth
           : table == OddsTable::Win    ? kWinWidth
                                        : kBracketWidth;
}

}  // namespace odds
