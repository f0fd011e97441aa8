// Windows, dialogs, controls, menus, drawing contexts over windows and the
// application object. Free of toolkit headers: the toolkit stays behind the
// implementation.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include "winplat/base/cstring.h"
#include "winplat/base/gdi.h"
#include "winplat/base/wintypes.h"
#include "winplat/base/winuser.h"

class CCmdTarget;
class CWnd;
class CWinApp;

namespace winplat {

struct WndImpl;
struct MenuImpl;

using MessageThunk = LRESULT (*)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);

struct MessageMapEntry {
    UINT message;
    UINT code;  // notification code of WM_COMMAND
    UINT id;    // control or command id of WM_COMMAND
    MessageThunk thunk;
};

struct MessageMap {
    const MessageMap* (*base)();
    const MessageMapEntry* entries;  // ends with an entry whose thunk is null
};

template <class>
struct MemberClass;
template <class C, class F>
struct MemberClass<F C::*> {
    using type = C;
};

template <auto F>
using ClassOf = typename MemberClass<decltype(F)>::type;

template <auto F>
LRESULT VoidThunk(CCmdTarget* t, WPARAM, LPARAM) {
    (static_cast<ClassOf<F>*>(t)->*F)();
    return 0;
}
template <auto F>
LRESULT SysCommandThunk(CCmdTarget* t, WPARAM w, LPARAM l) {
    (static_cast<ClassOf<F>*>(t)->*F)(UINT(w), l);
    return 0;
}
template <auto F>
LRESULT QueryDragIconThunk(CCmdTarget* t, WPARAM, LPARAM) {
    return reinterpret_cast<LRESULT>((static_cast<ClassOf<F>*>(t)->*F)());
}
template <auto F>
LRESULT DropFilesThunk(CCmdTarget* t, WPARAM w, LPARAM) {
    (static_cast<ClassOf<F>*>(t)->*F)(reinterpret_cast<HDROP>(w));
    return 0;
}

}  // namespace winplat

#define DECLARE_MESSAGE_MAP()                                \
protected:                                                   \
    static const ::winplat::MessageMap* GetThisMessageMap(); \
    const ::winplat::MessageMap* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                   \
    const ::winplat::MessageMap* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const ::winplat::MessageMap* theClass::GetThisMessageMap() {                                 \
        using ThisClass [[maybe_unused]] = theClass;                                             \
        using TheBaseClass = baseClass;                                                          \
        static const ::winplat::MessageMapEntry entries[] = {
#define END_MESSAGE_MAP()                                                                 \
    { 0, 0, 0, nullptr }                                                                  \
    }                                                                                     \
    ;                                                                                     \
    static const ::winplat::MessageMap map = {&TheBaseClass::GetThisMessageMap, entries}; \
    return &map;                                                                          \
    }

#define ON_WM_PAINT() {WM_PAINT, 0, 0, &::winplat::VoidThunk<&ThisClass::OnPaint>},
#define ON_WM_SYSCOMMAND() \
    {WM_SYSCOMMAND, 0, 0, &::winplat::SysCommandThunk<&ThisClass::OnSysCommand>},
#define ON_WM_QUERYDRAGICON() \
    {WM_QUERYDRAGICON, 0, 0, &::winplat::QueryDragIconThunk<&ThisClass::OnQueryDragIcon>},
#define ON_WM_DROPFILES() {WM_DROPFILES, 0, 0, &::winplat::DropFilesThunk<&ThisClass::OnDropFiles>},
#define ON_COMMAND(id, memberFxn) \
    {WM_COMMAND, 0, UINT(id), &::winplat::VoidThunk<&ThisClass::memberFxn>},
#define ON_BN_CLICKED(id, memberFxn) \
    {WM_COMMAND, BN_CLICKED, UINT(id), &::winplat::VoidThunk<&ThisClass::memberFxn>},
#define ON_CBN_SELCHANGE(id, memberFxn) \
    {WM_COMMAND, CBN_SELCHANGE, UINT(id), &::winplat::VoidThunk<&ThisClass::memberFxn>},

class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;

    // Finds the handler of a message in this object's routing tables, from the
    // most derived one to the base; returns false when none names it.
    bool RouteMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

protected:
    static const winplat::MessageMap* GetThisMessageMap();
    virtual const winplat::MessageMap* GetMessageMap() const;
};

class CMenu {
public:
    CMenu();
    ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);
    BOOL EnableMenuItem(UINT nIDItem, UINT nEnable);
    int GetMenuItemCount() const;
    // The command of the item at a position; 0 for a separator, -1 past the end.
    UINT GetMenuItemID(int nPos) const;
    // Flags of an item (MF_SEPARATOR, MF_GRAYED), 0xFFFFFFFF when there is none.
    UINT GetMenuState(UINT nID, UINT nFlags) const;
    int GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const;

    winplat::MenuImpl* impl() const { return m_pImpl; }

private:
    winplat::MenuImpl* m_pImpl;
};

class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
        : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
};

class CWnd : public CCmdTarget {
public:
    CWnd();
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Default handling of the message being handled.
    LRESULT Default();

