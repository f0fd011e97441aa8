// The floor of show's data rows: the long CSV of `quillora-odds show --format
// csv`, or with --jsonl its JSON Lines, byte for byte, written as lean as a
// plain C++ program without Qt writes it: each FILE read in large pieces,
// each record's columns (or keys) made once into a room of their own, then
// each cell written straight into a large output buffer by pointer, the
// parts that every race shares (a place's who, a colour's name, a marker's
// cell) made once before the first record and copied in whole, numbers
// made in registers and stored whole, the buffer written out with write(2)
// every 4 MiB. Course names are converted to UTF-8 once, with iconv, before
// the first record.
//
// It reads records of digits as the sample generator writes them; its
// output is compared with the tool's before it is timed.
//
// quillora-csv-floor [--jsonl] FILE...
#include <fcntl.h>
#include <iconv.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "odds/course_table.h"
#include "odds/record.h"

namespace {

namespace f = odds::field;

constexpr std::size_t kFlush = 4 << 20;
char* outBegin;
char* out;

void Flush() {
    for (const char* p = outBegin; p < out;) {
        const ssize_t n = ::write(1, p, std::size_t(out - p));
        if (n <= 0) std::_Exit(1);
        p += n;
    }
    out = outBegin;
}

char* Put(char* p, std::string_view s) {
    std::memcpy(p, s.data(), s.size());
    return p + s.size();
}

const char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// n >= 0, its digits.
char* Uint(char* p, unsigned n) {
    char buf[12];
    char* e = buf + sizeof buf;
    char* b = e;
    while (n >= 100) {
        b -= 2;
        std::memcpy(b, kPairs + 2 * (n % 100), 2);
        n /= 100;
    }
    if (n >= 10) {
        b -= 2;
        std::memcpy(b, kPairs + 2 * n, 2);
    } else {
        *--b = char('0' + n);
    }
    return Put(p, std::string_view(b, std::size_t(e - b)));
}

// %*d of a number of at most width digits: blanks before it.
char* Padded(char* p, unsigned n, int width) {
    char buf[12];
    char* e = Uint(buf, n);
    for (int k = int(e - buf); k < width; ++k) *p++ = ' ';
    return Put(p, std::string_view(buf, std::size_t(e - buf)));
}

char* Two(char* p, unsigned n) {
    std::memcpy(p, kPairs + 2 * (n % 100), 2);
    return p + 2;
}

// Digits as the generator writes them.
unsigned Num(const unsigned char* rec, std::size_t offset, int width) {
    unsigned n = 0;
    for (int k = 0; k < width; ++k) n = n * 10 + unsigned(rec[offset + std::size_t(k)] - '0');
    return n;
}

std::string Utf8(const char* cp932) {
    static iconv_t cd = iconv_open("UTF-8", "CP932");
    std::string in = cp932, u(in.size() * 3 + 4, '\0');
    char* i = in.data();
    std::size_t inLeft = in.size(), outLeft = u.size();
    char* o = u.data();
    iconv(cd, &i, &inLeft, &o, &outLeft);
    u.resize(u.size() - outLeft);
    return u;
}

bool IsDay(unsigned y, unsigned m, unsigned d) {
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= (m == 2 && leap ? 29u : days[m - 1]);
}

// YYYY-MM-DD, in quotes for JSON; nothing (null) for no day.
char* Date(char* p, unsigned y, unsigned m, unsigned d, bool json) {
    if (!IsDay(y, m, d)) return json ? Put(p, "null") : p;
    if (json) *p++ = '"';
    p = Two(Two(p, y / 100), y % 100);
    *p++ = '-';
    p = Two(p, m);
    *p++ = '-';
    p = Two(p, d);
    if (json) *p++ = '"';
    return p;
}

// Printable ASCII as it stands, any other byte '?'.
char* Raw(char* p, const unsigned char* rec, std::size_t offset, std::size_t width) {
    for (std::size_t k = 0; k < width; ++k) {
        const unsigned char c = rec[offset + k];
        *p++ = c < 0x20 || c > 0x7E ? '?' : char(c);
    }
    return p;
}

// A field that needs no quotes in CSV (or escapes in JSON), as the
// generator's texts and the files' names here are; the comparison of the
// outputs catches any other.
std::string Quoted(const std::string& s, bool json) { return json ? "\"" + s + "\"" : s; }

struct Words {
    std::string course[odds::kCourseCount];
    std::string kai, nichi, race;  // 回, 日 and the blank after it, ﾚｰｽ and " ("
    std::string forecast, advance;
};

// A part of the cells that every race shares, copied in kSize bytes at
// once, of which size count.
template <std::size_t kSize>
struct Piece {
    char bytes[kSize] = {};
    std::size_t size = 0;
    Piece& operator=(const std::string& s) {
        size = std::min(s.size(), kSize);
        std::memcpy(bytes, s.data(), size);
        return *this;
    }
};
template <std::size_t kSize>
inline char* Put(char* p, const Piece<kSize>& piece) {
    std::memcpy(p, piece.bytes, kSize);
    return p + piece.size;
}

// By table, then place, the who: CSV "win,1,,", JSON {"horse":1,"value":;
// what follows it by table and marker; what follows a number's text by
// colour; JSON's key between the value and the text.
struct Cells {
    std::vector<Piece<32>> who[3];
    Piece<64> mark[3][4];
    Piece<48> colour[5];
    Piece<16> text;
};

const char* const kColourNames[5] = {"black", "blue", "green", "maroon", "red"};

unsigned ColourOf(unsigned n) {
    return n <= 100 ? 0 : n >= 10000 ? 4 : n >= 1000 ? 3 : n >= 500 ? 2 : 1;
}

Cells MakeCells(bool json) {
    Cells c;
    const char* const tables[3] = {"win", "bracket_quinella", "quinella"};
    for (int t = 0; t < 3; ++t) {
        const auto who = [&](int a, int b) {
            char buf[64];
            if (json && t == 0)
                std::snprintf(buf, sizeof buf, "{\"horse\":%d,\"value\":", a);
            else if (json)
                std::snprintf(buf, sizeof buf, "{\"pair\":[%d,%d],\"value\":", a, b);
            else if (t == 0)
                std::snprintf(buf, sizeof buf, "%s,%d,,", tables[t], a);
            else
                std::snprintf(buf, sizeof buf, "%s,%d,%d,", tables[t], a, b);
            c.who[t].emplace_back() = std::string(buf);
        };
        if (t == 0)
            for (int h = 1; h <= odds::kHorses; ++h) who(h, 0);
        if (t == 1)
            for (int a = 1; a <= odds::kBrackets; ++a)
                for (int b = a; b <= odds::kBrackets; ++b) who(a, b);
        if (t == 2)
            for (int a = 1; a < odds::kHorses; ++a)
                for (int b = a + 1; b <= odds::kHorses; ++b) who(a, b);
        const char* cap = t == 0 ? " 49.9" : t == 1 ? " 99.9" : "999.9";
        const struct {
            const char* text;
            const char* colour;
            const char* marker;
        } marks[4] = {{},
                      {cap, "red", "capped"},
                      {" --- ", "black", "scratched"},
                      {" *** ", "black", "void"}};
        for (int m = 1; m < 4; ++m) {
            const std::string text = marks[m].text;
            c.mark[t][m] =
                json ? "null,\"text\":\"" + text + "\",\"colour\":\"" + marks[m].colour +
                           "\",\"marker\":\"" + marks[m].marker + "\"}"
                     : "," +
                           (text.front() == ' ' || text.back() == ' ' ? "\"" + text + "\"" : text) +
                           "," + marks[m].colour + "," + marks[m].marker + "\r\n";
        }
    }
    for (int k = 0; k < 5; ++k)
        c.colour[k] =
            json ? std::string("\",\"colour\":\"") + kColourNames[k] + "\",\"marker\":null}"
                 : std::string(",") + kColourNames[k] + ",\r\n";
    c.text = std::string(",\"text\":\"");
    return c;
}

// n tenths as "%u.%u", at most 7 characters for the 6 digits a field
// holds: the bytes of a word, the first in the lowest, made in registers so
// that they are stored once.
inline std::uint64_t Tenths(unsigned n, std::size_t& size) {
    std::uint64_t v = std::uint64_t('0' + n % 10);
    v = (v << 8) | '.';
    size = 2;
    unsigned m = n / 10;
    do {
        v = (v << 8) | std::uint64_t('0' + m % 10);
        m /= 10;
        ++size;
    } while (m);
    return v;
}

// The cells of one table.
char* Table(char* p, const unsigned char* rec, std::string_view prefix, const Cells& cells, int t,
            std::size_t first, int width, bool json) {
    const std::vector<Piece<32>>& who = cells.who[t];
    for (std::size_t k = 0; k < who.size(); ++k) {
        if (json) {
            if (k) *p++ = ',';
        } else {
            std::memcpy(p, prefix.data(), prefix.size());
            p += prefix.size();
        }
        p = Put(p, who[k]);
        const unsigned char* field = rec + first + k * std::size_t(width);
        const int m = *field == '*' ? 1 : *field == '-' ? 2 : *field == '/' ? 3 : 0;
        if (m) {
            p = Put(p, cells.mark[t][m]);
            continue;
        }
        const unsigned n = Num(field, 0, width);
        std::size_t size = 0;
        const std::uint64_t value = Tenths(n, size);
        std::memcpy(p, &value, 8);
        p += size;
        if (json) {
            p = Put(p, cells.text);
        } else {
            *p++ = ',';
        }
        if (t != 0 && n >= 10000) {
            // The whole number, rounded, kept to five digits.
            char whole[16];
            char* e = Uint(whole, (n + 5) / 10);
            const std::size_t digits = std::size_t(std::min<long>(e - whole, 5));
            const bool quoted = !json && digits < 5;
            if (quoted) *p++ = '"';
            for (std::size_t b = digits; b < 5; ++b) *p++ = ' ';
            p = Put(p, std::string_view(whole, digits));
            if (quoted) *p++ = '"';
        } else if (size < 5) {
            // Right-aligned in five, in quotes in CSV for the blanks.
            if (!json) *p++ = '"';
            const std::uint64_t text =
                (value << (8 * (5 - size))) | (0x2020202020202020ull >> (8 * (3 + size)));
            std::memcpy(p, &text, 8);
            p += 5;
            if (!json) *p++ = '"';
        } else {
            std::memcpy(p, &value, 8);
            p += size;
        }
        p = Put(p, cells.colour[ColourOf(n)]);
    }
    return p;
}

// The race's own columns, each followed by a comma, or its keys up to the
// first table's.
std::string Head(const unsigned char* r, long long index, const std::string& file, long long at,
                 const Words& w, bool json) {
    char buf[2048];
    char* p = buf;
    const auto key = [&](const char* k) {
        if (json) {
            const char lead = p == buf ? '{' : ',';
            *p++ = lead;
            *p++ = '"';
            p = Put(p, k);
            *p++ = '"';
            *p++ = ':';
        }
    };
    const auto end = [&] {
        if (!json) *p++ = ',';
    };
    const auto quote = [&] {
        if (json) *p++ = '"';
    };
    key("index");
    p = Uint(p, unsigned(index));
    end();
    const unsigned course = Num(r, f::kCourse, 2);
    const std::string& name = course < unsigned(odds::kCourseCount) ? w.course[course] : "";
    if (json) {
        key("course");
        p = Put(p, "{\"code\":");
        p = Uint(p, course);
        p = Put(p, ",\"name\":");
        p = Put(p, name.empty() ? "null" : Quoted(name, true));
        *p++ = '}';
    } else {
        p = Uint(p, course);
        *p++ = ',';
        p = Put(p, name);
        *p++ = ',';
    }
    const unsigned meeting = Num(r, f::kMeeting, 2), day = Num(r, f::kDay, 2),
                   race = Num(r, f::kRaceNo, 2), year = Num(r, f::kYear, 4),
                   month = Num(r, f::kMonth, 2), dom = Num(r, f::kDayOfMonth, 2);
    key("meeting");
    p = Uint(p, meeting);
    end();
    key("day");
    p = Uint(p, day);
    end();
    key("race");
    p = Uint(p, race);
    end();
    key("date");
    p = Date(p, year, month, dom, json);
    end();
    key("date_raw");
    quote();
    p = Raw(p, r, f::kYear, 8);
    quote();
    end();
    key("label");
    quote();
    p = Put(p, name);
    *p++ = ' ';
    p = Uint(p, meeting);
    p = Put(p, w.kai);
    p = Uint(p, day);
    p = Put(p, w.nichi);
    p = Padded(p, race, 2);
    p = Put(p, w.race);
    p = Padded(p, year, 4);
    *p++ = '/';
    p = Padded(p, month, 2);
    *p++ = '/';
    p = Padded(p, dom, 2);
    *p++ = ')';
    quote();
    end();
    const bool forecast = r[f::kOddsKind] == '0';
    key("odds_kind");
    p = Put(p, json       ? (forecast ? "\"forecast\"" : "\"advance\"")
               : forecast ? "forecast"
                          : "advance");
    end();
    key("odds_kind_text");
    quote();
    p = Put(p, forecast ? w.forecast : w.advance);
    quote();
    end();
    key("announced");
    const unsigned t = Num(r, f::kAnnounced, 4);
    if (!forecast && t / 100 <= 23 && t % 100 <= 59) {
        quote();
        p = Two(p, t / 100);
        *p++ = ':';
        p = Two(p, t % 100);
        quote();
    } else if (json) {
        p = Put(p, "null");
    }
    end();
    key("announced_raw");
    quote();
    p = Raw(p, r, f::kAnnounced, 4);
    quote();
    end();
    key("entered");
    p = Uint(p, Num(r, f::kEntries, 2));
    end();
    key("scratched");
    p = Uint(p, Num(r, f::kScratched, 2));
    end();
    const unsigned d = Num(r, f::kCreated, 8);
    key("created");
    p = Date(p, d / 10000, d / 100 % 100, d % 100, json);
    end();
    key("created_raw");
    quote();
    p = Raw(p, r, f::kCreated, 8);
    quote();
    end();
    key("file");
    p = Put(p, file);
    end();
    key("member");
    if (json) p = Put(p, "null");
    end();
    key("record");
    p = Uint(p, unsigned(at));
    end();
    return std::string(buf, p);
}

void Record(const unsigned char* r, long long index, const std::string& file, long long at,
            const Words& w, const Cells& cells, bool json) {
    const std::string head = Head(r, index, file, at, w, json);
    char* p = out;
    if (json) {
        p = Put(p, head);
        p = Put(p, ",\"win\":[");
        p = Table(p, r, {}, cells, 0, f::kWin, 5, true);
        p = Put(p, "],\"bracket_quinella\":[");
        p = Table(p, r, {}, cells, 1, f::kBracket, 5, true);
        p = Put(p, "],\"quinella\":[");
        p = Table(p, r, {}, cells, 2, f::kQuinella, 6, true);
        p = Put(p, "]}\n");
    } else {
        p = Table(p, r, head, cells, 0, f::kWin, 5, false);
        p = Table(p, r, head, cells, 1, f::kBracket, 5, false);
        p = Table(p, r, head, cells, 2, f::kQuinella, 6, false);
    }
    out = p;
    if (std::size_t(out - outBegin) >= kFlush) Flush();
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    const bool json = argc > 1 && std::strcmp(argv[1], "--jsonl") == 0;
    if (json) ++first;
    // A race's rows are some 50 KB at most.
    std::vector<char> room(kFlush + (1 << 20));
    outBegin = out = room.data();
    Words w;
    for (int c = 0; c < odds::kCourseCount; ++c) w.course[c] = Utf8(odds::CourseTable[c]);
    // This file is UTF-8; the course table is CP932.
    w.kai = "回";
    w.nichi = "日 ";
    w.race = "ﾚｰｽ (";
    w.forecast = "予想ｵｯｽﾞ";
    w.advance = "前売りｵｯｽﾞ";
    const Cells cells = MakeCells(json);
    if (!json)
        out = Put(out,
                  "index,course,course_name,meeting,day,race,date,date_raw,label,odds_kind,"
                  "odds_kind_text,announced,announced_raw,entered,scratched,created,created_raw,"
                  "file,member,record,table,first,second,value,text,colour,marker\r\n");
    static unsigned char buf[64 * odds::kRecordSize];
    long long index = 0;
    for (int a = first; a < argc; ++a) {
        const int fd = ::open(argv[a], O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        const std::string file = Quoted(argv[a], json);
        std::size_t have = 0;
        long long at = 0;
        bool stop = false;
        while (!stop) {
            const ssize_t n = ::read(fd, buf + have, sizeof buf - have);
            if (n <= 0) break;
            have += std::size_t(n);
            std::size_t pos = 0;
            for (; have - pos >= odds::kRecordSize; pos += odds::kRecordSize) {
                const unsigned char* rec = buf + pos;
                if (rec[f::kTerminator] != '\r' || rec[f::kTerminator + 1] != '\n') {
                    stop = true;
                    break;
                }
                Record(rec, index++, file, ++at, w, cells, json);
            }
            std::memmove(buf, buf + pos, have - pos);
            have -= pos;
        }
        ::close(fd);
    }
    Flush();
    return 0;
}
