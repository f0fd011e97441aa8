/*
 * Sends output out in pieces and builds the JSON and number texts that go into it. Out gathers
 * rows in buf_ and Emit converts and writes them; Rows fills a stretch of its own and passes it
 * through Out::Put. JsonWriter appends to a string and keeps a stack of open levels, from which
 * Lead works out the comma, line break and blanks before a key or value; afterKey_ tells a value
 * that its key has already done so. Failures stay in failed_ until Finish reports them.
 */
#include "cli/print/stream_out.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "winplat/base/codec.h"

namespace qodds {

void Out::Flush() {
    if (buf_.empty()) return;
    Emit(buf_);
    buf_.clear();
}

void Out::Put(std::string_view rows) {
    // What buf_ holds was appended earlier, so it has to go out first to keep the order.
    Flush();
    if (!rows.empty()) Emit(rows);
}

void Out::Emit(std::string_view bytes) {
    if (encoding_ == Encoding::Cp932) {
        // Pieces end at whole rows, so each converts on its own.
        converted_.clear();
        if (!winplat::Utf8ToCp932(bytes, converted_)) {
            // unmappable_ tells the reason, while failed_ keeps this piece and all later ones from
            // being written.
            unmappable_ = true;
            failed_ = true;
        }
        bytes = converted_;
    }
    if (!failed_ && !write_(bytes)) failed_ = true;
}

// The buffer's size is read from size_, which the class declares before buf_ and so sets first.
Rows::Rows(Out& out) : out_(out), size_(256 << 10), buf_(new char[size_]) {
    begin_ = at_ = buf_.get();
    end_ = begin_ + size_;
}

void Rows::Spill(std::size_t n) {
    Close();
    // Close has emptied the stretch, so a larger one needs no copy. A row of 300 KiB in the first
    // stretch of 256 KiB makes it 512 KiB.
    if (n > size_) {
        size_ = std::max(n, 2 * size_);
        buf_.reset(new char[size_]);
        begin_ = at_ = buf_.get();
        end_ = begin_ + size_;
    }
}

void Rows::Close() {
    out_.Put(std::string_view(begin_, std::size_t(at_ - begin_)));
    at_ = begin_;
}

bool Out::Finish() {
    Flush();
    return !failed_;
}

void InPlace::Grow(std::size_t n) {
    // The string fills what it grows by, so a stretch at a time, doubling
    // from a small one: a short row of a few hundred bytes fills about what
    // it writes, and a table of many kilobytes grows a few times only.
    constexpr std::size_t kMostStretch = 16 << 10;
    // size() counts what was written and not the unused room behind it, so the new stretch starts
    // right after the last row.
    const std::size_t at = size();
    s_->resize(at + std::max(n, stretch_));
    stretch_ = std::min(2 * stretch_, kMostStretch);
    // The resize may move the string, so both pointers are taken anew; one kept from an earlier
    // Room no longer holds.
    at_ = s_->data() + at;
    end_ = s_->data() + s_->size();
}

void AppendJsonString(std::string& out, std::string_view s) {
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    // Start of the run not yet copied: plain bytes are appended in one go when an escape or the
    // end is reached.
    std::size_t plain = 0;
    for (std::size_t k = 0; k < s.size(); ++k) {
        // Unsigned, so that UTF-8 bytes from 0x80 up pass as they are instead of comparing as
        // negative.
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

char* WriteFixed1(char* p, double value) {
    const std::optional<long long> tenths = Fixed1Tenths(value);
    if (!tenths) return nullptr;
    // No "-0.0": a change too small to show is no change; WriteTenths of 0
    // writes none.
    return WriteTenths(p, *tenths);
}

void AppendInt(std::string& out, long long n) {
    char buf[24];
    out.append(buf, std::size_t(WriteInt(buf, n) - buf));
}

void AppendTenths(std::string& out, long long n) {
    char buf[24];
    out.append(buf, std::size_t(WriteTenths(buf, n) - buf));
}

void AppendFixed(std::string& out, double value, int decimals) {
    char buf[64];
    // The quick writers return null for values they don't cover, such as a negative one at two
    // decimals, and std::to_chars then does the work.
    if (decimals == 1 || decimals == 2)
        if (char* end = decimals == 1 ? WriteFixed1(buf, value) : WriteFixed2(buf, value)) {
            out.append(buf, std::size_t(end - buf));
            return;
        }
    std::string wide;
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    std::string_view text(buf, std::size_t(r.ptr - buf));
    if (r.ec != std::errc()) {
        // The largest doubles take some 310 digits before the point.
        wide.resize(320 + std::size_t(std::max(decimals, 0)));
        r = std::to_chars(wide.data(), wide.data() + wide.size(), value, std::chars_format::fixed,
                          decimals);
        text = std::string_view(wide.data(), std::size_t(r.ptr - wide.data()));
    }
    // No "-0.0": a change too small to show is no change.
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string_view::npos)
        text.remove_prefix(1);
    // At two decimals -0.004 has become "0.00" by now, while "-0.01" keeps its sign.
    out += text;
}

namespace {

// A text that JSON takes as it stands between quotes.
bool Plain(std::string_view s) {
    for (char c : s) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == '"' || u == '\\') return false;
    }
    return true;
}

// Keys and values no longer than this are put in one piece with what goes
// before them.
constexpr std::size_t kShort = 200;

}  // namespace

