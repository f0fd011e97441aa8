// Output that streams: a buffer of standard output written out in pieces at
// record boundaries, so that memory stays flat however much is written, and
// the pieces of JSON and CSV the writers put into it.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/model/digits.h"
#include "cli/print/csv.h"

namespace qodds {

class Out {
public:
    enum class Encoding { Utf8, Cp932 };
    // write takes each piece and returns false when it could not be written
    // (having said why).
    using Write = bool (*)(std::string_view bytes);
    explicit Out(Write write, Encoding encoding = Encoding::Utf8)
        : write_(write), encoding_(encoding) {
        buf_.reserve(kPiece + kPiece / 4);
    }

    // What the writers append to; whole rows and races only between two
    // calls of Boundary.
    std::string& buf() { return buf_; }
    // Writes the buffer out once it has grown past a piece.
    void Boundary() {
        if (buf_.size() >= kPiece) Flush();
    }
    // Writes everything out; false when some write failed or the text had no
    // CP932 form, which unmappable() tells. Nothing more is written after a
    // failure.
    bool Finish();
    // Writes out what the buffer holds and then rows built elsewhere, whole
    // ones only.
    void Put(std::string_view rows);
    bool unmappable() const { return unmappable_; }
    // What the buffer grows to before Boundary writes it out.
    static constexpr std::size_t kPiece = 64 << 10;

private:
    void Flush();
    void Emit(std::string_view bytes);

    Write write_;
    Encoding encoding_;
    std::string buf_;
    std::string converted_;
    bool failed_ = false;
    bool unmappable_ = false;
};

// JSON with the keys in the order written. Pretty documents indent their
// objects and arrays by four blanks, except those opened inline, which stand
// on one line (a cell, a list of numbers); compact ones hold no blank at all.
class JsonWriter {
public:
    JsonWriter(std::string& out, bool pretty, int depth = 0)
        : out_(&out), pretty_(pretty), depth_(depth) {}

    JsonWriter& Key(std::string_view key);
    void BeginObject(bool inlineLevel = false) { Open('{', inlineLevel); }
    void EndObject() { Close('}'); }
    void BeginArray(bool inlineLevel = false) { Open('[', inlineLevel); }
    void EndArray() { Close(']'); }

    void String(std::string_view utf8);
    void StringOrNull(const std::string* utf8);
    void Int(long long n);
    // n tenths with one decimal: 12.3, 1000.0.
    void Tenths(long long n);
    // A number rounded to a count of decimals.
    void Fixed(double value, int decimals);
    void Null();
    void Bool(bool b);
    // Makes ready for one value and returns the text to append it to, whole
    // and as JSON: a row of numbers written in place.
    std::string& RawValue() {
        BeforeValue();
        return *out_;
    }
    bool pretty() const { return pretty_; }
    // Makes ready for count members of the object opened last, written
    // whole as compact JSON ("key":value,... with no comma first) into the
    // text returned: for a compact document only.
    std::string& RawMembers(int count);
    // n values of the array or object opened last, written in place: each
    // after what leads to it, by item(p, k), which writes at most room bytes
    // at p and returns their end. For many values of one shape (a table's
    // cells), whose fixed parts the item puts in whole.
    template <class Item>
    void Items(std::size_t n, std::size_t room, Item item);

private:
    struct Level {
        bool inlineLevel;
        int count;
    };
    void Open(char c, bool inlineLevel);
    void Close(char c);
    void Number(long long n, char* (*write)(char*, long long));
    void BeforeValue();
    void Separate();
    void Newline(std::size_t depth);
    // What goes before the next key or value when separate is set (none
    // after a key), written at p, which has kLeadRoom bytes: the bytes
    // written, or kLeadRoom + 1 when it was deeper than that and is in the
    // output already.
    static constexpr std::size_t kLeadRoom = 258;
    std::size_t Lead(char* p, bool separate);

    std::string* out_;
    bool pretty_;
    int depth_;
    std::vector<Level> stack_;
    bool afterKey_ = false;
};

// Writes at the end of a string through a pointer, for rows built in place:
// Room makes room, a stretch at a time, and Close leaves the string holding
// what was written and no more. The string must not be touched otherwise
// between a Room and the next Close; writing may go on after a Close.
class InPlace {
public:
    explicit InPlace(std::string& s) : s_(&s) {}
    ~InPlace() { Close(); }
    InPlace(const InPlace&) = delete;
    InPlace& operator=(const InPlace&) = delete;