    void GetClientRect(CRect* lpRect) const;
    void SetWindowText(LPCTSTR lpszString);
    void GetWindowText(CString& rString) const;
    CWnd* GetDlgItem(int nID) const;
    int GetDlgCtrlID() const;
    CMenu* GetSystemMenu(BOOL bRevert);
    HICON SetIcon(HICON hIcon, BOOL bBigIcon);
    HICON GetIcon(BOOL bBigIcon) const;
    BOOL IsIconic() const;
    BOOL IsWindowEnabled() const;
    BOOL EnableWindow(BOOL bEnable = TRUE);
    BOOL ShowWindow(int nCmdShow);
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
    void DragAcceptFiles(BOOL bAccept = TRUE);
    // Marks the whole client area as awaiting repaint.
    void Invalidate(BOOL bErase = TRUE);
    // Serves the pending repaint at once.
    void UpdateWindow();
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    bool IsAttached() const { return m_pImpl != nullptr; }
    winplat::WndImpl* impl() const { return m_pImpl; }
    void AttachImpl(winplat::WndImpl* impl);
    void DetachImpl();

    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

protected:
    virtual void DoDataExchange(CDataExchange* /*pDX*/) {}

    winplat::WndImpl* m_pImpl = nullptr;

private:
    struct CurrentMessage {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    CurrentMessage m_current{0, 0, 0};
};

class CStatic : public CWnd {};

class CButton : public CWnd {
public:
    int GetCheck() const { return int(const_cast<CButton*>(this)->SendMessage(BM_GETCHECK)); }
    void SetCheck(int nCheck) { SendMessage(BM_SETCHECK, WPARAM(nCheck)); }
};

class CComboBox : public CWnd {
public:
    int AddString(LPCTSTR lpszString) {
        return int(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lpszString)));
    }
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    int GetCount() const { return int(const_cast<CComboBox*>(this)->SendMessage(CB_GETCOUNT)); }
    int GetCurSel() const { return int(const_cast<CComboBox*>(this)->SendMessage(CB_GETCURSEL)); }
    int SetCurSel(int nSelect) { return int(SendMessage(CB_SETCURSEL, WPARAM(nSelect))); }
    DWORD_PTR GetItemData(int nIndex) const {
        return DWORD_PTR(const_cast<CComboBox*>(this)->SendMessage(CB_GETITEMDATA, WPARAM(nIndex)));
    }
    int SetItemData(int nIndex, DWORD_PTR dwItemData) {
        return int(SendMessage(CB_SETITEMDATA, WPARAM(nIndex), LPARAM(dwItemData)));
    }
    void GetLBText(int nIndex, CString& rString) const;
};

class CDialog : public CWnd {
public:
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // Runs the dialog in a nested loop until EndDialog; the owner takes no
    // input meanwhile. Returns the end code, -1 if the window was not made.
    virtual INT_PTR DoModal();
    // Creates the dialog without a loop of its own.
    BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    void EndDialog(int nResult);

    virtual BOOL OnInitDialog();

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    virtual void OnOK();
    virtual void OnCancel();

    DECLARE_MESSAGE_MAP()

private:
    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;
    friend struct winplat::WndImpl;
};

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);

// A context over a window's whole client area, drawing at once.
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* pWnd);
    ~CClientDC() override;

    void FillSolidRect(const CRect& rect, COLORREF clr) override;
    using CDC::FillSolidRect;
    COLORREF SetTextColor(COLORREF clr) override;
    COLORREF SetBkColor(COLORREF clr) override;
    COLORREF GetTextColor() const override;
    COLORREF GetBkColor() const override;
    CFont* SelectObject(CFont* pFont) override;
    BOOL TextOut(int x, int y, LPCTSTR lpszString, int nCount) override;
    using CDC::TextOut;
    BOOL DrawIcon(int x, int y, HICON hIcon) override;

    struct Impl;

protected:
    CClientDC(CWnd* pWnd, bool paintScope);
    Impl* m_pImpl;
};

// A context limited to the part of a window awaiting repaint; that part
// counts as painted once the context is made.
class CPaintDC : public CClientDC {
public:
    explicit CPaintDC(CWnd* pWnd);
};

class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(LPCTSTR lpszAppName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance();
    virtual int ExitInstance();
    virtual int Run();

    HICON LoadIcon(UINT nIDResource) const;
    // The default help handler: the program holds no help of its own.
    void OnHelp();
    int HelpRequests() const { return m_nHelpRequests; }

    BOOL Enable3dControlsStatic();

    CWnd* m_pMainWnd = nullptr;
    LPCTSTR m_pszAppName;

private:
    int m_nHelpRequests = 0;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetResourceHandle();
// Runs the application object: the toolkit is set up, InitInstance runs, and
// the application's loop follows only when it returns TRUE.
int AfxWinMain(int argc, char** argv);

HICON LoadIcon(HINSTANCE hInstance, LPCTSTR lpIconName);
HANDLE LoadImage(HINSTANCE hInst, LPCTSTR name, UINT type, int cx, int cy, UINT fuLoad);
int GetSystemMetrics(int nIndex);
// Size in pixels of an icon handle's image; 0 x 0 for none.
CSize GetIconSize(HICON hIcon);

// Names of a drop: the count with index 0xFFFFFFFF, the length of name iFile
// without the zero when the buffer is null, else the name copied (cut to
// cch - 1 bytes, zero-terminated) and its copied length.
UINT DragQueryFile(HDROP hDrop, UINT iFile, LPTSTR lpszFile, UINT cch);
void DragFinish(HDROP hDrop);
