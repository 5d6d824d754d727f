// The modal dialog on Windows: the dialog manager of user32 makes it from the
// program's own DIALOG resource and runs it (Tab, arrows, Enter, Esc, the default
// button are its own); the object takes the window's messages from WM_INITDIALOG on.
#include <string>

#include "platform/afx/WinApp.h"
#include "platform/afx/Wnd.h"

namespace {

// A dialog that OnInitDialog did not move goes to the middle of its screen's work
// area, as the framework places dialogs (the template puts it at 0,0).
void CentreIfNotMoved(HWND hDlg, const RECT& before)
{
    RECT now;
    ::GetWindowRect(hDlg, &now);
    if (!::EqualRect(&now, &before)) return;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!::GetMonitorInfoW(::MonitorFromWindow(hDlg, MONITOR_DEFAULTTOPRIMARY), &monitor)) return;
    const RECT& area = monitor.rcWork;
    const int width = now.right - now.left, height = now.bottom - now.top;
    ::SetWindowPos(hDlg, nullptr, area.left + (area.right - area.left - width) / 2,
                   area.top + (area.bottom - area.top - height) / 2, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The dialog procedure. Once the object is attached, every message reaches it first
// and what it leaves comes back here through the dialog manager: FALSE, "not
// handled", lets the manager do what it does by default.
INT_PTR CALLBACK AttachOnInit(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_INITDIALOG) return FALSE;
    auto* dialog = reinterpret_cast<CDialog*>(lParam);
    if (!dialog->SubclassWindow(hDlg)) {
        ::EndDialog(hDlg, -1);
        return FALSE;
    }
    RECT placed;
    ::GetWindowRect(hDlg, &placed);
    // TRUE: the dialog manager gives the focus to the control in wParam.
    const LRESULT focusFirst = dialog->WindowProc(WM_INITDIALOG, wParam, 0);
    CentreIfNotMoved(hDlg, placed);
    return focusFirst;
}

}  // namespace

INT_PTR CDialog::DoModal()
{
    const HWND owner = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr;
    m_nModalResult = -1;
    const INT_PTR result = ::DialogBoxParamW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(m_nIDTemplate), owner,
                                             &AttachOnInit, reinterpret_cast<LPARAM>(this));
    if (result == -1) {
        tolvern::afx::NoteStartFailure("cannot open dialog " + std::to_string(m_nIDTemplate) +
                                       ": Windows error " + std::to_string(::GetLastError()));
    }
    return result;
}

void CDialog::EndDialog(int nResult)
{
    m_nModalResult = nResult;
    if (m_hWnd) ::EndDialog(m_hWnd, nResult);
}
