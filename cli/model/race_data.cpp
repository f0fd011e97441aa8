/*
 * Decodes the fixed fields of a race record into a key, a label, dates, times and odds cells.
 * ReadRaceFields on a record alone builds the key and label and hands them to its overload, which
 * a caller already holding both can use directly. Dates and times are checked before they are set,
 * and stay empty when impossible, with the raw text kept beside them. ReadCell finds a cell's
 * place by index and leaves the decoding to ReadCellAt. The small writers at the top fill
 * caller-supplied buffers without a terminator.
 */
#include "cli/model/race_data.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "odds/colours.h"
#include "odds/course_table.h"
#include "odds/race_text.h"

namespace qodds {
namespace {

int Field(const odds::RaceRecord& r, std::size_t offset, int width) {
    return odds::ReadNumField(r.at(offset), width);
}

// 2000 is a leap year, 1900 is not.
bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

std::optional<CalendarDate> DayOf(int year, int month, int day) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month has to be checked before it indexes kDays on the next line.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return std::nullopt;
    const int last = month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
    if (day > last) return std::nullopt;
    return CalendarDate{year, month, day};
}

// The bytes of a field as text a reader can trust: printable ASCII stays,
// any other byte becomes '?', as a field of decimal text needs no more.
std::string RawText(const odds::RaceRecord& r, std::size_t offset, std::size_t width) {
    // Each byte stays one character, so the text always has the field's full width.
    std::string s(reinterpret_cast<const char*>(r.at(offset)), width);
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
    return s;
}

// n, 0 or more and below 10^width, in width digits with leading zeros.
void PutDigits(char* p, int n, int width) {
    // Fills from the right: 7 in width 2 becomes 07. Digits beyond the width would be lost, so
    // callers check the range first.
    for (int k = width - 1; k >= 0; --k, n /= 10) p[k] = char('0' + n % 10);
}

// printf's %*d: n right-aligned in width, blanks before it.
char* PutNumber(char* p, int n, int width = 0) {
    // Room for any 32-bit int with its sign, at most 11 characters.
    char digits[16];
    const std::size_t size =
        std::size_t(std::to_chars(digits, digits + sizeof digits, n).ptr - digits);
    // A number longer than width is written whole, without blanks, as printf does. The return
    // value is where the next text goes.
    for (std::size_t k = size; k < std::size_t(width); ++k) *p++ = ' ';
    std::memcpy(p, digits, size);
    return p + size;
}

// RaceLabel's "%s %d回%d日 %2dﾚｰｽ (%4d/%2d/%2d)" of the key's fields, which
// are the fields it reads, made without formatting a text per record.
std::string LabelOf(const RaceKey& k) {
    // These arrays end in a terminator, which the sizeof - 1 below leaves out of the copy.
    static constexpr char kKai[] = "回", kNichi[] = "日 ", kRace[] = "ﾚｰｽ (";
    char buf[160];
    char* p = buf;
    // A course outside the table is shown as its number, so the label can still be made from a
    // damaged key.
    if (k.course >= 0 && k.course < odds::kCourseCount) {
        const char* name = odds::CourseTable[k.course];
        const std::size_t size = std::strlen(name);
        std::memcpy(p, name, size);
        p += size;
    } else {
        p = PutNumber(p, k.course);
    }
    *p++ = ' ';
    p = PutNumber(p, k.meeting);
    std::memcpy(p, kKai, sizeof kKai - 1);
    p = PutNumber(p + sizeof kKai - 1, k.day);
    std::memcpy(p, kNichi, sizeof kNichi - 1);
    p = PutNumber(p + sizeof kNichi - 1, k.raceNo, 2);
    std::memcpy(p, kRace, sizeof kRace - 1);
    // Month and day are padded with blanks, not zeros: 5 March 2024 reads 2024/ 3/ 5.
    p = PutNumber(p + sizeof kRace - 1, k.year, 4);
    *p++ = '/';
    p = PutNumber(p, k.month, 2);
    *p++ = '/';
    p = PutNumber(p, k.dayOfMonth, 2);
    *p++ = ')';
    return std::string(buf, p);
}

}  // namespace

RaceKey KeyOf(const odds::RaceRecord& r) {
    namespace f = odds::field;
    // The values are matched by position, so their order has to follow RaceKey's: course, meeting,
    // day, race, year, month, day of month.
    return RaceKey{Field(r, f::kCourse, 2),    Field(r, f::kMeeting, 2), Field(r, f::kDay, 2),
                   Field(r, f::kRaceNo, 2),    Field(r, f::kYear, 4),    Field(r, f::kMonth, 2),
                   Field(r, f::kDayOfMonth, 2)};
}

std::string IsoDate(const CalendarDate& d) {
    // PutDigits can only write numbers that fit their width, so this path is limited to four and
    // two digits.
    if (d.year >= 0 && d.year <= 9999 && d.month >= 0 && d.month <= 99 && d.day >= 0 &&
        d.day <= 99) {
        char buf[10];
        PutDigits(buf, d.year, 4);
        buf[4] = '-';
        PutDigits(buf + 5, d.month, 2);
        buf[7] = '-';
        PutDigits(buf + 8, d.day, 2);
        // The buffer has no terminator; the length has to be passed.
        return std::string(buf, sizeof buf);
    }
    // Outside those ranges the numbers print with a sign or more digits. Three 32-bit ints and two
    // hyphens take at most 35 characters, which fit.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buf;
}

