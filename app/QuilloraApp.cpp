/*
 * Runs the whole program inside InitInstance: the main dialog lives on that method's stack, and
 * DoModal returns once the dialog has closed.
 */
#include "app/QuilloraApp.h"

#include "ui/QuilloraDlg.h"

BEGIN_MESSAGE_MAP(CQuilloraApp, CWinApp)
ON_COMMAND(ID_HELP, CWinApp::OnHelp)
END_MESSAGE_MAP()

CQuilloraApp::CQuilloraApp() = default;

CQuilloraApp::~CQuilloraApp() = default;

CQuilloraApp theApp;

BOOL CQuilloraApp::InitInstance() {
    Enable3dControlsStatic();

    CQuilloraDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();

    // The program ends with the main window's run.
    return FALSE;
}
