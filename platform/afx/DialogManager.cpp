/*
 * Turns what the backend reports into the messages and commands a Win32 dialog expects. The one
 * Events object maps window keys back to records; button clicks end in ClickButton, which updates
 * check states and then sends WM_COMMAND to the parent, while Enter, Escape and F1 send it
 * directly. The order of a dialog's children decides both tab order and radio groups. Check states
 * live in the records, but the focus is asked of the driver each time, so UpdateDefaultLook must
 * run after the focus has moved.
 */
#include "platform/afx/DialogManager.h"

#include <algorithm>

#include "codepage/AnsiText.h"
#include "platform/PathName.h"
#include "platform/afx/WinApp.h"
#include "platform/afx/Wnd.h"

namespace tolvern::afx {
namespace {

using platform::ControlKind;
using platform::Key;

// Keeps the order of the handles, which the tab and group searches depend on, and skips a handle
// that no longer has a record.
std::vector<WindowRecord*> Children(const WindowRecord& dialog)
{
    std::vector<WindowRecord*> children;
    for (HWND h : dialog.children)
        if (WindowRecord* w = FindWindowRecord(h)) children.push_back(w);
    return children;
}

bool TakesFocus(const WindowRecord& w)
{
    return IsEnabledAndVisible(w) && w.windowClass != WindowClass::Static;
}

bool IsAutoRadio(const WindowRecord& w)
{
    return IsButton(w) && (w.style & BS_TYPEMASK) == BS_AUTORADIOBUTTON;
}

// The group of `control`: from the nearest control at or before it with WS_GROUP
// (or the first control) up to the next control with WS_GROUP.
std::vector<WindowRecord*> GroupOf(const WindowRecord& control)
{
    // The control must belong to a dialog that still has its record.
    std::vector<WindowRecord*> all = Children(*FindWindowRecord(control.parent));
    auto at = std::find(all.begin(), all.end(), &control);
    if (at == all.end()) return {};
    auto first = at;
    while (first != all.begin() && !((*first)->style & WS_GROUP)) --first;
    // With WS_GROUP on controls 0, 3 and 5, control 4 walks back to 3 and stops forward at 5,
    // which gives the group 3 and 4.
    auto last = at + 1;
    while (last != all.end() && !((*last)->style & WS_GROUP)) ++last;
    return {first, last};
}

// The arrow keys go round the group; from a radio button only to the other radio
// buttons of the group, so that they switch between them.
WindowRecord* NextInGroup(const WindowRecord& from, bool backwards)
{
    std::vector<WindowRecord*> group = GroupOf(from);
    const bool radiosOnly = from.kind == ControlKind::RadioButton;
    const std::size_t n = group.size();
    const std::size_t at = std::find(group.begin(), group.end(), &from) - group.begin();
    // Adding n before subtracting keeps the unsigned index from going below zero: from 0 backwards
    // in a group of 4, the first try is (0 + 4 - 1) % 4 = 3. Stopping before n means the starting
    // control is never its own neighbour.
    for (std::size_t step = 1; step < n; ++step) {
        WindowRecord* w = group[(backwards ? at + n - step : at + step) % n];
        if (TakesFocus(*w) && (!radiosOnly || w->kind == ControlKind::RadioButton)) return w;
    }
    return nullptr;
}

void SendCommand(WindowRecord& dialog, int id, HWND control)
{
    ::SendMessageA(dialog.handle, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                   reinterpret_cast<LPARAM>(control));
}

// Asked by message, so that a dialog's message map can answer in place of the stored defaultId.
int DefaultId(WindowRecord& dialog)
{
    LRESULT r = ::SendMessageA(dialog.handle, DM_GETDEFID, 0, 0);
    return HIWORD(static_cast<std::uintptr_t>(r)) == DC_HASDEFID ? LOWORD(static_cast<std::uintptr_t>(r)) : IDOK;
}

// Enter presses the focused push button, or else the default one.
void PressEnter(WindowRecord& dialog, WindowRecord* focus)
{
    if (focus && IsPushButton(*focus) && IsEnabledAndVisible(*focus)) {
        SendCommand(dialog, focus->id, focus->handle);
        return;
    }
    const int id = DefaultId(dialog);
    WindowRecord* button = FindWindowRecord(::GetDlgItem(dialog.handle, id));
    // A default button that is disabled or hidden swallows Enter. When no control has the id at
    // all, the command is still sent, with a null control, so IDOK works in a dialog without an OK
    // button.
    if (button && !IsEnabledAndVisible(*button)) return;
    SendCommand(dialog, id, button ? button->handle : nullptr);
}

bool MoveFocus(WindowRecord* to)
{
    if (!to) return false;
    FocusControl(*to);
    return true;
}

// True means the key is used up; false leaves it to the backend. Tab counts as used even when no
// control can take the focus.
bool Navigate(WindowRecord& dialog, WindowRecord* focus, Key key, platform::KeyModifiers mods)
{
    switch (key) {
    case Key::Tab:
        MoveFocus(NextTabStop(dialog, focus, mods.shift));
        return true;
    case Key::Left:
    case Key::Up:
    case Key::Right:
    case Key::Down: {
        // The edit box keeps the arrow keys for its caret.
        if (!focus || focus->windowClass == WindowClass::Edit) return false;
        WindowRecord* next = NextInGroup(*focus, key == Key::Left || key == Key::Up);
        // MoveFocus returns false for null, which guards the use of next after it. Clicking an
        // automatic radio button as the focus arrives selects it and tells the dialog, as a mouse
        // click would.
        if (MoveFocus(next) && IsAutoRadio(*next)) ClickButton(*next);
        return true;
    }
    default:
        return false;
    }
}

class Events final : public platform::DriverEvents {
public:
    void Clicked(platform::WindowKey control) override
    {
        WindowRecord* w = FindWindowRecord(HandleOf(control));
        if (w && IsButton(*w) && IsEnabledAndVisible(*w)) ClickButton(*w);
    }

