// A cell's fields in JSON and CSV: one cell at a time, and every cell of a
// table of a record at once (show's cells), where the parts of a cell that
// stay from race to race are made once and copied whole.
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <vector>

#include "cli/model/history.h"
#include "cli/model/races.h"
#include "cli/print/fields.h"
#include "cli/print/output.h"
#include "odds/colours.h"

namespace qodds {
namespace {

// A cell's keys in JSON, in their order.
constexpr const char kFirstKey[] = "first";
constexpr const char kSecondKey[] = "second";
constexpr const char kValueKey[] = "value";
constexpr const char kTextKey[] = "text";
constexpr const char kColourKey[] = "colour";
constexpr const char kMarkerKey[] = "marker";

}  // namespace

void PutWhoJson(JsonWriter& json, const CellData& c, odds::OddsTable table) {
    PutWhoJson(json, c.first, table == odds::OddsTable::Win ? 0 : c.second);
}

void PutWhoJson(JsonWriter& json, int first, int second) {
    json.Key(kFirstKey).Int(first);
    json.Key(kSecondKey);
    if (second)
        json.Int(second);
    else
        json.Null();
}

void PutValueJson(JsonWriter& json, const CellData& c) {
    if (c.marker == odds::OddsMarker::None)
        json.Tenths(c.tenths);
    else
        json.Null();
}

void PutCellJson(JsonWriter& json, const CellData& c, odds::OddsTable table) {
    PutWhoJson(json, c, table);
    json.Key(kValueKey);
    PutValueJson(json, c);
    json.Key(kTextKey).String(std::string_view(c.cell.text, std::size_t(c.cell.length)));
    json.Key(kColourKey).String(ColourName(c.colour));
    json.Key(kMarkerKey);
    if (const char* m = MarkerName(c.marker))
        json.String(m);
    else
        json.Null();
}

const char kCellCsvHeader[] = "table,first,second,value,text,colour,marker";

void AppendValueCsv(std::string& out, const CellData& c) {
    if (c.marker == odds::OddsMarker::None) AppendTenths(out, c.tenths);
}

void AppendCellCsv(std::string& out, const CellData& c, odds::OddsTable table) {
    out += TableKey(table);
    out += ',';
    AppendInt(out, c.first);
    out += ',';
    if (c.second) AppendInt(out, c.second);
    out += ',';
    AppendValueCsv(out, c);
    out += ',';
    // A cell's text holds no comma, quote or line end: only its blanks at
    // either end ask for quotes.
    const std::string_view text(c.cell.text, std::size_t(c.cell.length));
    if (!text.empty() && (text.front() == ' ' || text.back() == ' ')) {
        out += '"';
        out += text;
        out += '"';
    } else {
        out += text;
    }
    out += ',';
    out += ColourName(c.colour);
    out += ',';
    if (const char* m = MarkerName(c.marker)) out += m;
}

namespace {

// The writer of a cell inside the loop over the cells.
#define CELL_INLINE __attribute__((always_inline))

// A fixed part of a cell's shape, copied whole in kSize bytes, of which the
// first size count.
template <std::size_t kSize>
struct Piece {
    char bytes[kSize] = {};
    std::size_t size = 0;
    explicit Piece(std::string_view text = {}) {
        size = std::min(text.size(), kSize);
        // An empty view may hold no pointer at all.
        if (size) std::memcpy(bytes, text.data(), size);
    }
    bool fits(std::string_view text) const { return text.size() <= kSize; }
};
template <std::size_t kSize>
[[gnu::always_inline]] inline char* Put(char* p, const Piece<kSize>& piece) {
    std::memcpy(p, piece.bytes, kSize);
    return p + piece.size;
}

// The colour classes of the grid, in the order of the pieces below, and the
// class of each number of tenths a field commonly holds.
constexpr COLORREF kColourClasses[] = {odds::kBlack, odds::kBlue, odds::kGreen, odds::kMaroon,
                                       odds::kRed};
constexpr std::size_t kColours = std::size(kColourClasses);
std::size_t ClassOf(COLORREF colour) {
    std::size_t k = 0;
    while (k + 1 < kColours && kColourClasses[k] != colour) ++k;
    return k;
}
class ColourClasses {
public:
    ColourClasses() {
        for (int n = 0; n < kCommon; ++n)
            classes_[n] = std::uint8_t(ClassOf(odds::OddsColor(n * 0.1)));
    }
    std::size_t operator()(int tenths) const {
        if (tenths >= 0 && tenths < kCommon) return classes_[tenths];
        return ClassOf(odds::OddsColor(tenths * 0.1));
    }

private:
    static constexpr int kCommon = 20000;
    std::uint8_t classes_[kCommon];
};

std::size_t TableIndex(odds::OddsTable table) { return std::size_t(table); }

// The value of a number of tenths as the bytes of a word, the first in the
// lowest, built in registers so that it is stored once: "%d.%d", 3 to 7
// characters, for 0 <= tenths < 10,000,000; and its cell's text, the same
// right-aligned in five, or in the pair tables from 1000.0 on the whole
// number rounded, as odds::OddsCellFromNumber makes it.
struct ValueWord {
    std::uint64_t value;
    std::uint64_t text;
    std::size_t length;      // of the value
    std::size_t textLength;  // at least 5
};
// The decimal digits of m put before the characters of word, count of
// them, which grows by the digits.
[[gnu::always_inline]] inline std::uint64_t DigitsBefore(std::uint64_t word, unsigned m,
                                                         std::size_t& count) {
    do {
        word = (word << 8) | std::uint64_t('0' + m % 10);
        m /= 10;
        ++count;
    } while (m);
    return word;
}
[[gnu::always_inline]] inline bool ValueWordOf(int tenths, odds::OddsTable table, ValueWord& w) {
    if (tenths < 0 || tenths >= 10000000) return false;
    const unsigned m = unsigned(tenths);
    std::size_t n = 2;
    const std::uint64_t v = DigitsBefore((std::uint64_t('0' + m % 10) << 8) | '.', m / 10, n);
    w.value = v;
    w.length = n;
    if (table != odds::OddsTable::Win && tenths >= 10000) {
        // The whole number, rounded: 4 or 5 digits below 999,995 tenths.
        const unsigned whole = (m + 5) / 10;
        if (whole >= 100000) return false;
        std::size_t digits = 0;
        const std::uint64_t t = DigitsBefore(0, whole, digits);
        w.text = digits == 5 ? t : (t << 8) | ' ';
        w.textLength = 5;
    } else if (n >= 5) {
        w.text = v;
        w.textLength = n;
    } else {
        const std::size_t pad = 5 - n;
        w.text = (v << (8 * pad)) | (0x2020202020202020ull >> (64 - 8 * pad));
        w.textLength = 5;
    }
    return std::endian::native == std::endian::little;
}
[[gnu::always_inline]] inline char* PutWord(char* p, std::uint64_t word, std::size_t length) {
    std::memcpy(p, &word, 8);
    return p + length;
}

// A cell's text of a number, quoted when a blank stands at either end: only
// blanks ask for quotes in a text of digits, a point and a sign.
char* CsvTextOf(char* p, int tenths, odds::OddsTable table) {
    const PointText text = NumberText(tenths, table);
    const std::string_view t = text.text();
    const bool quoted = t.front() == ' ' || t.back() == ' ';
    if (quoted) *p++ = '"';
    std::memcpy(p, t.data(), t.size());
    p += t.size();
    if (quoted) *p++ = '"';
    return p;
}

// The parts of a table's cells that do not change from race to race, made
// once: what stands before the value, between a number and its text, after
// the text by its colour, and all that follows the value of a cell with a
// marker.
struct CellShapes {
    std::array<std::vector<Piece<48>>, 3> head;  // by table, then place
    Piece<16> text;
    std::array<Piece<48>, kColours> colourTail;
    std::array<std::array<Piece<80>, 4>, 3> markTail;
    // The most a cell takes with the slack of the whole copies.
    static constexpr std::size_t kRoom = 48 + 24 + 16 + 8 + 16 + 80;