JsonWriter& JsonWriter::Key(std::string_view key) {
    char buf[kLeadRoom + kShort + 4];
    // A result of kLeadRoom + 1 is no length but a sign that the lead is in the output already;
    // then nothing in buf may be appended.
    char* p = buf + Lead(buf, true);
    if (p != buf + kLeadRoom + 1 && key.size() <= kShort && Plain(key)) {
        *p++ = '"';
        std::memcpy(p, key.data(), key.size());
        p += key.size();
        *p++ = '"';
        *p++ = ':';
        if (pretty_) *p++ = ' ';
        out_->append(buf, std::size_t(p - buf));
    } else {
        if (p != buf + kLeadRoom + 1) out_->append(buf, std::size_t(p - buf));
        AppendJsonString(*out_, key);
        *out_ += pretty_ ? ": " : ":";
    }
    // Makes the next value skip its lead, which would otherwise put a comma or line break between
    // key and value.
    afterKey_ = true;
    return *this;
}

std::size_t JsonWriter::Lead(char* p, bool separate) {
    if (!separate) return 0;
    if (stack_.empty()) return 0;
    Level& level = stack_.back();
    char* const begin = p;
    // Counts the item as well as separating it, so Lead must run once for each; the first gets no
    // comma.
    if (level.count++ > 0) *p++ = ',';
    if (!pretty_) return std::size_t(p - begin);
    if (level.inlineLevel) {
        if (level.count > 1) *p++ = ' ';
        return std::size_t(p - begin);
    }
    // depth_ shifts the whole document in: two open levels with a depth_ of 1 give 12 blanks.
    const std::size_t indent = 4 * (stack_.size() + std::size_t(depth_));
    // The 2 leaves room for the comma and line break, so 64 levels (256 blanks) still fit and 65
    // don't.
    if (indent > kLeadRoom - 2) {
        // Deeper than a lead holds: written straight away.
        out_->append(begin, std::size_t(p - begin));
        Newline(stack_.size());
        return kLeadRoom + 1;
    }
    *p++ = '\n';
    std::memset(p, ' ', indent);
    return std::size_t(p + indent - begin);
}

std::string& JsonWriter::RawMembers(int count) {
    char buf[kLeadRoom];
    const std::size_t n = Lead(buf, !std::exchange(afterKey_, false));
    if (n <= kLeadRoom) out_->append(buf, n);
    // Lead has counted one member and the rest are added here, so that a key after them gets its
    // comma.
    if (!stack_.empty()) stack_.back().count += count - 1;
    return *out_;
}

void JsonWriter::Separate() {
    char buf[kLeadRoom];
    const std::size_t n = Lead(buf, true);
    if (n <= kLeadRoom) out_->append(buf, n);
}

void JsonWriter::BeforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    Separate();
}

void JsonWriter::Newline(std::size_t depth) {
    *out_ += '\n';
    out_->append(4 * (depth + std::size_t(depth_)), ' ');
}

void JsonWriter::Open(char c, bool inlineLevel) {
    // Has to come before the push: the comma and the count belong to the parent level.
    BeforeValue();
    *out_ += c;
    // Whatever is opened inside an inline level is inline too.
    const bool parentInline = !stack_.empty() && stack_.back().inlineLevel;
    stack_.push_back(Level{inlineLevel || parentInline, 0});
}

void JsonWriter::Close(char c) {
    // Needs an open level, as back() of an empty stack is undefined.
    const Level level = stack_.back();
    stack_.pop_back();
    // The level is popped by now, so the bracket lines up with the parent; an empty object stays
    // "{}" on one line.
    if (pretty_ && !level.inlineLevel && level.count > 0) Newline(stack_.size());
    *out_ += c;
}

void JsonWriter::String(std::string_view utf8) {
    char buf[kLeadRoom + kShort + 2];
    const bool separate = !afterKey_;
    afterKey_ = false;
    char* p = buf + Lead(buf, separate);
    if (p != buf + kLeadRoom + 1 && utf8.size() <= kShort && Plain(utf8)) {
        *p++ = '"';
        std::memcpy(p, utf8.data(), utf8.size());
        p += utf8.size();
        *p++ = '"';
        out_->append(buf, std::size_t(p - buf));
    } else {
        if (p != buf + kLeadRoom + 1) out_->append(buf, std::size_t(p - buf));
        AppendJsonString(*out_, utf8);
    }
}

void JsonWriter::StringOrNull(const std::string* utf8) {
    if (utf8)
        String(*utf8);
    else
        Null();
}

// A number after what leads to it, in one append.
void JsonWriter::Number(long long n, char* (*write)(char*, long long)) {
    char buf[kLeadRoom + 24];
    const bool separate = !afterKey_;
    afterKey_ = false;
    std::size_t lead = Lead(buf, separate);
    // The lead is already in the output, so the number starts at the front of buf.
    if (lead == kLeadRoom + 1) lead = 0;
    out_->append(buf, std::size_t(write(buf + lead, n) - buf));
}

void JsonWriter::Int(long long n) { Number(n, WriteInt); }

void JsonWriter::Tenths(long long n) { Number(n, WriteTenths); }

void JsonWriter::Fixed(double value, int decimals) {
    // The lead goes out on its own here, since a number with fixed decimals can run to hundreds of
    // digits, too long for a small buffer.
    BeforeValue();
    AppendFixed(*out_, value, decimals);
}

void JsonWriter::Null() {
    char buf[kLeadRoom + 4];
    const bool separate = !afterKey_;
    afterKey_ = false;
    std::size_t lead = Lead(buf, separate);
    if (lead == kLeadRoom + 1) lead = 0;
    std::memcpy(buf + lead, "null", 4);
    out_->append(buf, lead + 4);
}

void JsonWriter::Bool(bool b) {
    BeforeValue();
    *out_ += b ? "true" : "false";
}

}  // namespace qodds