    bool KeyPressed(platform::WindowKey dialogKey, Key key, platform::KeyModifiers mods) override
    {
        WindowRecord* dialog = FindWindowRecord(HandleOf(dialogKey));
        if (!dialog) return false;
        WindowRecord* focus = FindWindowRecord(HandleOf(TheDriver().GetFocus(dialogKey)));
        switch (key) {
        case Key::Enter:
            PressEnter(*dialog, focus);
            return true;
        case Key::Escape:
            SendCommand(*dialog, IDCANCEL, nullptr);
            return true;
        case Key::Space:
            // Space goes back to the backend when the focus is not on a button, so an edit box can
            // take it as text.
            if (!focus || !IsButton(*focus)) return false;
            ClickButton(*focus);
            return true;
        case Key::F1:
            ::SendMessageA(dialog->handle, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(ID_HELP), 0), 0);
            return true;
        default:
            return Navigate(*dialog, focus, key, mods);
        }
    }

    void FilesDropped(platform::WindowKey dialogKey, const std::vector<std::string>& paths) override
    {
        WindowRecord* dialog = FindWindowRecord(HandleOf(dialogKey));
        // Drops are ignored unless the dialog's template asked for them with WS_EX_ACCEPTFILES.
        if (!dialog || !(dialog->exStyle & WS_EX_ACCEPTFILES) || paths.empty()) return;
        // A name that would need a code when none is left is refused here, so the
        // program never stores a wrong name.
        if (!DiskPathToAnsi(paths.front())) {
            AfxMessageBox(Utf8ToAnsiText(kPathCodesUsedUpMessage).c_str(), MB_ICONEXCLAMATION | MB_OK);
            return;
        }
        // The drop lives as long as its message.
        HDROP__ drop{paths};
        ::SendMessageA(dialog->handle, WM_DROPFILES, reinterpret_cast<WPARAM>(&drop), 0);
    }

    void CloseRequested(platform::WindowKey dialog) override
    {
        ::SendMessageA(HandleOf(dialog), WM_CLOSE, 0, 0);
    }

    void FocusChanged(platform::WindowKey dialogKey, platform::WindowKey) override
    {
        if (WindowRecord* dialog = FindWindowRecord(HandleOf(dialogKey))) UpdateDefaultLook(*dialog);
    }

