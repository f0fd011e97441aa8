// A context that draws nothing and writes down every call made on it, with
// the colours and the font in force when a text is drawn: what a drawing
// routine does, for whatever lays it out, paints it again or checks it.
#pragma once

#include <string>
#include <vector>

#include "winplat/base/gdi.h"

class CRecordingDC : public CStateDC {
public:
    struct Call {
        enum Kind { Fill, TextColor, BkColor, Select, Text } kind = Fill;
        COLORREF colour = 0;    // of a fill or a colour set
        CRect rect{};           // of a fill
        CFont* font = nullptr;  // selected
        int x = 0;              // a text's top left
        int y = 0;
        std::string text;  // CP932
        // The context's state when a text is drawn.
        COLORREF fg = 0;
        COLORREF bg = 0;
        CFont* textFont = nullptr;

        friend bool operator==(const Call&, const Call&) = default;
    };

    using CStateDC::CStateDC;

    void FillSolidRect(const CRect& rect, COLORREF clr) override {
        Note(Call::Fill, clr).rect = rect;
        CStateDC::FillSolidRect(rect, clr);
    }
    COLORREF SetTextColor(COLORREF clr) override {
        Note(Call::TextColor, clr);
        return CStateDC::SetTextColor(clr);
    }
    COLORREF SetBkColor(COLORREF clr) override {
        Note(Call::BkColor, clr);
        return CStateDC::SetBkColor(clr);
    }
    CFont* SelectObject(CFont* pFont) override {
        Note(Call::Select).font = pFont;
        return CStateDC::SelectObject(pFont);
    }
    BOOL TextOut(int x, int y, LPCTSTR lpszString, int nCount) override {
        Call& c = Note(Call::Text);
        c.x = x;
        c.y = y;
        if (lpszString && nCount > 0) c.text.assign(lpszString, std::size_t(nCount));
        c.fg = m_crText;
        c.bg = m_crBk;
        c.textFont = m_pFont;
        return TRUE;
    }
    using CDC::FillSolidRect;
    using CDC::TextOut;

    // The texts drawn, in order.
    std::vector<Call> Texts() const {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.kind == Call::Text) out.push_back(c);
        return out;
    }

    std::vector<Call> calls;

private:
    Call& Note(Call::Kind kind, COLORREF colour = 0) {
        Call& c = calls.emplace_back();
        c.kind = kind;
        c.colour = colour;
        return c;
    }
};
