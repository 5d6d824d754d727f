// The path of a dropped file, as the program keeps it.
#pragma once
#include "platform/afx/CString.h"
#include "platform/afx/Win32.h"

// File `iFile` of a drop, in code page 932: DragQueryFileA's path wherever that names
// the file exactly. Where the ANSI form loses characters (a "?" or a stand-in for a
// character code page 932 has not), it is the lossless 932 form of the system's own
// path (platform/PathName.h), which names the file exactly too. Empty when the drop
// has no such file.
CString AfxDragQueryPath(HDROP hDrop, UINT iFile);
