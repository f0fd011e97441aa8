// The program's face names mapped to fonts installed here: its fixed-pitch
// and its proportional Japanese face each by the families that stand in for
// it, else by what fontconfig ranks first of that kind.
#include <fontconfig/fontconfig.h>

#include <QFontDatabase>
#include <QFontMetrics>

#include "qt_private.h"

namespace winplat {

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

}  // namespace winplat
