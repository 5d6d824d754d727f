/*
 * Answers messages by the rules of the window's class when no message map took them.
 * DefaultWindowProc finds the record, offers the message to TextMessage, which serves all classes
 * alike, and only then turns to the dialog or button rules; edit boxes and labels have nothing
 * beyond their text. Text lives in the driver, while check states and icons are kept in the record
 * and passed on to the driver. An unknown handle or message gives 0.
 */
#include "platform/afx/DefaultProc.h"

#include <cstring>
#include <string>

#include "codepage/Cp932.h"
#include "platform/afx/DialogManager.h"

namespace tolvern::afx {
namespace {

// Copies at most size - 1 bytes and a terminating zero, never splitting a
// double-byte character; returns the bytes copied.
LRESULT CopyText(const std::string& text, char* buffer, std::size_t size)
{
    if (!buffer || size == 0) return 0;
    std::size_t n = 0;
    while (n < text.size()) {
        std::size_t step = cp932::IsCodePageLeadByte(static_cast<unsigned char>(text[n])) && n + 1 < text.size() ? 2 : 1;
        // A character that does not fit whole ends the copy. With two double-byte characters and a
        // size of 4, the first fits (2 <= 3), the second would need 4 bytes, so 2 bytes and the
        // zero are written.
        if (n + step > size - 1) break;
        n += step;
    }
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<LRESULT>(n);
}

bool TextMessage(WindowRecord& w, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    platform::Driver& driver = TheDriver();
    switch (message) {
    case WM_SETTEXT:
        driver.SetText(KeyOf(w.handle), lParam ? reinterpret_cast<LPCSTR>(lParam) : "");
        result = TRUE;
        return true;
    case WM_GETTEXT:
        result = CopyText(driver.GetText(KeyOf(w.handle)), reinterpret_cast<LPSTR>(lParam), wParam);
        return true;
    case WM_GETTEXTLENGTH:
        result = static_cast<LRESULT>(driver.GetText(KeyOf(w.handle)).size());
        return true;
    default:
        return false;
    }
}

LRESULT ButtonProc(WindowRecord& w, UINT message, WPARAM wParam)
{
    switch (message) {
    case BM_GETCHECK:
        return static_cast<LRESULT>(w.check);
    case BM_SETCHECK:
        // Push buttons have no check state, so the message leaves them alone.
        if (w.kind == platform::ControlKind::CheckBox || w.kind == platform::ControlKind::RadioButton)
            SetCheckState(w, wParam);
        return 0;
    case BM_CLICK:
        ClickButton(w);
        return 0;
    default:
        return 0;
    }
}

LRESULT SetIcon(WindowRecord& dialog, WPARAM slot, HICON icon)
{
    const bool big = slot == ICON_BIG;
    HICON previous = dialog.icons[big ? 1 : 0];
    dialog.icons[big ? 1 : 0] = icon;
    TheDriver().SetWindowIcon(KeyOf(dialog.handle), big ? platform::IconSlot::Big : platform::IconSlot::Small,
                              icon ? icon->image : nullptr);
    return reinterpret_cast<LRESULT>(previous);
}

LRESULT DialogProc(WindowRecord& dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE:
        // Closing a dialog is the same as its Cancel command.
        return ::SendMessageA(dialog.handle, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    case WM_SETICON:
        return SetIcon(dialog, wParam, reinterpret_cast<HICON>(lParam));
    case WM_ICONERASEBKGND:
        // The flag is set only while Events::Paint sends WM_PAINT, so outside a paint nothing is
        // filled and the sender gets FALSE.
        if (!dialog.painting) return FALSE;
        TheDriver().FillBackground(KeyOf(dialog.handle));
        return TRUE;
    case DM_GETDEFID:
        // A plain 0 lacks the DC_HASDEFID mark in its high word, which makes the dialog manager
        // fall back to IDOK.
        if (dialog.defaultId == 0) return 0;
        return static_cast<LRESULT>(MAKEWPARAM(static_cast<WORD>(dialog.defaultId), DC_HASDEFID));
    default:
        return 0;
    }
}

}  // namespace

LRESULT DefaultWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowRecord* w = FindWindowRecord(hWnd);
    if (!w) return 0;
    LRESULT result = 0;
    if (TextMessage(*w, message, wParam, lParam, result)) return result;
    switch (w->windowClass) {
    case WindowClass::Dialog:
        return DialogProc(*w, message, wParam, lParam);
    case WindowClass::Button:
        return ButtonProc(*w, message, wParam);
    default:
        return 0;
    }
}

}  // namespace tolvern::afx