    // A cell's shape in JSON, compact or in an inline level of a pretty
    // document.
    explicit CellShapes(bool pretty) {
        const std::string comma = pretty ? ", " : ",";
        const auto key = [&](const char* k) {
            return "\"" + std::string(k) + (pretty ? "\": " : "\":");
        };
        for (odds::OddsTable t : kTables)
            for (const odds::TablePlace& place : odds::TablePlaces(t)) {
                std::string h = "{" + key(kFirstKey);
                AppendInt(h, place.first);
                h += comma + key(kSecondKey);
                if (t == odds::OddsTable::Win)
                    h += "null";
                else
                    AppendInt(h, place.second);
                h += comma + key(kValueKey);
                head[TableIndex(t)].emplace_back(h);
            }
        text = Piece<16>(comma + key(kTextKey) + "\"");
        std::array<std::string, kColours> colour;
        for (std::size_t c = 0; c < kColours; ++c) {
            colour[c] = "\"" + comma + key(kColourKey) + "\"" + ColourName(kColourClasses[c]) +
                        "\"" + comma + key(kMarkerKey);
            colourTail[c] = Piece<48>(colour[c] + "null}");
        }
        for (odds::OddsTable t : kTables)
            for (int m = 1; m < 4; ++m) {
                const MarkCell& mark = MarkOf(t, odds::OddsMarker(m));
                std::string s = "null" + comma + key(kTextKey) + "\"";
                s += mark.text.text();
                s += colour[ClassOf(mark.colour)];
                AppendJsonString(s, MarkerName(odds::OddsMarker(m)));
                s += "}";
                markTail[TableIndex(t)][std::size_t(m)] = Piece<80>(s);
            }
    }
};

// The same in CSV: the who of each place with the comma after it, what
// follows a number's text, and what follows the who of a cell with a
// marker.
struct CellShapesCsv {
    std::array<std::vector<Piece<32>>, 3> who;
    std::array<Piece<16>, kColours> colourTail;  // ",colour," and the line's end
    std::array<std::array<Piece<48>, 4>, 3> markTail;
    static constexpr std::size_t kRoom = 32 + 24 + 1 + 10 + 16 + 48;

