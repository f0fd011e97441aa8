/*
 * Gathers output in a buffer, sends it on in pieces, and formats JSON and CSV values. Flush
 * converts a piece to CP932 where asked, hands it to the write function and empties the buffer;
 * after a failure it writes nothing more. JsonWriter keeps a stack of open levels and a flag for a
 * key just written, from which commas, blanks and line breaks follow. The caller must pair each
 * Begin with its End.
 */
#include "cli/stream_out.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "winplat/base/codec.h"

namespace qodds {

void Out::Flush() {
    if (buf_.empty()) return;
    std::string_view bytes = buf_;
    if (encoding_ == Encoding::Cp932) {
        // Pieces end at whole rows, so each converts on its own.
        converted_.clear();
        if (!winplat::Utf8ToCp932(buf_, converted_)) {
            unmappable_ = true;
            failed_ = true;
        }
        bytes = converted_;
    }
    if (!failed_ && !write_(bytes)) failed_ = true;
    // Emptied after a failure too, so the buffer does not keep growing while the writers go on.
    buf_.clear();
}

bool Out::Finish() {
    Flush();
    return !failed_;
}

void AppendJsonString(std::string& out, std::string_view s) {
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    // plain marks the first byte not yet copied, so a run without escapes is appended in one go.
    // Bytes from 0x80 up pass unchanged, which keeps UTF-8 sequences whole.
    std::size_t plain = 0;
    for (std::size_t k = 0; k < s.size(); ++k) {
        const unsigned char c = static_cast<unsigned char>(s[k]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(s.data() + plain, k - plain);
        plain = k + 1;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 15];
        }
    }
    out.append(s.data() + plain, s.size() - plain);
    out += '"';
}

void AppendInt(std::string& out, long long n) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, n);
    out.append(buf, r.ptr);
}

void AppendTenths(std::string& out, long long n) {
    // The sign is written apart because -5 has a whole part of 0, which would lose it; the result
    // is -0.5.
    if (n < 0) out += '-';
    const long long m = std::llabs(n);
    AppendInt(out, m / 10);
    out += '.';
    out += char('0' + m % 10);
}

void AppendFixed(std::string& out, double value, int decimals) {
    char buf[64];
    // With one decimal, -0.04 comes out of this as -0.0 and is appended as 0.0.
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    std::string_view text(buf, std::size_t(r.ptr - buf));
    // No "-0.0": a change too small to show is no change.
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string_view::npos)
        text.remove_prefix(1);
    out += text;
}

JsonWriter& JsonWriter::Key(std::string_view key) {
    Separate();
    AppendJsonString(*out_, key);
    *out_ += pretty_ ? ": " : ":";
    afterKey_ = true;
    return *this;
}

void JsonWriter::Separate() {
    if (stack_.empty()) return;
    Level& level = stack_.back();
    // count is raised after the test, so the first entry gets no comma. On an inline level the
    // second then gets a blank, as in [3, 7].
    if (level.count++ > 0) *out_ += ',';
    if (!pretty_) return;
    if (level.inlineLevel) {
        if (level.count > 1) *out_ += ' ';
    } else {
        Newline(stack_.size());
    }
}

void JsonWriter::BeforeValue() {
    if (afterKey_) {
        // The key has already placed the comma and the indent, so its value adds none.
        afterKey_ = false;
        return;
    }
    Separate();
}

void JsonWriter::Newline(std::size_t depth) {
    *out_ += '\n';
    // depth_ indents the whole text further: depth 1 with depth_ 1 gives 8 blanks.
    out_->append(4 * (depth + std::size_t(depth_)), ' ');
}

void JsonWriter::Open(char c, bool inlineLevel) {
    BeforeValue();
    *out_ += c;
    // Whatever is opened inside an inline level is inline too.
    const bool parentInline = !stack_.empty() && stack_.back().inlineLevel;
    stack_.push_back(Level{inlineLevel || parentInline, 0});
}

void JsonWriter::Close(char c) {
    const Level level = stack_.back();
    stack_.pop_back();
    // An empty object or array closes on the same line, as {}. The level is popped first, so the
    // bracket stands one step left of the entries.
    if (pretty_ && !level.inlineLevel && level.count > 0) Newline(stack_.size());
    *out_ += c;
}

void JsonWriter::String(std::string_view utf8) {
    BeforeValue();
    AppendJsonString(*out_, utf8);
}

void JsonWriter::StringOrNull(const std::string* utf8) {
    if (utf8)
        String(*utf8);
    else
        Null();
}

void JsonWriter::Int(long long n) {
    BeforeValue();
    AppendInt(*out_, n);
}

void JsonWriter::Tenths(long long n) {
    BeforeValue();
    AppendTenths(*out_, n);
}

void JsonWriter::Fixed(double value, int decimals) {
    BeforeValue();
    AppendFixed(*out_, value, decimals);
}

void JsonWriter::Null() {
    BeforeValue();
    *out_ += "null";
}

void JsonWriter::Bool(bool b) {
    BeforeValue();
    *out_ += b ? "true" : "false";
}

}  // namespace qodds
