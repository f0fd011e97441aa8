#include <fontconfig/fontconfig.h>
#include <iconv.h>

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QRawFont>
#include <QScreen>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "qt_private.h"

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
    std::u16string buf(text.size() + 1, u'\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    while (inLeft > 0) {
        char* o = reinterpret_cast<char*>(buf.data());
        std::size_t outLeft = buf.size() * sizeof(char16_t);
        const std::size_t rc = iconv(cd, &in, &inLeft, &o, &outLeft);
        const std::size_t made = (buf.size() * sizeof(char16_t) - outLeft) / sizeof(char16_t);
        out.append(QStringView(buf.data(), qsizetype(made)));
        if (rc == std::size_t(-1) && inLeft > 0) {
            // A byte that is no CP932 shows as the replacement character.
            out.append(QChar(QChar::ReplacementCharacter));
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

std::string cp932ToUtf8(std::string_view text) { return cp932ToUnicode(text).toStdString(); }

namespace {

QString familyOf(FcPattern* font) {
    FcChar8* name = nullptr;
    if (FcPatternGetString(font, FC_FAMILY, 0, &name) != FcResultMatch || !name) return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(name));
}

bool coversJapanese(FcPattern* font) {
    FcLangSet* langs = nullptr;
    return FcPatternGetLangSet(font, FC_LANG, 0, &langs) == FcResultMatch &&
           FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) == FcLangEqual;
}

// East Asian fixed-pitch fonts often declare no spacing to fontconfig, as
// their full-width glyphs are twice as wide: the Latin advances tell.
bool fixedPitch(const QString& family) {
    QFont f(family);
    f.setPixelSize(12);
    const QFontMetrics fm(f);
    const int w = fm.horizontalAdvance(QLatin1Char('M'));
    for (QChar c : QStringLiteral("il0 .W"))
        if (fm.horizontalAdvance(c) != w) return false;
    return true;
}

// The family fontconfig ranks first for a pattern such as "monospace:lang=ja";
// with fixedOnly, its first Japanese font of fixed pitch, where there is one.
QString fontconfigMatch(const char* pattern, bool fixedOnly) {
    QString family;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    if (!pat) return family;
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    if (fixedOnly) {
        if (FcFontSet* ranked = FcFontSort(nullptr, pat, FcFalse, nullptr, &result)) {
            for (int i = 0; i < ranked->nfont && family.isEmpty(); ++i) {
                FcPattern* font = ranked->fonts[i];
                const QString name = familyOf(font);
                if (coversJapanese(font) && !name.isEmpty() && fixedPitch(name)) family = name;
            }
            FcFontSetDestroy(ranked);
        }
    }
    if (family.isEmpty()) {
        if (FcPattern* match = FcFontMatch(nullptr, pat, &result)) {
            family = familyOf(match);
            FcPatternDestroy(match);
        }
    }
    FcPatternDestroy(pat);
    return family;
}

}  // namespace

QString mapFaceName(std::string_view cp932Face) {
    const QString face = cp932ToUnicode(cp932Face);
    const QStringList installed = QFontDatabase::families(QFontDatabase::Japanese);
    // The fixed-pitch face keeps the grid's columns and the window's size; the
    // proportional one is for the about box. Japanese forms come before others.
    struct StandIn {
        QString face;
        QStringList families;
        const char* generic;
        bool fixed;
    };
    const StandIn standIns[] = {
        {QStringLiteral(u"ＭＳ ゴシック"),
         {QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans Mono CJK JP")},
         "monospace:lang=ja",
         true},
        {QStringLiteral(u"ＭＳ Ｐゴシック"),
         {QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")},
         "sans-serif:lang=ja",
         false},
    };
    for (const StandIn& s : standIns) {
        if (face != s.face) continue;
        for (const QString& f : s.families)
            if (installed.contains(f)) return f;
        const QString matched = fontconfigMatch(s.generic, s.fixed);
        return matched.isEmpty() ? s.families.front() : matched;
    }
    if (installed.contains(face)) return face;
    const QString matched = fontconfigMatch("sans-serif:lang=ja", false);
    return matched.isEmpty() ? face : matched;
}

namespace {

CharCell measureCharCell(const QFont& font) {
    const QFontMetrics fm(font);
    const QRawFont raw = QRawFont::fromFont(font);
    const QByteArray os2 = raw.fontTable("OS/2");
    const qreal em = raw.unitsPerEm();
    // The typographic ascender and descender of the OS/2 table, at offset 68.
    if (os2.size() >= 72 && em > 0) {
        const int typoAscender = qFromBigEndian<qint16>(os2.constData() + 68);
        const int typoDescender = qFromBigEndian<qint16>(os2.constData() + 70);
        if (typoAscender > 0 && typoDescender <= 0) {
            const qreal px = raw.pixelSize();
            const int ascent = int(std::ceil(typoAscender * px / em - 1e-6));
            const int descent = int(std::ceil(-typoDescender * px / em - 1e-6));
            if (ascent + descent < fm.height()) return CharCell{ascent + descent, ascent};
        }
    }
    return CharCell{fm.height(), fm.ascent()};
}

}  // namespace

CharCell charCell(const QFont& font) {
    // Every text drawn asks; the font's tables are read once per font.
    static QHash<QString, CharCell> known;
    const QString key = font.key();
    if (auto it = known.constFind(key); it != known.cend()) return *it;
    const CharCell cell = measureCharCell(font);
    known.insert(key, cell);
    return cell;
}

int screenDpi() {
    if (auto* screen = QGuiApplication::primaryScreen())
        return qRound(screen->logicalDotsPerInchY());
    return 96;
}

int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) return -1;
    const long long product = (long long)number * numerator;
    long long q = product / denominator;
    const long long r = product % denominator;
    // Rounds half away from zero.
    if (2 * std::llabs(r) >= std::llabs((long long)denominator))
        q += ((product < 0) != (denominator < 0)) ? -1 : 1;
    return int(q);
}

}  // namespace winplat
