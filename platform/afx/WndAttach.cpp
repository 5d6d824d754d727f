// The layer's side of CWnd: objects attached to its window records.
#include "platform/afx/WindowTable.h"
#include "platform/afx/Wnd.h"

using tolvern::afx::FindWindowRecord;
using tolvern::afx::WindowRecord;

CWnd* CWnd::GetDlgItem(int id) const
{
    WindowRecord* control = FindWindowRecord(::GetDlgItem(m_hWnd, id));
    if (!control) return nullptr;
    if (control->attached) return control->attached;
    if (!control->wrapper) {
        control->wrapper = std::make_unique<CWnd>();
        control->wrapper->m_hWnd = control->handle;
    }
    return control->wrapper.get();
}

BOOL CWnd::SubclassWindow(HWND hWnd)
{
    WindowRecord* record = FindWindowRecord(hWnd);
    if (!record || m_hWnd) return FALSE;
    record->attached = this;
    m_hWnd = hWnd;
    return TRUE;
}

HWND CWnd::UnsubclassWindow()
{
    HWND hWnd = m_hWnd;
    if (WindowRecord* record = FindWindowRecord(hWnd); record && record->attached == this)
        record->attached = nullptr;
    m_hWnd = nullptr;
    return hWnd;
}
