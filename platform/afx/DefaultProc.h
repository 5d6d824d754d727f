// What a window does with a message that no message map took: the behaviour of
// its window class (dialog, edit box, label, button).
#pragma once
#include "platform/afx/Win32.h"

namespace tolvern::afx {

LRESULT DefaultWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace tolvern::afx