std::string ClockText(int minutes) {
    // The limit is 6000, so the last time written here is 5999 as 99:59; 754 gives 12:34. Hours
    // are not wrapped at 24.
    if (minutes >= 0 && minutes < 100 * 60) {
        char buf[5];
        PutDigits(buf, minutes / 60, 2);
        buf[2] = ':';
        PutDigits(buf + 3, minutes % 60, 2);
        return std::string(buf, sizeof buf);
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d", minutes / 60, minutes % 60);
    return buf;
}

const char* OddsKindKey(OddsKind kind) {
    return kind == OddsKind::Forecast ? "forecast" : "advance";
}

RaceFields ReadRaceFields(const odds::RaceRecord& r) {
    // The key is decoded once and serves both the label and the fields.
    const RaceKey key = KeyOf(r);
    return ReadRaceFields(r, key, LabelOf(key));
}

RaceFields ReadRaceFields(const odds::RaceRecord& r, const RaceKey& key, const std::string& label) {
    namespace f = odds::field;
    RaceFields o;
    o.key = key;
    // Guards the table lookup; courseName is not set for a course outside it.
    if (o.key.course >= 0 && o.key.course < odds::kCourseCount)
        o.courseName = odds::CourseTable[o.key.course];
    o.date = DayOf(o.key.year, o.key.month, o.key.dayOfMonth);
    o.dateRaw = RawText(r, f::kYear, 8);
    // Only the character 0 means forecast; any other byte is read as advance odds.
    o.oddsKind = r.bytes[f::kOddsKind] == '0' ? OddsKind::Forecast : OddsKind::Advance;
    o.oddsKindText = o.oddsKind == OddsKind::Forecast ? "予想ｵｯｽﾞ" : "前売りｵｯｽﾞ";
    o.announcedNumber = Field(r, f::kAnnounced, 4);
    // The time is stored as hours and minutes in one number: 1345 splits into 13 and 45, and is
    // kept as 825 minutes after midnight.
    const int h = o.announcedNumber / 100, m = o.announcedNumber % 100;
    // Forecast odds get no announced time even when the digits would make one, so code that
    // filters by time has to test oddsKind as well.
    if (o.oddsKind == OddsKind::Advance && h >= 0 && h <= 23 && m >= 0 && m <= 59)
        o.announced = h * 60 + m;
    o.announcedRaw = RawText(r, f::kAnnounced, 4);
    o.entered = Field(r, f::kEntries, 2);
    o.scratched = Field(r, f::kScratched, 2);
    o.createdNumber = Field(r, f::kCreated, 8);
    // 20240305 splits into 2024, 3 and 5; DayOf rejects the parts that make no calendar day.
    o.created = DayOf(o.createdNumber / 10000, o.createdNumber / 100 % 100, o.createdNumber % 100);
    o.createdRaw = RawText(r, f::kCreated, 8);
    o.label = label;
    return o;
}

const char* MarkerName(odds::OddsMarker marker) {
    switch (marker) {
        case odds::OddsMarker::Capped:
            return "capped";
        case odds::OddsMarker::Scratched:
            return "scratched";
        case odds::OddsMarker::Void:
            return "void";
        case odds::OddsMarker::None:
            break;
    }
    // An unmarked cell has no name, so the caller must check for null before using the result as
    // text.
    return nullptr;
}

CellData ReadCellAt(const odds::RaceRecord& record, odds::OddsTable table, std::size_t offset,
                    int first, int second) {
    CellData c;
    c.first = first;
    c.second = second;
    const unsigned char* field = record.at(offset);
    // The marker is read first because the field is taken as a number only when there is none; for
    // a marked cell tenths is not set here.
    c.marker = odds::OddsFieldMarker(field);
    if (c.marker == odds::OddsMarker::None) {
        // The number is read once; its text is the one DecodeOddsCell gives.
        c.tenths = odds::ReadNumField(field, odds::FieldWidth(table));
        c.cell = odds::OddsCellFromNumber(c.tenths, table);
    } else {
        c.cell = odds::DecodeOddsCell(field, table);
    }
    // The colour depends on the decoded value, so it comes after both branches.
    c.colour = odds::OddsColor(c.cell.value);
    return c;
}

CellData ReadCell(const odds::RaceRecord& record, odds::OddsTable table, int index) {
    // The index is not checked here: it must be from 0 to below the number of places in the table.
    const odds::TablePlace& p = odds::TablePlaces(table)[std::size_t(index)];
    return ReadCellAt(record, table, p.offset, p.first, p.second);
}

const char* TableKey(odds::OddsTable table) {
    switch (table) {
        case odds::OddsTable::Win:
            return "win";
        case odds::OddsTable::BracketQuinella:
            return "bracket_quinella";
        case odds::OddsTable::Quinella:
            break;
    }
    return "quinella";
}

}  // namespace qodds