    CellShapesCsv() {
        for (odds::OddsTable t : kTables)
            for (const odds::TablePlace& place : odds::TablePlaces(t)) {
                std::string w = TableKey(t);
                w += ',';
                AppendInt(w, place.first);
                w += ',';
                if (place.second) AppendInt(w, place.second);
                w += ',';
                who[TableIndex(t)].emplace_back(w);
            }
        for (std::size_t c = 0; c < kColours; ++c)
            colourTail[c] = Piece<16>(std::string(",") + ColourName(kColourClasses[c]) + ",\r\n");
        for (odds::OddsTable t : kTables)
            for (int m = 1; m < 4; ++m) {
                // AppendCellCsv's own text of the cell, less its who.
                std::string row;
                AppendCellCsv(row, CellOf(OddsPoint{0, odds::OddsMarker(m)}, t, 1, 0), t);
                markTail[TableIndex(t)][std::size_t(m)] =
                    Piece<48>(row.substr(std::strlen(TableKey(t)) + 4) + "\r\n");
            }
    }
};

const ColourClasses& Colours() {
    static const ColourClasses classes;
    return classes;
}

}  // namespace

void PutCellsJson(JsonWriter& json, const odds::RaceRecord& record, odds::OddsTable table) {
    static const CellShapes compact(false), inlined(true);
    const CellShapes& shapes = json.pretty() ? inlined : compact;
    const ColourClasses& colours = Colours();
    const std::span<const odds::TablePlace> places = odds::TablePlaces(table);
    const std::vector<Piece<48>>& head = shapes.head[TableIndex(table)];
    const std::array<Piece<80>, 4>& markTail = shapes.markTail[TableIndex(table)];
    json.Items(places.size(), CellShapes::kRoom, [&](char* p, std::size_t k) CELL_INLINE {
        const OddsPoint point = ReadPoint(record.bytes + places[k].offset, table);
        p = Put(p, head[k]);
        if (point.marker != odds::OddsMarker::None)
            return Put(p, markTail[std::size_t(point.marker)]);
        ValueWord w;
        if (ValueWordOf(point.tenths, table, w)) {
            p = PutWord(p, w.value, w.length);
            p = Put(p, shapes.text);
            p = PutWord(p, w.text, w.textLength);
        } else {
            p = WriteTenths(p, point.tenths);
            p = Put(p, shapes.text);
            const PointText text = NumberText(point.tenths, table);
            std::memcpy(p, text.text().data(), text.text().size());
            p += text.text().size();
        }
        return Put(p, shapes.colourTail[colours(point.tenths)]);
    });
}

void AppendCellRowsCsv(std::string& out, std::string_view prefix, const odds::RaceRecord& record,
                       odds::OddsTable table, std::optional<double> bookPct) {
    static const CellShapesCsv shapes;
    const ColourClasses& colours = Colours();
    const std::span<const odds::TablePlace> places = odds::TablePlaces(table);
    const std::vector<Piece<32>>& who = shapes.who[TableIndex(table)];
    const std::array<Piece<48>, 4>& markTail = shapes.markTail[TableIndex(table)];
    // The book's column, and room for it and the fair odds.
    char book[48];
    std::size_t bookLength = 0;
    if (bookPct) {
        std::string text = ",";
        AppendFixed(text, *bookPct, 2);
        bookLength = std::min(text.size(), sizeof book);
        std::memcpy(book, text.data(), bookLength);
    }
    const std::size_t room = prefix.size() + CellShapesCsv::kRoom + (bookPct ? 96 : 0);
    const double share = bookPct ? *bookPct / 100.0 : 0;
    // The row's end moved after the book's columns: CR LF taken back first.
    const auto withBook = [&](char* end, const OddsPoint& point) {
        if (!bookPct) return end;
        end -= 2;
        std::memcpy(end, book, bookLength);
        end += bookLength;
        *end++ = ',';
        if (point.marker == odds::OddsMarker::None && point.tenths > 0) {
            const double fair = point.tenths / 10.0 * share;
            if (char* to = WriteFixed2(end, fair)) {
                end = to;
            } else {
                const auto r = std::to_chars(end, end + 40, fair, std::chars_format::fixed, 2);
                if (r.ec == std::errc()) end = r.ptr;
            }
        }
        *end++ = '\r';
        *end++ = '\n';
        return end;
    };
    InPlace w(out);
    for (std::size_t k = 0; k < places.size(); ++k) {
        const OddsPoint point = ReadPoint(record.bytes + places[k].offset, table);
        char* p = w.Room(room);
        std::memcpy(p, prefix.data(), prefix.size());
        p = Put(p + prefix.size(), who[k]);
        if (point.marker != odds::OddsMarker::None) {
            w.Advance(withBook(Put(p, markTail[std::size_t(point.marker)]), point));
            continue;
        }
        ValueWord v;
        if (ValueWordOf(point.tenths, table, v)) {
            p = PutWord(p, v.value, v.length);
            *p++ = ',';
            // Right-aligned in five: blanks before a shorter text, and so
            // quotes.
            if ((v.text & 0xFF) == ' ') {
                *p++ = '"';
                p = PutWord(p, v.text, v.textLength);
                *p++ = '"';
            } else {
                p = PutWord(p, v.text, v.textLength);
            }
        } else {
            p = WriteTenths(p, point.tenths);
            *p++ = ',';
            p = CsvTextOf(p, point.tenths, table);
        }
        w.Advance(withBook(Put(p, shapes.colourTail[colours(point.tenths)]), point));
    }
}

}  // namespace qodds
