// What CWnd, the controls, data exchange and painting are on every system: Win32
// calls and the message map.
#include "platform/afx/Wnd.h"

CWnd::~CWnd()
{
    // Without this the window's record would keep a pointer to a destroyed object and send
    // messages to it.
    UnsubclassWindow();
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
}

void CWnd::SetWindowText(LPCSTR text)
{
    ::SetWindowTextA(m_hWnd, text);
}

int CWnd::GetWindowText(LPSTR buffer, int bufferSize) const
{
    return ::GetWindowTextA(m_hWnd, buffer, bufferSize);
}

BOOL CWnd::IsIconic() const
{
    return ::IsIconic(m_hWnd);
}

void CWnd::GetClientRect(LPRECT rect) const
{
    ::GetClientRect(m_hWnd, rect);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (OnWndMsg(message, wParam, lParam, &result)) return result;
    return DefWindowProc(message, wParam, lParam);
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_COMMAND) {
        // FALSE sends an unhandled command on to DefWindowProc.
        if (!OnCommand(wParam, lParam)) return FALSE;
        *result = 0;
        return TRUE;
    }
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(message, 0, 0);
    if (!entry) return FALSE;
    *result = entry->handler(this, wParam, lParam);
    return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM)
{
    // The low word is the control or command id, the high word the notification code, 0 for a
    // click.
    return OnCmdMsg(LOWORD(wParam), HIWORD(wParam));
}

void CWnd::OnPaint()
{
    DefWindowProc(WM_PAINT, 0, 0);
}

HCURSOR CWnd::OnQueryDragIcon()
{
    return reinterpret_cast<HCURSOR>(DefWindowProc(WM_QUERYDRAGICON, 0, 0));
}

void CWnd::OnDropFiles(HDROP hDropInfo)
{
    DefWindowProc(WM_DROPFILES, reinterpret_cast<WPARAM>(hDropInfo), 0);
}

int CButton::GetCheck() const
{
    return static_cast<int>(::SendMessageA(m_hWnd, BM_GETCHECK, 0, 0));
}

void CButton::SetCheck(int check)
{
    ::SendMessageA(m_hWnd, BM_SETCHECK, static_cast<WPARAM>(check), 0);
}

void DDX_Control(CDataExchange* pDX, int idc, CWnd& control)
{
    // Data exchange can run many times, but the binding is made once. Destroying the dialog clears
    // m_hWnd, so the same object can bind again when the dialog is reopened.
    if (control.m_hWnd) return;
    control.SubclassWindow(::GetDlgItem(pDX->m_pDlgWnd->m_hWnd, idc));
}

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd->m_hWnd)
{
    // On failure both m_hDC and m_ps.hdc are null, and the destructor's EndPaint then does
    // nothing.
    m_hDC = ::BeginPaint(m_hWnd, &m_ps);
}

CPaintDC::~CPaintDC()
{
    ::EndPaint(m_hWnd, &m_ps);
}
