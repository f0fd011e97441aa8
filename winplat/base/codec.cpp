#include "winplat/base/codec.h"

#include <iconv.h>

#include <algorithm>
#include <bit>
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
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool ok() const { return cd_ != iconv_t(-1); }
    void reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }
    // Converts what it can; the counts and pointers move past what was done.
    std::size_t run(const char*& in, std::size_t& inLeft, char*& out, std::size_t& outLeft) {
        char* from = const_cast<char*>(in);
        const std::size_t rc = iconv(cd_, &from, &inLeft, &out, &outLeft);
        in = from;
        return rc;
    }

private:
    iconv_t cd_;
};

constexpr const char* kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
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

// CP932 converted whole into String's units: each byte that is no
// character stands as U+FFFD, and the converter starts afresh after it.
// perByte: the most units one byte of CP932 can make.
template <class String>
String Decoded(Converter& converter, std::string_view text, std::size_t perByte,
               const String& replacement) {
    using Unit = typename String::value_type;
    converter.reset();
    String out(text.size() * perByte, Unit(0));
    std::size_t made = 0;
    const char* in = text.data();
    std::size_t inLeft = text.size();
    while (inLeft > 0) {
        char* o = reinterpret_cast<char*>(out.data() + made);
        std::size_t outLeft = (out.size() - made) * sizeof(Unit);
        const std::size_t rc = converter.run(in, inLeft, o, outLeft);
        made = out.size() - outLeft / sizeof(Unit);
        if (rc != kFailed) break;
        const bool full = errno == E2BIG;
        if (full || out.size() - made < replacement.size())
            out.resize(out.size() * 2 + replacement.size());
        if (full) continue;
        out.replace(made, replacement.size(), replacement);
        made += replacement.size();
        ++in;
        --inLeft;
        converter.reset();
    }
    out.resize(made);
    return out;
}

}  // namespace

std::u16string Cp932ToUtf16(std::string_view text) {
    // Bytes below 0x80 are ASCII in CP932, one character each: most texts
    // (every odds cell) need no converter.
    if (IsAscii(text)) return Widened(text);
    thread_local Converter converter(kUtf16, "CP932");
    if (!converter.ok()) return Widened(text);
    // A character of one or two bytes is one unit of UTF-16.
    return Decoded(converter, text, 1, std::u16string(u"\uFFFD"));
}

// Straight to UTF-8, which the C library converts to without loading a
// module of its own: the first text of a run loads only CP932's.
std::string Cp932ToUtf8(std::string_view text) {
    if (IsAscii(text)) return std::string(text);
    thread_local Converter converter("UTF-8", "CP932");
    if (!converter.ok()) return std::string(text);
    // A character of one or two bytes takes at most three in UTF-8.
    return Decoded(converter, text, 3, std::string("\xEF\xBF\xBD"));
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
        if (errno != E2BIG) {
            out.resize(made);
            return false;
        }
        out.resize(out.size() * 2 + 4);
    }
    out.resize(made);
    return true;
}

bool IsUtf8(std::string_view bytes) {
    if (IsAscii(bytes)) return true;
    thread_local Converter converter("UTF-8", "UTF-8");
    if (!converter.ok()) return true;
    converter.reset();
    char scratch[1024];
    const char* in = bytes.data();
    std::size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char* o = scratch;
        std::size_t outLeft = sizeof scratch;
        if (converter.run(in, inLeft, o, outLeft) != kFailed) break;
        if (errno != E2BIG) return false;
    }
    return true;
}

}  // namespace winplat
