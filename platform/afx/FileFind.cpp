/*
 * Remembers a path when something exists there, after first forgetting the previous one.
 */
#include "platform/afx/FileFind.h"

#include "platform/AnsiFile.h"

BOOL CFileFind::FindFile(LPCSTR lpszName)
{
    Close();
    if (!lpszName || !tolvern::AnsiPathExists(lpszName)) return FALSE;
    m_found = lpszName;
    return TRUE;
}

void CFileFind::Close()
{
    m_found.clear();
}
