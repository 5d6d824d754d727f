// The application object and the calls that reach it.
#pragma once
#include <string>

#include "platform/Driver.h"
#include "platform/afx/MessageMap.h"
#include "platform/afx/Wnd.h"

class CWinApp : public CCmdTarget {
public:
    // With no name, the application is named after its executable file.
    explicit CWinApp(LPCSTR lpszAppName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance();
    // Runs the application's message loop once InitInstance said TRUE. The layer
    // has no windows outside modal dialogs, so there is nothing to wait for.
    virtual int Run();
    virtual int ExitInstance();

    // The standard help command (ID_HELP, bound by the application's command map).
    // There is no help file to show, so it shows nothing.
    afx_msg void OnHelp();

    LPCSTR m_pszAppName = nullptr;  // code page 932
    CWnd* m_pMainWnd = nullptr;

private:
    friend int AfxRunApplication(LPCSTR modulePath, tolvern::platform::Driver& driver);
    void NameAfterModule(LPCSTR modulePath);

    std::string m_appName;
};

namespace tolvern::afx {
// Records why a modal dialog could not be made, so the application's run can end
// with that message and a non-zero exit status instead of silently.
void NoteStartFailure(const std::string& why);
}  // namespace tolvern::afx

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();

// A message box over the main window, captioned with the application's name.
int AfxMessageBox(LPCSTR lpszText, UINT nType = MB_OK);

// The platform's start-up: takes the module path (code page 932), installs the
// driver, calls InitInstance and, after it, Run or ExitInstance. Returns the
// program's exit code.
int AfxRunApplication(LPCSTR modulePath, tolvern::platform::Driver& driver);
