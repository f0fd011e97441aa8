#include "winplat/base/codec.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

namespace winplat {
namespace {

// A converter of one direction, opened once per thread at first use.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    // A copy would close the same descriptor a second time.
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool ok() const { return cd_ != iconv_t(-1); }
    // A call without buffers returns the descriptor to its initial state, so nothing left from an
    // earlier text affects the next.
    void reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }
    // Converts what it can; the counts and pointers move past what was done.
    std::size_t run(const char*& in, std::size_t& inLeft, char*& out, std::size_t& outLeft) {
        // iconv takes a pointer to non-const input, though it does not write to the bytes.
        char* from = const_cast<char*>(in);
        const std::size_t rc = iconv(cd_, &from, &inLeft, &out, &outLeft);
        in = from;
        return rc;
    }

private:
    iconv_t cd_;
};

constexpr std::size_t kFailed = std::size_t(-1);

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::u16string Widened(std::string_view text) {
    std::u16string out(text.size(), u'\0');
    std::transform(text.begin(), text.end(), out.begin(),
                   [](char c) { return char16_t(static_cast<unsigned char>(c)); });
    return out;
}

// The C library's own CP932 decoding, made into a table when the program
// is built (cp932_table_gen.cpp): the first text of a run then loads no
// converter module.
#include "winplat/base/cp932_table.inc"

constexpr char16_t kLead = 0xFFFF, kNone = 0xFFFE;

// Each character of the CP932 text, in order; a byte that is no character,
// nor the start of one with the byte after it, is U+FFFD, and the text goes
// on at the next byte.
template <class Put>
void DecodeCp932(std::string_view text, Put put) {
    for (std::size_t k = 0; k < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[k]);
        const char16_t c = kSingle[b];
        if (c == kLead && k + 1 < text.size()) {
            const char16_t pair = kPair[kLeadIndex[b]][static_cast<unsigned char>(text[k + 1])];
            if (pair != kNone) {
                put(pair);
                k += 2;
                continue;
            }
        }
        put(c == kLead || c == kNone ? u'\uFFFD' : c);
        ++k;
    }
}

}  // namespace

std::u16string Cp932ToUtf16(std::string_view text) {
    // Bytes below 0x80 are ASCII in CP932, one character each: most texts
    // (every odds cell) need no table.
    if (IsAscii(text)) return Widened(text);
    std::u16string out;
    out.reserve(text.size());
    DecodeCp932(text, [&](char16_t c) { out += c; });
    return out;
}

std::string Cp932ToUtf8(std::string_view text) {
    if (IsAscii(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() * 3 / 2 + 2);
    DecodeCp932(text, [&](char16_t c) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    });
    return out;
}

bool Utf8ToCp932(std::string_view utf8, std::string& out) {
    out.clear();
    thread_local Converter converter("CP932", "UTF-8");
    if (!converter.ok()) return false;
    converter.reset();
    // No character takes more bytes in CP932 than in UTF-8.
    out.assign(utf8.size(), '\0');
    std::size_t made = 0;
    const char* in = utf8.data();
    std::size_t inLeft = utf8.size();
    while (inLeft > 0) {
        char* o = out.data() + made;
        std::size_t outLeft = out.size() - made;
        const std::size_t rc = converter.run(in, inLeft, o, outLeft);
        made = out.size() - outLeft;
        if (rc != kFailed) break;
        // Anything but a full buffer is malformed, cut off or without a CP932 form; out is trimmed
        // to the part already converted.
        if (errno != E2BIG) {
            out.resize(made);
            return false;
        }
        out.resize(out.size() * 2 + 4);
    }
    out.resize(made);
    return true;
}

// Well-formed UTF-8 as the Unicode standard defines it: no overlong form,
// no surrogate, nothing above U+10FFFF, as the C library's converter holds
// it to.
bool IsUtf8(std::string_view bytes) {
    const auto at = [&](std::size_t k) {
        return k < bytes.size() ? static_cast<unsigned char>(bytes[k]) : 0u;
    };
    const auto inRange = [&](std::size_t k, unsigned lo, unsigned hi) {
        return at(k) >= lo && at(k) <= hi;
    };
    for (std::size_t k = 0; k < bytes.size();) {
        const unsigned c = at(k);
        std::size_t n = 0;
        if (c < 0x80)
            n = 1;
        else if (c >= 0xC2 && c <= 0xDF)
            n = inRange(k + 1, 0x80, 0xBF) ? 2 : 0;
        else if (c >= 0xE0 && c <= 0xEF)
            n = (c == 0xE0   ? inRange(k + 1, 0xA0, 0xBF)
                 : c == 0xED ? inRange(k + 1, 0x80, 0x9F)
                             : inRange(k + 1, 0x80, 0xBF)) &&
                        inRange(k + 2, 0x80, 0xBF)
                    ? 3
                    : 0;
        else if (c >= 0xF0 && c <= 0xF4)
            n = (c == 0xF0   ? inRange(k + 1, 0x90, 0xBF)
                 : c == 0xF4 ? inRange(k + 1, 0x80, 0x8F)
                             : inRange(k + 1, 0x80, 0xBF)) &&
                        inRange(k + 2, 0x80, 0xBF) && inRange(k + 3, 0x80, 0xBF)
                    ? 4
                    : 0;
        if (n == 0) return false;
        k += n;
    }
    return true;
}

}  // namespace winplat
