// Drawing contexts and fonts. CDC is an interface: the platform's client and
// paint contexts implement it over a control's surface, and tests can record
// what a drawing routine does through their own implementation. A CFont is a
// handle any code can make and select; the toolkit's layer creates the font
// of a face behind it.
#pragma once

#include <memory>
#include <utility>

#include "winplat/base/cstring.h"
#include "winplat/base/wintypes.h"

class CDC;

class CFont {
public:
    CFont() = default;
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;

    // nPointSize is in tenths of a point; face is CP932 text. Defined by the
    // toolkit's layer.
    BOOL CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC* pDC = nullptr);
    BOOL DeleteObject() {
        const bool had = m_impl != nullptr;
        m_impl.reset();
        return had;
    }
    bool IsCreated() const { return m_impl != nullptr; }

    // The toolkit's font behind a created handle, for the toolkit's layer,
    // which defines it on ImplBase.
    struct Impl;
    Impl* impl() const;

private:
    // Lets a handle be destroyed where no toolkit is known.
    struct ImplBase {
        virtual ~ImplBase() = default;
    };
    std::unique_ptr<ImplBase> m_impl;
};

class CDC {
public:
    virtual ~CDC() = default;

    virtual void FillSolidRect(const CRect& rect, COLORREF clr) = 0;
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF clr) {
        FillSolidRect(CRect{x, y, x + cx, y + cy}, clr);
    }
    virtual COLORREF SetTextColor(COLORREF clr) = 0;
    virtual COLORREF SetBkColor(COLORREF clr) = 0;
    virtual COLORREF GetTextColor() const = 0;
    virtual COLORREF GetBkColor() const = 0;
    // Returns the font selected before.
    virtual CFont* SelectObject(CFont* pFont) = 0;
    // Draws nCount bytes of CP932 text with its top left at (x, y); the box of
    // the text is filled with the background colour first.
    virtual BOOL TextOut(int x, int y, LPCTSTR lpszString, int nCount) = 0;
    BOOL TextOut(int x, int y, const CString& str) { return TextOut(x, y, str, str.GetLength()); }
    // Draws an icon at its own size with its top left at (x, y). A context
    // without images draws nothing.
    virtual BOOL DrawIcon(int /*x*/, int /*y*/, HICON /*hIcon*/) { return FALSE; }

    HDC GetSafeHdc() { return reinterpret_cast<HDC>(this); }
    static CDC* FromHandle(HDC hDC) { return reinterpret_cast<CDC*>(hDC); }
};

// A context that keeps the colours and the font it is given. Contexts that
// draw elsewhere than on a window (a record of the calls, a picture, text)
// build on it and read the state when they draw.
class CStateDC : public CDC {
public:
    explicit CStateDC(COLORREF crText = RGB(0, 0, 0), COLORREF crBk = RGB(255, 255, 255))
        : m_crText(crText), m_crBk(crBk) {}

    // A solid fill leaves its colour as the background, as the window's
    // fills do; a context that draws calls this too.
    void FillSolidRect(const CRect&, COLORREF clr) override { m_crBk = clr; }
    COLORREF SetTextColor(COLORREF clr) override { return std::exchange(m_crText, clr); }
    COLORREF SetBkColor(COLORREF clr) override { return std::exchange(m_crBk, clr); }
    COLORREF GetTextColor() const override { return m_crText; }
    COLORREF GetBkColor() const override { return m_crBk; }
    CFont* SelectObject(CFont* pFont) override { return std::exchange(m_pFont, pFont); }

protected:
    COLORREF m_crText;
    COLORREF m_crBk;
    CFont* m_pFont = nullptr;
};