    void Paint(platform::WindowKey dialogKey) override
    {
        WindowRecord* dialog = FindWindowRecord(HandleOf(dialogKey));
        if (!dialog) return;
        dialog->painting = true;
        ::SendMessageA(dialog->handle, WM_PAINT, 0, 0);
        // The record is looked up again because a WM_PAINT handler may have destroyed the dialog,
        // which would leave the old pointer dangling.
        if ((dialog = FindWindowRecord(HandleOf(dialogKey)))) dialog->painting = false;
    }

    const platform::IconImage* DragIcon(platform::WindowKey dialog) override
    {
        auto icon = reinterpret_cast<HICON>(::SendMessageA(HandleOf(dialog), WM_QUERYDRAGICON, 0, 0));
        return icon ? icon->image : nullptr;
    }
};

}  // namespace

platform::DriverEvents& LayerEvents()
{
    static Events events;
    return events;
}

void SetCheckState(WindowRecord& button, WPARAM check)
{
    // The record is what BM_GETCHECK reads, so it is set even when there is no driver to show the
    // change.
    button.check = check;
    if (HasDriver()) TheDriver().SetCheck(KeyOf(button.handle), check == BST_CHECKED);
}

void ClickButton(WindowRecord& button)
{
    // Only the automatic types change state here; a plain check box or radio button just sends its
    // command and leaves the state to the program. The state changes before the command goes out,
    // so the handler already reads the new one.
    const DWORD type = button.style & BS_TYPEMASK;
    if (type == BS_AUTOCHECKBOX) {
        SetCheckState(button, button.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
    } else if (type == BS_AUTORADIOBUTTON) {
        for (WindowRecord* w : GroupOf(button))
            if (IsAutoRadio(*w)) SetCheckState(*w, w == &button ? BST_CHECKED : BST_UNCHECKED);
    }
    if (WindowRecord* dialog = FindWindowRecord(button.parent)) SendCommand(*dialog, button.id, button.handle);
}

WindowRecord* NextTabStop(const WindowRecord& dialog, const WindowRecord* from, bool backwards)
{
    std::vector<WindowRecord*> all = Children(dialog);
    const std::size_t n = all.size();
    if (n == 0) return nullptr;
    std::size_t at = std::find(all.begin(), all.end(), from) - all.begin();
    // With no focus, start just outside the list, so the first (or last) control counts.
    if (at == n) at = backwards ? 0 : n - 1;
    // Going up to n itself lets the search come back to its start: with 5 controls and the focus
    // on 2, step 5 gives (2 + 5) % 5 = 2, so a lone tab stop keeps the focus. Without a focus,
    // forwards starts at n - 1 and step 1 gives 0.
    for (std::size_t step = 1; step <= n; ++step) {
        WindowRecord* w = all[(backwards ? at + n - step : at + step) % n];
        if (TakesFocus(*w) && (w->style & WS_TABSTOP)) return w;
    }
    return nullptr;
}

void FocusControl(WindowRecord& control)
{
    TheDriver().SetFocus(KeyOf(control.handle));
    if (WindowRecord* dialog = FindWindowRecord(control.parent)) UpdateDefaultLook(*dialog);
}

void UpdateDefaultLook(WindowRecord& dialog)
{
    WindowRecord* focus = FindWindowRecord(HandleOf(TheDriver().GetFocus(KeyOf(dialog.handle))));
    const bool focusOnPushButton = focus && IsPushButton(*focus);
    for (WindowRecord* w : Children(dialog)) {
        if (!IsPushButton(*w)) continue;
        // The look follows the focus among push buttons, matching what Enter would press, and
        // returns to the default button once the focus is elsewhere.
        const bool look = focusOnPushButton ? w == focus : w->id == dialog.defaultId;
        // The driver is told only of changes, so repeated calls for the same focus cost no
        // redrawing requests.
        if (look == w->hasDefaultLook) continue;
        w->hasDefaultLook = look;
        TheDriver().SetDefaultLook(KeyOf(w->handle), look);
    }
}

}  // namespace tolvern::afx
