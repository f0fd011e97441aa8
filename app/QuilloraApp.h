// The application object: starts the main window and ends with it.
#pragma once

#include "winplat/qt/window.h"

class CQuilloraApp : public CWinApp {
public:
    CQuilloraApp();
    ~CQuilloraApp() override;

    BOOL InitInstance() override;

    DECLARE_MESSAGE_MAP()
};

extern CQuilloraApp theApp;
