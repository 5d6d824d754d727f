// CFileFind: here only the question whether anything exists at a path.
#pragma once
#include <string>

#include "platform/afx/Win32.h"

class CFileFind {
public:
    // TRUE when something (a file, a folder, a link) is at `lpszName`, a code page
    // 932 path. Wildcards are not expanded: nothing in the program uses them.
    BOOL FindFile(LPCSTR lpszName);
    void Close();

private:
    std::string m_found;
};
