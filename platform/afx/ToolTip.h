// The tooltips of a dialog's controls, as MFC's CToolTipCtrl gives them: each tool is
// a control of the dialog, and the backend shows its text while the pointer rests on
// it. Over a driver the layer makes no window of its own for them; on Windows they are
// one tooltip control of comctl32 that watches the dialog itself. Either way no message
// needs relaying.
#pragma once
#include <vector>

#include "platform/afx/Win32.h"

class CWnd;

class CToolTipCtrl {
public:
    // Tooltips for the controls of `pParentWnd`, a dialog that exists.
    BOOL Create(CWnd* pParentWnd);
    // Makes `pWnd`, a control of the dialog, a tool with the text `lpszText` (code page
    // 932; '\n' breaks its lines; empty: no tip is shown).
    BOOL AddTool(CWnd* pWnd, LPCSTR lpszText = "");
    // The new text of a tool; nothing for a window that is none of this control's tools.
    void UpdateTipText(LPCSTR lpszText, CWnd* pWnd);

private:
    HWND m_hParent = nullptr;
    HWND m_hTip = nullptr;  // Windows only: the tooltip control
    std::vector<HWND> m_tools;
};