    // Where to write at least n bytes; Advance takes the end of what was.
    char* Room(std::size_t n) {
        if (std::size_t(end_ - at_) < n) Grow(n);
        return at_;
    }
    void Advance(char* to) { at_ = to; }
    // The string's size with what was written.
    std::size_t size() const { return at_ ? std::size_t(at_ - s_->data()) : s_->size(); }
    void Close() {
        if (at_) s_->resize(size());
        at_ = end_ = nullptr;
    }

private:
    void Grow(std::size_t n);
    std::string* s_;
    char* at_ = nullptr;
    char* end_ = nullptr;
    std::size_t stretch_ = 512;
};

template <class Item>
void JsonWriter::Items(std::size_t n, std::size_t room, Item item) {
    if (n == 0) return;
    // What leads to the first and to each after it, worked out once.
    char first[kLeadRoom], next[kLeadRoom];
    const std::size_t firstSize = Lead(first, !std::exchange(afterKey_, false));
    if (firstSize > kLeadRoom) {
        // Deeper than a lead holds: each value on its own.
        InPlace w(*out_);
        w.Advance(item(w.Room(room), 0));
        for (std::size_t k = 1; k < n; ++k) {
            w.Close();
            Separate();
            w.Advance(item(w.Room(room), k));
        }
        return;
    }
    const std::size_t nextSize = Lead(next, true);
    constexpr std::size_t kLeadCopy = 32;
    stack_.back().count += int(n) - 2;
    InPlace w(*out_);
    char* p = w.Room(firstSize + room);
    std::memcpy(p, first, firstSize);
    w.Advance(item(p + firstSize, 0));
    for (std::size_t k = 1; k < n; ++k) {
        p = w.Room(std::max(kLeadCopy, nextSize) + room);
        // The lead in a copy of a known size, mostly: a comma, or a line and
        // its blanks.
        if (nextSize <= kLeadCopy)
            std::memcpy(p, next, kLeadCopy);
        else
            std::memcpy(p, next, nextSize);
        w.Advance(item(p + nextSize, k));
    }
}

// A JSON string of UTF-8 text: quotes, backslashes and control characters
// escaped.
void AppendJsonString(std::string& out, std::string_view utf8);

void AppendInt(std::string& out, long long n);
void AppendTenths(std::string& out, long long n);
void AppendFixed(std::string& out, double value, int decimals);

// Rows built in place in a stretch of their own and written out through out
// a stretch at a time, past its buffer: for many megabytes of rows, which
// then need no second copy. A row is written whole between Room and Advance;
// Close writes out what was written.
class Rows {
public:
    explicit Rows(Out& out);
    ~Rows() { Close(); }
    Rows(const Rows&) = delete;
    Rows& operator=(const Rows&) = delete;

    char* Room(std::size_t n) {
        if (std::size_t(end_ - at_) < n) Spill(n);
        return at_;
    }
    void Advance(char* to) { at_ = to; }
    void Close();

private:
    void Spill(std::size_t n);
    Out& out_;
    std::size_t size_;
    std::unique_ptr<char[]> buf_;
    char* begin_;
    char* at_;
    char* end_;
};

// The decimal digits of n.
inline int DigitCount(unsigned long long n) {
    int count = 1;
    for (; n >= 10000; n /= 10000) count += 4;
    return n >= 1000 ? count + 3 : n >= 100 ? count + 2 : n >= 10 ? count + 1 : count;
}

// The same texts written at p, for rows built in place; each returns the end
// of what it wrote. WriteInt writes at most 20 bytes, WriteTenths 21.
inline char* WriteUnsigned(char* p, unsigned long long n) {
    char* const end = p + DigitCount(n);
    DigitsBefore(end, n);
    return end;
}
inline char* WriteInt(char* p, long long n) {
    if (n < 0) *p++ = '-';
    return WriteUnsigned(p, n < 0 ? 0ull - (unsigned long long)n : (unsigned long long)n);
}
inline char* WriteTenths(char* p, long long n) {
    if (n < 0) *p++ = '-';
    const unsigned long long m = n < 0 ? 0ull - (unsigned long long)n : (unsigned long long)n;
    p = WriteUnsigned(p, m / 10);
    *p++ = '.';
    *p++ = char('0' + m % 10);
    return p;
}
// The tenths that AppendFixed(value, 1) shows (value * 10 rounded to the
// nearest, ties to even), for a value below 1e14 either side of 0; nothing
// for any other, a NaN included.
inline std::optional<long long> Fixed1Tenths(double value) {
    if (!(value < 1e14 && value > -1e14)) return std::nullopt;
    // std::to_chars rounds the exact value. The product is taken as 8v + 2v,
    // both exact, so that what its rounding left out is known: that decides
    // a product that fell on a half.
    const double eight = value * 8.0, two = value * 2.0;
    const double product = eight + two;
    const double lost = two - (product - eight);
    // Below 2^52, adding and taking away 2^52 rounds to a whole number, ties
    // to even.
    constexpr double kUnit = 4503599627370496.0;
    double rounded = product >= 0 ? (product + kUnit) - kUnit : (product - kUnit) + kUnit;
    const double off = product - rounded;
    if (off == 0.5 || off == -0.5) {
        if (lost > 0)
            rounded = product + 0.5;
        else if (lost < 0)
            rounded = product - 0.5;
    }
    return static_cast<long long>(rounded);
}
// The hundredths that AppendFixed(value, 2) shows, for 0 <= value < 1e11
// whose rounding the product value * 100 decides for certain (all but a
// hair's breadth about a half); nothing for any other, which std::to_chars
// then writes.
inline std::optional<long long> Fixed2Hundredths(double value) {
    if (!(value >= 0 && value < 1e11)) return std::nullopt;
    const double product = value * 100.0;
    constexpr double kUnit = 4503599627370496.0;  // 2^52: whole numbers below it
    const double rounded = (product + kUnit) - kUnit;
    const double off = product - rounded;
    // The product is within half a unit of its last place of value * 100
    // exactly; further than that from a half, both round alike.
    const double margin = product * 0x1p-51 + 0x1p-60;
    if (!(off < 0.5 - margin && off > -0.5 + margin)) return std::nullopt;
    return static_cast<long long>(rounded);
}
// AppendFixed(value, 2) at p, at most 24 bytes for a value of
// Fixed2Hundredths; null, nothing written, for any other value.
inline char* WriteFixed2(char* p, double value) {
    const std::optional<long long> h = Fixed2Hundredths(value);
    if (!h) return nullptr;
    const unsigned long long m = (unsigned long long)*h;
    p = WriteUnsigned(p, m / 100);
    *p++ = '.';
    *p++ = char('0' + m / 10 % 10);
    *p++ = char('0' + m % 10);
    return p;
}
// AppendFixed(value, 1) as WriteTenths of Fixed1Tenths, at most 18 bytes;
// null, nothing written, for a value that has none.
char* WriteFixed1(char* p, double value);
inline constexpr std::size_t kFixed1Room = 18;

}  // namespace qodds
