/*
 * Lends the string's own storage as a writable buffer, then cuts the length back to what the
 * borrower left in it.
 */
#include "platform/afx/CString.h"

#include <cstring>

LPSTR CStringA::GetBuffer(int nMinBufLength)
{
    if (nMinBufLength > GetLength()) m_data.resize(static_cast<std::size_t>(nMinBufLength), '\0');
    return m_data.data();
}

void CStringA::ReleaseBuffer(int nNewLength)
{
    std::size_t length = nNewLength < 0 ? std::strlen(m_data.c_str()) : static_cast<std::size_t>(nNewLength);
    if (length > m_data.size()) length = m_data.size();
    m_data.resize(length);
}
