// The floor of the CSV row: the long CSV of `quillora-odds show --format csv`,
// byte for byte, written by a plain C++ program without Qt: each FILE read in
// large pieces, each record's columns made once, one row per cell with its
// text built from the field's number. Course names are converted with
// iconv.
//
// quillora-csv-floor FILE...
#include <fcntl.h>
#include <iconv.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "odds/cell.h"
#include "odds/course_table.h"
#include "odds/record.h"

namespace {

// Output waiting to be written. Cell appends to it, Record flushes it once it is large, and main
// flushes what is left.
std::string out;

void Flush() {
    std::fwrite(out.data(), 1, out.size(), stdout);
    out.clear();
}

int Num(const unsigned char* rec, std::size_t offset, int width) {
    return odds::ReadNumField(rec + offset, width);
}

// 24 bytes hold any 64-bit number with its sign. to_chars adds no terminator, so the pointer it
// returns marks the end.
void Int(std::string& s, long long n) {
    char buf[24];
    s.append(buf, std::to_chars(buf, buf + sizeof buf, n).ptr);
}

// Quotes a field that holds a comma, a quote or a line break, or that starts or ends with a space,
// and doubles the quotes inside. So " 12.3" is quoted for its leading space and 123.4 is not.
void Field(std::string& s, std::string_view f) {
    if (f.find_first_of(",\"\r\n") == std::string_view::npos &&
        (f.empty() || (f.front() != ' ' && f.back() != ' '))) {
        s += f;
        return;
    }
    s += '"';
    for (char c : f) {
        if (c == '"') s += '"';
        s += c;
    }
    s += '"';
}

// The converter is opened at the first call and kept. Three bytes out for each byte in are enough,
// as a half-width kana takes one byte in CP932 and three in UTF-8. iconv counts outLeft down, and
// the text is cut to what was written.
std::string Utf8(const std::string& cp932) {
    static iconv_t cd = iconv_open("UTF-8", "CP932");
    std::string u(cp932.size() * 3 + 4, '\0');
    char* in = const_cast<char*>(cp932.data());
    std::size_t inLeft = cp932.size();
    char* o = u.data();
    std::size_t outLeft = u.size();
    iconv(cd, &in, &inLeft, &o, &outLeft);
    u.resize(u.size() - outLeft);
    return u;
}

// Each byte outside printable ASCII becomes one '?', so the column keeps its width and cannot
// break the UTF-8 of the file.
std::string Raw(const unsigned char* rec, std::size_t offset, std::size_t width) {
    std::string s(reinterpret_cast<const char*>(rec + offset), width);
    for (char& c : s)
        if ((unsigned char)c < 0x20 || (unsigned char)c > 0x7E) c = '?';
    return s;
}

// The month is checked before it is used as an index. 2000 and 2024 have a 29 February, 1900 has
// none.
bool IsDay(int y, int m, int d) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= (m == 2 && leap ? 29 : days[m - 1]);
}

// An impossible date leaves its column empty; the raw column after it still shows the field.
void Date(std::string& s, int y, int m, int d) {
    if (!IsDay(y, m, d)) return;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    s += buf;
}

// The colour class of n tenths.
const char* Colour(long long n) {
    // The order of the tests matters: after the low end they go from the top down, so 10000
    // (1000.0) is red, 1000 maroon, 500 green and 499 blue.
    if (n <= 100) return "black";
    if (n >= 10000) return "red";
    if (n >= 1000) return "maroon";
    if (n >= 500) return "green";
    return "blue";
}

