// The layer's own record of every window it made: what a handle stands for, and the
// state the layer owns (check states, icons, the default button). Internal to the
// layer; the program sees handles and the classes of Afx.h only.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/Driver.h"
#include "platform/afx/Win32.h"

class CWnd;

// What the opaque handles of Win32.h point to.
struct HICON__ {
    const tolvern::platform::IconImage* image;
};
struct HDC__ {
    HWND window;
};
struct HDROP__ {
    std::vector<std::string> paths;  // as on disk; DragQueryFileA gives their 932 form
};

namespace tolvern::afx {

enum class WindowClass { Dialog, Edit, Static, Button };

struct WindowRecord {
    WindowRecord();
    ~WindowRecord();

    HWND handle = nullptr;
    WindowClass windowClass = WindowClass::Dialog;
    platform::ControlKind kind = platform::ControlKind::Static;
    HWND parent = nullptr;  // the dialog, for a control
    int id = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    platform::PixelRect rect;  // a control's place in its dialog; a dialog's client size
    WPARAM check = BST_UNCHECKED;
    bool hasDefaultLook = false;
    CWnd* attached = nullptr;          // the object that receives its messages, if any
    std::unique_ptr<CWnd> wrapper;     // handed out by CWnd::GetDlgItem when nothing is attached

    // Dialogs only.
    std::vector<HWND> children;  // in template order
    int defaultId = 0;           // the default push button, 0 when none
    HICON icons[2] = {nullptr, nullptr};  // indexed by ICON_SMALL, ICON_BIG
    bool painting = false;
};

platform::WindowKey KeyOf(HWND handle);
HWND HandleOf(platform::WindowKey key);

// Null for a handle that names no window (never made, or destroyed).
WindowRecord* FindWindowRecord(HWND handle);
WindowRecord& NewWindowRecord(WindowClass windowClass, HWND parent);
// Forgets the window and its children, detaching their objects.
void DeleteWindowRecord(HWND handle);

// The backend in use. Installing one also gives it the layer's event sink; null
// uninstalls. HasDriver is false until one is installed.
void InstallDriver(platform::Driver* driver);
bool HasDriver();
platform::Driver& TheDriver();

inline bool IsButton(const WindowRecord& w) { return w.windowClass == WindowClass::Button; }
inline bool IsPushButton(const WindowRecord& w)
{
    return IsButton(w) && w.kind == platform::ControlKind::PushButton;
}
inline bool IsEnabledAndVisible(const WindowRecord& w)
{
    return (w.style & WS_VISIBLE) && !(w.style & WS_DISABLED);
}

}  // namespace tolvern::afx
