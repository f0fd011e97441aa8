#include <QApplication>

#include "winplat/qt/qt_private.h"

namespace {
CWinApp* g_app = nullptr;

// The window system and desktop tools know the program by the names of its
// version resource: the name picks the X window class, the desktop file name
// the entry (and on Wayland the icon). No display name, so titles stay as the
// program sets them.
void announceProgram() {
    const winplat::VersionInfo* v = winplat::FindVersion();
    if (!v) return;
    if (!v->internalName.empty())
        QCoreApplication::setApplicationName(winplat::cp932ToUnicode(v->internalName));
    if (!v->productVersion.empty())
        QCoreApplication::setApplicationVersion(winplat::cp932ToUnicode(v->productVersion));
    if (!v->desktopId.empty())
        QGuiApplication::setDesktopFileName(winplat::cp932ToUnicode(v->desktopId));
}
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
    static char fallbackName[] = "quillora";
    char* qtArgv[] = {argc > 0 && argv[0] ? argv[0] : fallbackName, nullptr};
    int qtArgc = 1;
    QApplication qapp(qtArgc, qtArgv);
    announceProgram();
    QApplication::setStyle(winplat::createPlainStyle());
    CWinApp* app = AfxGetApp();
    if (!app) return 1;
    int code = 0;
    if (app->InitInstance()) {
        code = app->Run();
    }
    const int exitCode = app->ExitInstance();
    return code ? code : exitCode;
}
