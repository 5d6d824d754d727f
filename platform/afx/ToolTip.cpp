#include "platform/afx/ToolTip.h"

#include <algorithm>

#include "platform/afx/WindowTable.h"
#include "platform/afx/Wnd.h"

using namespace tolvern::afx;

BOOL CToolTipCtrl::Create(CWnd* pParentWnd)
{
    WindowRecord* parent = pParentWnd ? FindWindowRecord(pParentWnd->GetSafeHwnd()) : nullptr;
    if (!parent || parent->windowClass != WindowClass::Dialog) return FALSE;
    m_hParent = parent->handle;
    m_tools.clear();
    return TRUE;
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCSTR lpszText)
{
    WindowRecord* tool = pWnd ? FindWindowRecord(pWnd->GetSafeHwnd()) : nullptr;
    if (!tool || !m_hParent || tool->parent != m_hParent) return FALSE;
    if (std::find(m_tools.begin(), m_tools.end(), tool->handle) == m_tools.end()) m_tools.push_back(tool->handle);
    UpdateTipText(lpszText, pWnd);
    return TRUE;
}

void CToolTipCtrl::UpdateTipText(LPCSTR lpszText, CWnd* pWnd)
{
    const HWND hWnd = pWnd ? pWnd->GetSafeHwnd() : nullptr;
    if (std::find(m_tools.begin(), m_tools.end(), hWnd) == m_tools.end() || !FindWindowRecord(hWnd)) return;
    TheDriver().SetTip(KeyOf(hWnd), lpszText ? lpszText : "");
}
