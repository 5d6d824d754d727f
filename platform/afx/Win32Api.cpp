// The Win32 calls of Win32.h, on the layer's window records and the driver.
#include <algorithm>
#include <cstring>
#include <map>
#include <optional>

#include "platform/PathName.h"
#include "platform/afx/DefaultProc.h"
#include "platform/afx/Resources.h"
#include "platform/afx/WindowTable.h"
#include "platform/afx/Wnd.h"

using namespace tolvern::afx;
using tolvern::platform::SystemMetric;

// Delivers the message at once, within the call. An attached object gets it first through its
// virtual WindowProc and falls back on DefWindowProc; a window without one goes straight to the
// layer's default handling. A handle that names no window yields 0.
LRESULT SendMessageA(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowRecord* w = FindWindowRecord(hWnd);
    if (!w) return 0;
    if (w->attached) return w->attached->WindowProc(message, wParam, lParam);
    return DefaultWindowProc(hWnd, message, wParam, lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Calls the default handling directly: going through SendMessageA would lead back to the
    // attached object's WindowProc and recurse without end.
    return DefaultWindowProc(m_hWnd, message, wParam, lParam);
}

int GetWindowTextA(HWND hWnd, LPSTR buffer, int bufferSize)
{
    if (!buffer || bufferSize <= 0) return 0;
    // SendMessageA leaves the buffer alone when the handle names no window, so the caller still
    // gets an empty string.
    buffer[0] = '\0';
    return static_cast<int>(SendMessageA(hWnd, WM_GETTEXT, static_cast<WPARAM>(bufferSize),
                                         reinterpret_cast<LPARAM>(buffer)));
}

BOOL SetWindowTextA(HWND hWnd, LPCSTR text)
{
    return SendMessageA(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

HWND GetDlgItem(HWND hDlg, int id)
{
    WindowRecord* dialog = FindWindowRecord(hDlg);
    if (!dialog) return nullptr;
    // Looks at direct children in the order they were made, so the first match wins when ids
    // repeat.
    for (HWND child : dialog->children) {
        WindowRecord* w = FindWindowRecord(child);
        if (w && w->id == id) return child;
    }
    return nullptr;
}

HICON LoadIconW(HINSTANCE instance, LPCWSTR name)
{
    // Only the program's own icons, named by number; there are no stock icons.
    const auto id = reinterpret_cast<std::uintptr_t>(name);
    // A value above 0xFFFF is a real string pointer, that is, an icon named by text, which is
    // refused.
    if (!instance || id == 0 || id > 0xFFFF) return nullptr;
    // The returned handle is the address of a map entry. Entries of std::map do not move, so
    // handles stay valid and the same id gives the same handle each time.
    static std::map<int, HICON__> loaded;
    auto it = loaded.find(static_cast<int>(id));
    if (it == loaded.end()) {
        const tolvern::platform::IconImage* image = FindIconImage(static_cast<int>(id));
        if (!image) return nullptr;
        it = loaded.emplace(static_cast<int>(id), HICON__{image}).first;
    }
    return &it->second;
}

HDC BeginPaint(HWND hWnd, PAINTSTRUCT* paint)
{
    WindowRecord* w = FindWindowRecord(hWnd);
    if (!w || !paint) return nullptr;
    // The context holds only the window's handle and belongs to the caller until EndPaint deletes
    // it.
    paint->hdc = new HDC__{hWnd};
    paint->fErase = FALSE;
    RECT client;
    GetClientRect(hWnd, &client);
    // The whole client area is reported as needing paint, whatever part was exposed.
    paint->rcPaint = client;
    return paint->hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint)
{
    // A null hdc means BeginPaint failed and there is nothing to free. Call this once for each
    // successful BeginPaint.
    if (!paint || !paint->hdc) return FALSE;
    delete paint->hdc;
    return TRUE;
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon)
{
    if (!hdc || !icon) return FALSE;
    // Looked up again from the handle, so a window destroyed since BeginPaint is noticed instead
    // of being drawn on.
    WindowRecord* w = FindWindowRecord(hdc->window);
    // A backend draws only while it is painting the window.
    if (!w || !w->painting) return FALSE;
    TheDriver().DrawIcon(KeyOf(w->handle), x, y, *icon->image);
    return TRUE;
}

BOOL IsIconic(HWND hWnd)
{
    WindowRecord* w = FindWindowRecord(hWnd);
    // Controls answer FALSE here, since the driver's IsMinimized takes the key of a dialog.
    if (!w || w->windowClass != WindowClass::Dialog) return FALSE;
    return TheDriver().IsMinimized(KeyOf(hWnd)) ? TRUE : FALSE;
}

int GetSystemMetrics(int index)
{
    // TheDriver throws when no backend is installed, and metrics may be asked for before
    // AfxRunApplication installs one.
    if (!HasDriver()) return 0;
    switch (index) {
    case SM_CXICON: return TheDriver().GetSystemMetric(SystemMetric::IconWidth);
    case SM_CYICON: return TheDriver().GetSystemMetric(SystemMetric::IconHeight);
    case SM_CXSMICON: return TheDriver().GetSystemMetric(SystemMetric::SmallIconWidth);
    case SM_CYSMICON: return TheDriver().GetSystemMetric(SystemMetric::SmallIconHeight);
    default: return 0;
    }
}

BOOL GetClientRect(HWND hWnd, LPRECT rect)
{
    WindowRecord* w = FindWindowRecord(hWnd);
    if (!w || !rect) return FALSE;
    *rect = RECT{};
    if (w->windowClass == WindowClass::Dialog) {
        tolvern::platform::PixelSize size = TheDriver().GetClientSize(KeyOf(hWnd));
        rect->right = size.width;
        rect->bottom = size.height;
    } else {
        // A control's size comes from its record, without its position: one at x 10 with width 50
        // gives left 0 and right 50.
        rect->right = w->rect.width;
        rect->bottom = w->rect.height;
    }
    return TRUE;
}

UINT DragQueryFileA(HDROP drop, UINT index, LPSTR buffer, UINT bufferSize)
{
    if (!drop) return 0;
    // The count request must come before the range test, which would reject this index.
    if (index == 0xFFFFFFFF) return static_cast<UINT>(drop->paths.size());
    if (index >= drop->paths.size()) return 0;
    // The 932 form, which turns back into the very name on disk.
    const std::optional<std::string> converted = tolvern::DiskPathToAnsi(drop->paths[index]);
    if (!converted) {
        if (buffer && bufferSize > 0) buffer[0] = '\0';
        return 0;
    }
    const std::string& path = *converted;
    // The length excludes the terminator, so the caller must allocate one byte more.
    if (!buffer) return static_cast<UINT>(path.size());
    if (bufferSize == 0) return 0;
    // One byte is kept for the terminator: a 10-byte path and a buffer of 8 copy 7 bytes and
    // return 7. A zero size has already returned, as subtracting 1 from it would wrap round.
    const std::size_t n = std::min<std::size_t>(path.size(), bufferSize - 1);
    std::memcpy(buffer, path.data(), n);
    buffer[n] = '\0';
    return static_cast<UINT>(n);
}
