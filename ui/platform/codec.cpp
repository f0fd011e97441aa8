/*
 * Turns the program's CP932 text and font requests into what Qt understands, and supplies the
 * screen resolution and the rounded scaling that go with them. Face names pass through the text
 * conversion before they are matched against the installed fonts. The one state kept between calls
 * is the iconv descriptor, opened at the first text that needs it and reset before each use.
 */
#include <iconv.h>

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cstdlib>

#include "ui/platform/qt_private.h"

namespace winplat {

QString cp932ToUnicode(std::string_view text) {
    // Bytes below 0x80 are ASCII in CP932, one character each: most texts
    // (every odds cell) need no converter.
    if (std::all_of(text.begin(), text.end(), [](char c) { return (unsigned char)c < 0x80; }))
        return QString::fromLatin1(text.data(), qsizetype(text.size()));
    static iconv_t cd = iconv_open("UTF-16LE", "CP932");
    if (cd == iconv_t(-1) || text.empty())
        return QString::fromLatin1(text.data(), qsizetype(text.size()));
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    QString out;
    // A CP932 character of one or two bytes becomes one UTF-16 unit, so a unit per byte is room
    // enough for the whole text.
    std::u16string buf(text.size() + 1, u'\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    while (inLeft > 0) {
        char* o = reinterpret_cast<char*>(buf.data());
        std::size_t outLeft = buf.size() * sizeof(char16_t);
        const std::size_t rc = iconv(cd, &in, &inLeft, &o, &outLeft);
        // Bytes written, turned into units: for 3 input bytes holding 2 characters the buffer has
        // 8 bytes, 4 stay free, and made is 2. What was converted before a bad byte is kept too.
        const std::size_t made = (buf.size() * sizeof(char16_t) - outLeft) / sizeof(char16_t);
        out.append(QStringView(buf.data(), qsizetype(made)));
        if (rc == std::size_t(-1) && inLeft > 0) {
            // A byte that is no CP932 shows as the replacement character.
            out.append(QChar(QChar::ReplacementCharacter));
            // Stepping over a single byte guarantees that the loop ends, and lets conversion
            // resume at the next one. A lead byte cut off at the end of the text also comes here.
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

QString mapFaceName(std::string_view cp932Face) {
    const QString face = cp932ToUnicode(cp932Face);
    const QStringList installed = QFontDatabase::families(QFontDatabase::Japanese);
    QString wanted;
    if (face == QStringLiteral(u"ＭＳ ゴシック"))
        wanted = QStringLiteral("IPAGothic");
    else if (face == QStringLiteral(u"ＭＳ Ｐゴシック"))
        wanted = QStringLiteral("IPAPGothic");
    else
        wanted = face;
    if (installed.contains(wanted)) return wanted;
    // Another face with Japanese glyphs, the Gothic ones first.
    for (const QString& f : installed)
        if (f.contains(QStringLiteral("Gothic"), Qt::CaseInsensitive)) return f;
    // With no Japanese font installed the wanted name is returned as it is, leaving the
    // substitution to Qt.
    return installed.isEmpty() ? wanted : installed.front();
}

int screenDpi() {
    if (auto* screen = QGuiApplication::primaryScreen())
        return qRound(screen->logicalDotsPerInchY());
    // Used when there is no primary screen.
    return 96;
}

int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) return -1;
    // Widened before multiplying, since the product of two ints may not fit in an int.
    const long long product = (long long)number * numerator;
    long long q = product / denominator;
    const long long r = product % denominator;
    // Rounds half away from zero.
    if (2 * std::llabs(r) >= std::llabs((long long)denominator))
        q += ((product < 0) != (denominator < 0)) ? -1 : 1;
    return int(q);
}

}  // namespace winplat