// The grid's text of n tenths, built from n: "%5.1f", or in the pair tables
// from 1000.0 on the whole number rounded half up, right-aligned in 5.
std::string_view Text(char* buf, long long n, bool pair) {
    char digits[24];
    char* e;
    // 12345 stands for 1234.5 and becomes (12345 + 5) / 10 = 1235, shown as " 1235". A result of
    // six digits keeps its first five.
    if (pair && n >= 10000) {
        e = std::to_chars(digits, digits + sizeof digits, (n + 5) / 10).ptr;
        if (e - digits > 5) e = digits + 5;
    } else {
        // The sign is written on its own, since -5 / 10 is 0 and would lose it; -5 gives "-0.5".
        const long long m = n < 0 ? -n : n;
        char* p = digits;
        if (n < 0) *p++ = '-';
        p = std::to_chars(p, digits + sizeof digits, m / 10).ptr;
        *p++ = '.';
        *p++ = char('0' + m % 10);
        e = p;
    }
    const std::size_t len = std::size_t(e - digits);
    // Pads to five characters, so "49.9" gets one space in front. Longer text is left whole.
    const std::size_t pad = len < 5 ? 5 - len : 0;
    std::memset(buf, ' ', pad);
    std::memcpy(buf + pad, digits, len);
    return std::string_view(buf, pad + len);
}

// Appends one row: the record's shared columns, the table, the one or two numbers, and then value,
// text, colour and marker. A second of 0 means a single horse and leaves that column empty.
void Cell(const unsigned char* rec, std::string_view prefix, const char* table, std::size_t offset,
          odds::OddsTable t, int first, int second) {
    out += prefix;
    out += table;
    out += ',';
    Int(out, first);
    out += ',';
    if (second) Int(out, second);
    out += ',';
    const unsigned char* f = rec + offset;
    // The field's first byte says whether it holds a mark instead of a number. The three marks
    // leave the value column empty and fill the marker column.
    switch (*f) {
        case '*':
            // The texts with a leading space are quoted by hand, as Field would do it; 999.9 fills
            // the five places and needs no quotes.
            out += t == odds::OddsTable::Win               ? ",\" 49.9\",red,capped\r\n"
                   : t == odds::OddsTable::BracketQuinella ? ",\" 99.9\",red,capped\r\n"
                                                           : ",999.9,red,capped\r\n";
            return;
        case '-':
            out += ",\" --- \",black,scratched\r\n";
            return;
        case '/':
            out += ",\" *** \",black,void\r\n";
            return;
    }
    // Quinella fields are six digits wide, the other two tables' five. The number counts tenths,
    // so 1234 is written as 123.4; the value keeps its tenth even where the text column rounds it
    // away.
    const long long n = odds::ReadNumField(f, t == odds::OddsTable::Quinella ? 6 : 5);
    const long long m = n < 0 ? -n : n;
    if (n < 0) out += '-';
    Int(out, m / 10);
    out += '.';
    out += char('0' + m % 10);
    out += ',';
    char buf[32];
    Field(out, Text(buf, n, t != odds::OddsTable::Win));
    out += ',';
    out += Colour(n);
    out += ",\r\n";
}

