// Output that streams: a buffer of standard output written out in pieces at
// record boundaries, so that memory stays flat however much is written, and
// the pieces of JSON and CSV the writers put into it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/csv.h"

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
    bool unmappable() const { return unmappable_; }

private:
    static constexpr std::size_t kPiece = 1 << 20;
    void Flush();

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

private:
    struct Level {
        bool inlineLevel;
        int count;
    };
    void Open(char c, bool inlineLevel);
    void Close(char c);
    void BeforeValue();
    void Separate();
    void Newline(std::size_t depth);

    std::string* out_;
    bool pretty_;
    int depth_;
    std::vector<Level> stack_;
    bool afterKey_ = false;
};

// A JSON string of UTF-8 text: quotes, backslashes and control characters
// escaped.
void AppendJsonString(std::string& out, std::string_view utf8);

void AppendInt(std::string& out, long long n);
void AppendTenths(std::string& out, long long n);
void AppendFixed(std::string& out, double value, int decimals);

}  // namespace qodds
