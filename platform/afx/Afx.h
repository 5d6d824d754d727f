// Everything the program's code uses of the layer: the Win32 types and calls, the
// application and window classes, the string class, CFileFind, the tooltips and the
// path of a dropped file.
#pragma once
#include "platform/afx/CString.h"
#include "platform/afx/DropFiles.h"
#include "platform/afx/FileFind.h"
#include "platform/afx/MessageMap.h"
#include "platform/afx/ToolTip.h"
#include "platform/afx/Win32.h"
#include "platform/afx/WinApp.h"
#include "platform/afx/Wnd.h"
