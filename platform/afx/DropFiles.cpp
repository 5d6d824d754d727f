#include "platform/afx/DropFiles.h"

CString AfxDragQueryPath(HDROP hDrop, UINT iFile)
{
    // The layer's DragQueryFileA gives the lossless form already.
    CString path;
    const UINT length = ::DragQueryFileA(hDrop, iFile, nullptr, 0);
    ::DragQueryFileA(hDrop, iFile, path.GetBuffer(static_cast<int>(length) + 1), length + 1);
    path.ReleaseBuffer();
    return path;
}
