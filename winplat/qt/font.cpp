#include "qt_private.h"

CFont::CFont() = default;
CFont::~CFont() = default;

BOOL CFont::CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC* /*pDC*/) {
    const std::string_view face = lpszFaceName ? lpszFaceName : "";
    QFont font(winplat::mapFaceName(face));
    // Character height in pixels: dots per inch times tenths of a point / 720.
    font.setPixelSize(std::max(1, winplat::screenDpi() * nPointSize / 720));
    font.setStyleStrategy(QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    m_impl = std::make_unique<Impl>();
    m_impl->font = font;
    return TRUE;
}

BOOL CFont::DeleteObject() {
    const bool had = m_impl != nullptr;
    m_impl.reset();
    return had;
}

bool CFont::IsCreated() const { return m_impl != nullptr; }
