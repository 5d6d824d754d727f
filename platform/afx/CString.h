// The ANSI string class: a byte string in code page 932 that can lend its buffer to
// a Win32 call (GetBuffer, ReleaseBuffer).
#pragma once
#include <string>

#include "platform/afx/Win32.h"

class CStringA {
public:
    CStringA() = default;
    CStringA(LPCSTR text) : m_data(text ? text : "") {}  // NOLINT: converts like the original

    int GetLength() const { return static_cast<int>(m_data.size()); }
    BOOL IsEmpty() const { return m_data.empty(); }
    void Empty() { m_data.clear(); }

    // A writable buffer of at least nMinBufLength bytes holding the current text.
    // Until ReleaseBuffer, the string's length is the buffer's.
    LPSTR GetBuffer(int nMinBufLength);
    // Ends the loan: the length becomes nNewLength, or with -1 the length up to the
    // first zero byte in the buffer.
    void ReleaseBuffer(int nNewLength = -1);

    operator LPCSTR() const { return m_data.c_str(); }
    CStringA& operator=(LPCSTR text)
    {
        m_data = text ? text : "";
        return *this;
    }
    CStringA& operator+=(LPCSTR text)
    {
        m_data += text ? text : "";
        return *this;
    }
    friend bool operator==(const CStringA& a, const CStringA& b) { return a.m_data == b.m_data; }

private:
    std::string m_data;
};

using CString = CStringA;
