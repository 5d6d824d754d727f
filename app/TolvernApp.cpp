#include "app/TolvernApp.h"

#include "app/CommandLineFile.h"
#include "app/TolvernDlg.h"

BEGIN_MESSAGE_MAP(CTolvernApp, CWinApp)
    ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

// No name given: the application is named after its executable.
CTolvernApp::CTolvernApp() = default;

CTolvernApp theApp;

CString g_strDroppedPath;

BOOL CTolvernApp::InitInstance()
{
    // "tolvern FILE" opens the dialog as if FILE had been dropped on it.
    if (!m_arguments.empty()) {
        if (const auto path = DroppedPathFromArgument(m_arguments.front())) g_strDroppedPath = path->c_str();
    }
    CTolvernDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    // The program ends with the dialog instead of entering a message loop.
    return FALSE;
}