// Builds the columns that all rows of a record share once, in p, and then writes a row per cell.
// The order of the appends must match the header in main.
void Record(const unsigned char* r, long long index, const std::string& file, long long at) {
    namespace f = odds::field;
    std::string p;
    Int(p, index);
    p += ',';
    const int course = Num(r, f::kCourse, 2);
    Int(p, course);
    p += ',';
    // Guards the index into the course table. An unknown course leaves the name empty and shows
    // its number in the label.
    const bool named = course >= 0 && course < odds::kCourseCount;
    if (named) p += Utf8(odds::CourseTable[course]);
    p += ',';
    Int(p, Num(r, f::kMeeting, 2));
    p += ',';
    Int(p, Num(r, f::kDay, 2));
    p += ',';
    Int(p, Num(r, f::kRaceNo, 2));
    p += ',';
    Date(p, Num(r, f::kYear, 4), Num(r, f::kMonth, 2), Num(r, f::kDayOfMonth, 2));
    p += ',';
    Field(p, Raw(r, f::kYear, 8));
    p += ',';
    char label[128];
    std::snprintf(label, sizeof label, "%s %d回%d日 %2dﾚｰｽ (%4d/%2d/%2d)",
                  named ? Utf8(odds::CourseTable[course]).c_str() : std::to_string(course).c_str(),
                  Num(r, f::kMeeting, 2), Num(r, f::kDay, 2), Num(r, f::kRaceNo, 2),
                  Num(r, f::kYear, 4), Num(r, f::kMonth, 2), Num(r, f::kDayOfMonth, 2));
    Field(p, label);
    p += ',';
    // '0' means forecast; any other byte counts as advance.
    const bool forecast = r[f::kOddsKind] == '0';
    p += forecast ? "forecast,予想ｵｯｽﾞ," : "advance,前売りｵｯｽﾞ,";
    const int t = Num(r, f::kAnnounced, 4);
    // 1530 gives 15:30, while 1560 leaves the column empty. The remainder is tested for its sign
    // too, because -5 / 100 is 0 and would pass as an hour.
    if (!forecast && t / 100 >= 0 && t / 100 <= 23 && t % 100 >= 0 && t % 100 <= 59) {
        char hm[32];
        std::snprintf(hm, sizeof hm, "%02d:%02d", t / 100, t % 100);
        p += hm;
    }
    p += ',';
    Field(p, Raw(r, f::kAnnounced, 4));
    p += ',';
    Int(p, Num(r, f::kEntries, 2));
    p += ',';
    Int(p, Num(r, f::kScratched, 2));
    p += ',';
    // 20261114 splits into 2026, 202611 % 100 = 11 and 14.
    const int d = Num(r, f::kCreated, 8);
    Date(p, d / 10000, d / 100 % 100, d % 100);
    p += ',';
    Field(p, Raw(r, f::kCreated, 8));
    p += ',';
    Field(p, file);
    // The empty column between the two commas is member.
    p += ",,";
    Int(p, at);
    p += ',';
    for (int h = 1; h <= odds::kHorses; ++h)
        Cell(r, p, "win", odds::WinFieldOffset(h), odds::OddsTable::Win, h, 0);
    for (int a = 1; a <= odds::kBrackets; ++a)
        for (int b = a; b <= odds::kBrackets; ++b)
            Cell(r, p, "bracket_quinella", odds::BracketFieldOffset(a, b),
                 odds::OddsTable::BracketQuinella, a, b);
    for (int i = 1; i < odds::kHorses; ++i)
        for (int j = i + 1; j <= odds::kHorses; ++j)
            Cell(r, p, "quinella", odds::QuinellaFieldOffset(i, j), odds::OddsTable::Quinella, i,
                 j);
    // Tested after a whole record, so the buffer passes 1 MiB by less than one record's rows.
    if (out.size() >= (1 << 20)) Flush();
}

}  // namespace

int main(int argc, char** argv) {
    out +=
        "index,course,course_name,meeting,day,race,date,date_raw,label,odds_kind,odds_kind_text,"
        "announced,announced_raw,entered,scratched,created,created_raw,file,member,record,table,"
        "first,second,value,text,colour,marker\r\n";
    static unsigned char buf[64 * odds::kRecordSize];
    long long index = 0;
    for (int a = 1; a < argc; ++a) {
        const int fd = ::open(argv[a], O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        std::size_t have = 0;
        // at counts the records of one file from 1, while index counts from 0 across all files.
        long long at = 0;
        bool stop = false;
        while (!stop) {
            const ssize_t n = ::read(fd, buf + have, sizeof buf - have);
            if (n <= 0) break;
            have += std::size_t(n);
            std::size_t pos = 0;
            // Handles the whole records in the buffer. What is left is shorter than a record and
            // moves to the front, so the next read has room and completes it; a read into no room
            // would return 0 and look like the end of the file.
            for (; have - pos >= odds::kRecordSize; pos += odds::kRecordSize) {
                const unsigned char* rec = buf + pos;
                // A record without its line end stops this file; the rows of the records before it
                // stay.
                if (rec[odds::field::kTerminator] != '\r' ||
                    rec[odds::field::kTerminator + 1] != '\n') {
                    stop = true;
                    break;
                }
                Record(rec, index++, argv[a], ++at);
            }
            std::memmove(buf, buf + pos, have - pos);
            have -= pos;
        }
        ::close(fd);
    }
    Flush();
    // Buffered output can fail as late as this flush, so its result decides the exit status.
    return std::fflush(stdout) == 0 ? 0 : 1;
}
