#include <QApplication>

#include "qt_private.h"
#include "winplat/qt/start.h"

namespace {
CWinApp* g_app = nullptr;
}  // namespace

CWinApp::CWinApp(LPCTSTR lpszAppName) : m_pszAppName(lpszAppName) { g_app = this; }

CWinApp::~CWinApp() {
    if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return 0; }

int CWinApp::Run() { return QApplication::exec(); }

HICON CWinApp::LoadIcon(UINT nIDResource) const {
    return ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(nIDResource));
}

void CWinApp::OnHelp() { ++m_nHelpRequests; }

BOOL CWinApp::Enable3dControlsStatic() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return FALSE;
    QApplication::setStyle(winplat::createThreeDStyle());
    return TRUE;
}

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

HINSTANCE AfxGetResourceHandle() { return nullptr; }

int AfxWinMain(int argc, char** argv) {
    // The program ignores its command line, and so does the toolkit: it gets
    // the program's name only, so that none of its own options act. The
    // environment it reads (DISPLAY, QT_QPA_PLATFORM, ...) still does.
    const winplat::Toolkit toolkit({argc > 0 && argv[0] ? argv[0] : "quillora"});
    CWinApp* app = AfxGetApp();
    if (!app) return 1;
    int code = 0;
    if (app->InitInstance()) {
        code = app->Run();
    }
    const int exitCode = app->ExitInstance();
    return code ? code : exitCode;
}
