// The application object: runs the main dialog and ends with it.
#pragma once
#include "platform/afx/Afx.h"

class CTolvernApp : public CWinApp {
public:
    CTolvernApp();

    BOOL InitInstance() override;

    DECLARE_MESSAGE_MAP()
};

extern CTolvernApp theApp;
