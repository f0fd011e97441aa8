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
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "bench/csv_floor_head.h"
#include "bench/csv_floor_put.h"
#include "odds/record.h"

namespace {

using namespace csvfloor;
// The Piece's own Put below joins the writers' rather than hiding them.
using csvfloor::Put;

namespace f = odds::field;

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

// By table, then place, the who: CSV "win,1,,", JSON {"first":1,"second":null,"value":;
// what follows it by table and marker; what follows a number's text by
// colour; JSON's key between the value and the text.
struct Cells {
    std::vector<Piece<48>> who[3];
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
                std::snprintf(buf, sizeof buf, "{\"first\":%d,\"second\":null,\"value\":", a);
            else if (json)
                std::snprintf(buf, sizeof buf, "{\"first\":%d,\"second\":%d,\"value\":", a, b);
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
                           "," + marks[m].colour + "," + marks[m].marker;
        }
    }
    for (int k = 0; k < 5; ++k)
        c.colour[k] =
            json ? std::string("\",\"colour\":\"") + kColourNames[k] + "\",\"marker\":null}"
                 : std::string(",") + kColourNames[k] + ",";
    c.text = std::string(",\"text\":\"");
    return c;
}

// What a table's book says: the sum of 1/odds over its priced fields in
// their order, the priced odds and the fields at the cap.
struct Book {
    double sum = 0;
    int priced = 0, capped = 0;
    unsigned odds[153];
};

Book BookOf(const unsigned char* rec, std::size_t first, std::size_t fields, int width) {
    Book b;
    for (std::size_t k = 0; k < fields; ++k) {
        const unsigned char* field = rec + first + k * std::size_t(width);
        if (*field == '*') ++b.capped;
        if (*field == '*' || *field == '-' || *field == '/') continue;
        const unsigned n = Num(field, 0, width);
        if (n == 0) continue;
        b.sum += 1.0 / (n / 10.0);
        b.odds[b.priced++] = n;
    }
    return b;
}

// The cells of one table; in CSV each row ends in the table's book (",12.34")
// and the cell's fair odds.
char* Table(char* p, const unsigned char* rec, std::string_view prefix, const Cells& cells, int t,
            std::size_t first, int width, bool json, std::string_view book = {},
            double bookShare = 0) {
    const std::vector<Piece<48>>& who = cells.who[t];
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
            if (!json) {
                p = Put(p, book);
                *p++ = ',';
                *p++ = '\r';
                *p++ = '\n';
            }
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
        if (!json) {
            p = Put(p, book);
            *p++ = ',';
            if (n > 0) p = Fixed2(p, n / 10.0 * bookShare);
            *p++ = '\r';
            *p++ = '\n';
        }
    }
    return p;
}

// A table's "market" object: its book against what the payout rate gives,
// the three favourites' share and the largest step between two favourites.
char* Market(char* p, Book& b, const char* expected, double expectedPct) {
    const double pct = b.sum * 100.0;
    p = Put(p, "{\"book_pct\":");
    p = Fixed2(p, pct);
    p = Put(p, ",\"expected_book_pct\":");
    p = Put(p, expected);
    const bool suspect = b.priced == 0 || std::fabs(pct - expectedPct) > expectedPct * 10.0 / 100.0;
    p = Put(p,
            suspect ? ",\"book_suspect\":true,\"priced\":" : ",\"book_suspect\":false,\"priced\":");
    p = Uint(p, unsigned(b.priced));
    p = Put(p, ",\"capped\":");
    p = Uint(p, unsigned(b.capped));
    std::sort(b.odds, b.odds + b.priced);
    double top = 0;
    for (int k = 0; k < 3 && k < b.priced; ++k) top += (1.0 / (b.odds[k] / 10.0)) / b.sum;
    p = Put(p, ",\"top_n\":3,\"top_share_pct\":");
    p = Fixed2(p, top * 100);
    double cliff = 0;
    int after = 0;
    for (int k = 1; k < b.priced; ++k) {
        const double ratio = (b.odds[k] / 10.0) / (b.odds[k - 1] / 10.0);
        if (ratio > cliff) {
            cliff = ratio;
            after = k;
        }
    }
    if (after) {
        p = Put(p, ",\"cliff_after_rank\":");
        p = Uint(p, unsigned(after));
        p = Put(p, ",\"cliff_ratio\":");
        p = Fixed2(p, cliff);
        *p++ = '}';
    } else {
        p = Put(p, ",\"cliff_after_rank\":null,\"cliff_ratio\":null}");
    }
    return p;
}

void Record(const unsigned char* r, long long index, const std::string& file, long long at,
            const Words& w, const Cells& cells, bool json) {
    const std::string head = Head(r, index, file, at, w, json);
    Book books[3] = {BookOf(r, f::kWin, odds::kHorses, 5),
                     BookOf(r, f::kBracket, odds::kBracketPairs, 5),
                     BookOf(r, f::kQuinella, odds::kQuinellaPairs, 6)};
    char* p = out;
    if (json) {
        p = Put(p, head);
        p = Put(p, ",\"win\":[");
        p = Table(p, r, {}, cells, 0, f::kWin, 5, true);
        p = Put(p, "],\"bracket_quinella\":[");
        p = Table(p, r, {}, cells, 1, f::kBracket, 5, true);
        p = Put(p, "],\"quinella\":[");
        p = Table(p, r, {}, cells, 2, f::kQuinella, 6, true);
        p = Put(p, "],\"market\":{\"win\":");
        p = Market(p, books[0], "125.00", 100.0 / 0.80);
        p = Put(p, ",\"bracket_quinella\":");
        p = Market(p, books[1], "129.03", 100.0 / 0.775);
        p = Put(p, ",\"quinella\":");
        p = Market(p, books[2], "129.03", 100.0 / 0.775);
        p = Put(p, "}}\n");
    } else {
        char text[3][48];
        std::string_view book[3];
        for (int t = 0; t < 3; ++t) {
            text[t][0] = ',';
            book[t] = std::string_view(
                text[t], std::size_t(Fixed2(text[t] + 1, books[t].sum * 100.0) - text[t]));
        }
        // The fair odds are the odds times the book's share, as the tool
        // works them out.
        p = Table(p, r, head, cells, 0, f::kWin, 5, false, book[0], books[0].sum * 100.0 / 100.0);
        p = Table(p, r, head, cells, 1, f::kBracket, 5, false, book[1],
                  books[1].sum * 100.0 / 100.0);
        p = Table(p, r, head, cells, 2, f::kQuinella, 6, false, book[2],
                  books[2].sum * 100.0 / 100.0);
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
    const Words w = MakeWords();
    const Cells cells = MakeCells(json);
    if (!json)
        out = Put(out,
                  "index,course,course_name,meeting,day,race,date,date_raw,label,odds_kind,"
                  "odds_kind_text,announced,announced_raw,entered,scratched,created,created_raw,"
                  "file,member,record,table,first,second,value,text,colour,marker,book_pct,fair_"
                  "odds\r\n");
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
