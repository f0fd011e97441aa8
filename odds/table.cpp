/*
 * Lists the fields of the three odds tables at compile time and hands out views of them.
 * TablePlaces gives a whole list; TableColumn cuts one run from it, starting at the index that the
 * pair formulas of odds/record.h give. The loops that fill the lists must therefore visit pairs in
 * the order in which those formulas number them. The lists last as long as the program, so a
 * returned span does not expire.
 */
#include "odds/table.h"

#include <array>

#include "odds/record.h"

namespace odds {
namespace {

constexpr std::array<TablePlace, kHorses> WinPlaces() {
    std::array<TablePlace, kHorses> places{};
    for (int h = 1; h <= kHorses; ++h) places[std::size_t(h - 1)] = {h, 0, WinFieldOffset(h)};
    return places;
}

constexpr std::array<TablePlace, kBracketPairs> BracketPlaces() {
    std::array<TablePlace, kBracketPairs> places{};
    std::size_t k = 0;
    for (int a = 1; a <= kBrackets; ++a)
        for (int b = a; b <= kBrackets; ++b) places[k++] = {a, b, BracketFieldOffset(a, b)};
    return places;
}

constexpr std::array<TablePlace, kQuinellaPairs> QuinellaPlaces() {
    std::array<TablePlace, kQuinellaPairs> places{};
    std::size_t k = 0;
    for (int i = 1; i < kHorses; ++i)
        for (int j = i + 1; j <= kHorses; ++j) places[k++] = {i, j, QuinellaFieldOffset(i, j)};
    return places;
}

constexpr auto kWinPlaces = WinPlaces();
constexpr auto kBracketPlaces = BracketPlaces();
constexpr auto kQuinellaPlaces = QuinellaPlaces();

// The fields follow one another without a gap, each table from its start.
static_assert(kWinPlaces.back().offset + kWinWidth == field::kBracket);
// The last pair (8, 8) has index 35: 119 + 35 * 5 + 5 = 299.
static_assert(kBracketPlaces.back().offset + kBracketWidth == field::kQuinella);
static_assert(kQuinellaPlaces.back().offset + kQuinellaWidth == field::kCreated);

}  // namespace

std::span<const TablePlace> TablePlaces(OddsTable table) {
    switch (table) {
        case OddsTable::Win:
            return kWinPlaces;
        case OddsTable::BracketQuinella:
            return kBracketPlaces;
        case OddsTable::Quinella:
            break;
    }
    return kQuinellaPlaces;
}

std::span<const TablePlace> TableColumn(OddsTable table, int first) {
    const std::span<const TablePlace> all = TablePlaces(table);
    switch (table) {
        case OddsTable::Win:
            return all.subspan(std::size_t(first - 1), 1);
        case OddsTable::BracketQuinella:
            // Bracket 3 starts at index 15, after 8 + 7 earlier pairs, and has 6 fields, (3, 3) to
            // (3, 8).
            return all.subspan(std::size_t(BracketPairIndex(first, first)),
                               std::size_t(kBrackets - first + 1));
        case OddsTable::Quinella:
            break;
    }
    // There is no pair (18, 19) to ask the formula for, so horse 18 gets an empty span here.
    if (first == kHorses) return all.subspan(all.size(), 0);
    return all.subspan(std::size_t(QuinellaPairIndex(first, first + 1)),
                       std::size_t(kHorses - first));
}

}  // namespace odds
