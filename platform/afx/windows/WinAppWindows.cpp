// The calls that reach the application on Windows: the module is the executable,
// and AfxMessageBox is user32's own message box over the main window.
#include "platform/afx/WinApp.h"

HINSTANCE AfxGetInstanceHandle()
{
    return ::GetModuleHandleW(nullptr);
}

int AfxMessageBox(LPCSTR lpszText, UINT nType)
{
    CWinApp* app = AfxGetApp();
    CWnd* owner = AfxGetMainWnd();
    return ::MessageBoxA(owner ? owner->GetSafeHwnd() : nullptr, lpszText,
                         app && app->m_pszAppName ? app->m_pszAppName : "", nType);
}
