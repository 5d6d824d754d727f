// The application object and the calls that reach it.
#pragma once
#include <string>
#include <vector>

#include "platform/Driver.h"  // for AfxRunApplication
#include "platform/afx/MessageMap.h"
#include "platform/afx/Wnd.h"

class CWinApp;
namespace tolvern::afx {
// The start-up every system shares: names the application after its module (a code
// page 932 path) unless it has a name, hands it the arguments, calls InitInstance and,
// after it, Run or ExitInstance; a dialog that could not be made is told on standard
// error. Returns the program's exit code.
int RunApplicationObject(LPCSTR modulePath, std::vector<std::string> arguments);
}  // namespace tolvern::afx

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
    // The command line's arguments after the program's name, as the system gave
    // them: on Linux, file names are the bytes of the names on disk.
    std::vector<std::string> m_arguments;

private:
    friend int tolvern::afx::RunApplicationObject(LPCSTR modulePath, std::vector<std::string> arguments);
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

#ifndef _WIN32
// The start-up over a driver: RunApplicationObject with the driver installed. (On
// Windows the layer is user32's own and needs none.)
int AfxRunApplication(LPCSTR modulePath, tolvern::platform::Driver& driver,
                      std::vector<std::string> arguments = {});
#endif
