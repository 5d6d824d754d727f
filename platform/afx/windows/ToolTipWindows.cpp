// The tooltips on Windows: one comctl32 tooltip control over the dialog. Each tool is
// the rectangle of a control on the dialog, named by its id, because a label lets the
// mouse through to the dialog and would never see the pointer itself.
#include "platform/afx/ToolTip.h"

#include <algorithm>

#include "platform/afx/Wnd.h"
// After windows.h, which it needs.
#include <commctrl.h>

namespace {

// Wide enough for the longest line of a report; '\n' breaks the lines within it.
constexpr int kMaxTipWidth = 480;

TOOLINFOA ToolOf(HWND dialog, HWND control, LPCSTR text)
{
    TOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_SUBCLASS;
    tool.hwnd = dialog;
    tool.uId = static_cast<UINT_PTR>(::GetDlgCtrlID(control));
    ::GetWindowRect(control, &tool.rect);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&tool.rect), 2);
    tool.lpszText = const_cast<LPSTR>(text);
    return tool;
}

}  // namespace

BOOL CToolTipCtrl::Create(CWnd* pParentWnd)
{
    const HWND parent = pParentWnd ? pParentWnd->GetSafeHwnd() : nullptr;
    if (!::IsWindow(parent)) return FALSE;
    INITCOMMONCONTROLSEX classes{sizeof classes, ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&classes);
    m_hTip = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, parent, nullptr,
                               ::GetModuleHandleW(nullptr), nullptr);
    if (!m_hTip) return FALSE;
    ::SendMessageA(m_hTip, TTM_SETMAXTIPWIDTH, 0, kMaxTipWidth);
    m_hParent = parent;
    m_tools.clear();
    return TRUE;
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCSTR lpszText)
{
    const HWND control = pWnd ? pWnd->GetSafeHwnd() : nullptr;
    if (!m_hTip || !::IsWindow(control) || ::GetParent(control) != m_hParent) return FALSE;
    if (std::find(m_tools.begin(), m_tools.end(), control) != m_tools.end()) {
        UpdateTipText(lpszText, pWnd);
        return TRUE;
    }
    TOOLINFOA tool = ToolOf(m_hParent, control, lpszText ? lpszText : "");
    if (!::SendMessageA(m_hTip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool))) return FALSE;
    m_tools.push_back(control);
    return TRUE;
}

void CToolTipCtrl::UpdateTipText(LPCSTR lpszText, CWnd* pWnd)
{
    const HWND control = pWnd ? pWnd->GetSafeHwnd() : nullptr;
    if (std::find(m_tools.begin(), m_tools.end(), control) == m_tools.end() || !::IsWindow(control)) return;
    TOOLINFOA tool = ToolOf(m_hParent, control, lpszText ? lpszText : "");
    ::SendMessageA(m_hTip, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
}
