// Fonts of the program made on Qt, and the character cell their texts are
// drawn in.
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QRawFont>
#include <QScreen>
#include <QtEndian>
#include <cmath>

#include "qt_private.h"

BOOL CFont::CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC* /*pDC*/) {
    const std::string_view face = lpszFaceName ? lpszFaceName : "";
    QFont font(winplat::mapFaceName(face));
    // Character height in pixels: dots per inch times tenths of a point / 720.
    font.setPixelSize(std::max(1, winplat::screenDpi() * nPointSize / 720));
    font.setStyleStrategy(QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    auto made = std::make_unique<Impl>();
    made->font = font;
    m_impl = std::move(made);
    return TRUE;
}

CFont::Impl* CFont::impl() const { return static_cast<Impl*>(m_impl.get()); }

namespace winplat {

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

}  // namespace winplat
