// A byte string holding CP932 text, as the program's texts are kept.
#pragma once

#include <string>
#include <string_view>

#include "winplat/base/wintypes.h"

class CString {
public:
    CString() = default;
    CString(LPCTSTR psz) : m_s(psz ? psz : "") {}
    CString(LPCTSTR pch, int nLength) : m_s(pch, pch + nLength) {}
    explicit CString(std::string s) : m_s(std::move(s)) {}

    // printf rules, on bytes.
    void Format(LPCTSTR lpszFormat, ...) __attribute__((format(printf, 2, 3)));
    CString Left(int nCount) const;
    int GetLength() const { return int(m_s.size()); }
    bool IsEmpty() const { return m_s.empty(); }
    void Empty() { m_s.clear(); }
    // Loads a string of the program's resources; an unknown id gives an empty text.
    BOOL LoadString(UINT nID);

    operator LPCTSTR() const { return m_s.c_str(); }
    const std::string& str() const { return m_s; }
    std::string_view view() const { return m_s; }

    friend bool operator==(const CString& a, const CString& b) { return a.m_s == b.m_s; }
    friend bool operator==(const CString& a, LPCTSTR b) { return a.m_s == (b ? b : ""); }

private:
    std::string m_s;
};
