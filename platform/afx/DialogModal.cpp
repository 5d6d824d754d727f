// The modal dialog over the layer: built from its template through the driver, run
// in the driver's modal loop.
#include "platform/afx/DialogBuilder.h"
#include "platform/afx/DialogManager.h"
#include "platform/afx/Resources.h"
#include "platform/afx/WinApp.h"
#include "platform/afx/Wnd.h"

using namespace tolvern::afx;

INT_PTR CDialog::DoModal()
{
    if (!Create()) {
        const std::string why = ResourceProblem();
        NoteStartFailure("cannot open dialog " + std::to_string(m_nIDTemplate) + (why.empty() ? "" : ": " + why));
        return -1;
    }
    m_nModalResult = -1;
    m_bEnded = false;
    if (SendMessage(WM_INITDIALOG, 0, 0)) FocusFirstTabStop();
    if (WindowRecord* dialog = FindWindowRecord(m_hWnd)) UpdateDefaultLook(*dialog);
    if (!m_bEnded && m_hWnd) {
        const auto key = KeyOf(m_hWnd);
        TheDriver().ShowDialogWindow(key, true);
        m_bInModalLoop = true;
        TheDriver().RunModalLoop(key);
        m_bInModalLoop = false;
    }
    DestroyDialog();
    return m_nModalResult;
}

void CDialog::EndDialog(int nResult)
{
    m_nModalResult = nResult;
    if (m_bEnded) return;
    m_bEnded = true;
    if (m_bInModalLoop && m_hWnd) TheDriver().EndModalLoop(KeyOf(m_hWnd));
}

BOOL CDialog::Create()
{
    if (m_hWnd || !HasDriver()) return FALSE;
    const DialogTemplate* dialogTemplate = FindDialogTemplate(static_cast<int>(m_nIDTemplate));
    if (!dialogTemplate) return FALSE;
    return BuildDialog(*dialogTemplate, *this) ? TRUE : FALSE;
}

void CDialog::FocusFirstTabStop()
{
    WindowRecord* dialog = FindWindowRecord(m_hWnd);
    if (!dialog) return;
    if (WindowRecord* first = NextTabStop(*dialog, nullptr, false)) FocusControl(*first);
}

void CDialog::DestroyDialog()
{
    if (!m_hWnd) return;
    const HWND handle = m_hWnd;
    TheDriver().DestroyDialogWindow(KeyOf(handle));
    DeleteWindowRecord(handle);
}
