/*
 * Builds a dialog in two layers at once: a window record for each window, and the matching driver
 * window described in pixels. BuildDialog measures the template's font to get the base units,
 * makes the dialog, then adds the controls in template order through AddControl. ClassOf picks the
 * class and kind, and the Desc functions translate style bits into the driver's terms. A failure
 * at any step takes down what was made, and the owner is attached only when everything exists.
 */
#include "platform/afx/DialogBuilder.h"

#include "platform/afx/DialogUnits.h"
#include "platform/afx/Wnd.h"

namespace tolvern::afx {
namespace {

using platform::ControlKind;

// Any class name other than EDIT and STATIC is treated as a button, whose kind then comes from the
// type bits of the style. False makes the whole dialog fail, not just this control.
bool ClassOf(const DialogItemTemplate& item, WindowClass& windowClass, ControlKind& kind)
{
    if (item.className == "EDIT") {
        windowClass = WindowClass::Edit;
        kind = ControlKind::Edit;
        return true;
    }
    if (item.className == "STATIC") {
        windowClass = WindowClass::Static;
        kind = ControlKind::Static;
        return true;
    }
    windowClass = WindowClass::Button;
    switch (item.style & BS_TYPEMASK) {
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON: kind = ControlKind::PushButton; return true;
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX: kind = ControlKind::CheckBox; return true;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: kind = ControlKind::RadioButton; return true;
    default: return false;  // group boxes and the like: nothing here uses them
    }
}

platform::TextAlign AlignOf(const DialogItemTemplate& item, WindowClass windowClass)
{
    if (windowClass != WindowClass::Static) return platform::TextAlign::Left;
    switch (item.style & SS_TYPEMASK) {
    case SS_CENTER: return platform::TextAlign::Center;
    case SS_RIGHT: return platform::TextAlign::Right;
    default: return platform::TextAlign::Left;
    }
}

platform::ControlDesc DescOf(const DialogItemTemplate& item, const WindowRecord& w)
{
    platform::ControlDesc desc;
    desc.id = item.id;
    desc.kind = w.kind;
    desc.text = item.text;
    desc.rect = w.rect;
    desc.align = AlignOf(item, w.windowClass);
    desc.border = (item.style & WS_BORDER) != 0;
    // ES_AUTOHSCROLL has a meaning only for edit boxes; the same bit in another class's style must
    // not count.
    desc.autoScroll = w.windowClass == WindowClass::Edit && (item.style & ES_AUTOHSCROLL);
    desc.visible = (item.style & WS_VISIBLE) != 0;
    desc.enabled = (item.style & WS_DISABLED) == 0;
    desc.takesFocus = w.windowClass != WindowClass::Static;
    desc.style = item.style;
    return desc;
}

bool AddControl(WindowRecord& dialog, const DialogItemTemplate& item, BaseUnits base)
{
    WindowClass windowClass;
    ControlKind kind;
    if (!ClassOf(item, windowClass, kind)) return false;
    // The reference to the dialog's record is used again after this call and for each later
    // control, so adding a record must not move the existing ones.
    WindowRecord& w = NewWindowRecord(windowClass, dialog.handle);
    w.kind = kind;
    w.id = item.id;
    w.style = item.style;
    w.rect = DialogUnitsToPixels(item.x, item.y, item.cx, item.cy, base);
    // The first BS_DEFPUSHBUTTON in the template wins: with two of them, ids 5 and 7 in that
    // order, defaultId stays 5.
    if (kind == ControlKind::PushButton && (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON && dialog.defaultId == 0)
        dialog.defaultId = item.id;
    return TheDriver().CreateControl(KeyOf(dialog.handle), KeyOf(w.handle), DescOf(item, w));
}

platform::DialogWindowDesc WindowDescOf(const DialogTemplate& t, const WindowRecord& dialog)
{
    platform::DialogWindowDesc desc;
    desc.caption = t.caption;
    desc.font = platform::FontDesc{t.fontName, t.pointSize, t.weight, t.italic, t.charset};
    desc.clientSize = platform::PixelSize{dialog.rect.width, dialog.rect.height};
    // A template at 0,0 with no other placement is centred by the platform.
    desc.centred = (t.x == 0 && t.y == 0) || (t.style & DS_CENTER);
    desc.hasCloseBox = (t.style & WS_SYSMENU) != 0;
    desc.hasMinimizeBox = (t.style & WS_MINIMIZEBOX) != 0;
    desc.acceptsFiles = (t.exStyle & WS_EX_ACCEPTFILES) != 0;
    desc.style = t.style;
    desc.exStyle = t.exStyle;
    return desc;
}

}  // namespace

WindowRecord* BuildDialog(const DialogTemplate& t, CWnd& owner)
{
    platform::Driver& driver = TheDriver();
    // Dialog units depend on the font, so it is measured before any rectangle is worked out. The
    // dialog and its controls must share the same base to keep their proportions.
    const BaseUnits base = BaseUnitsFrom(driver.MeasureFont(
        platform::FontDesc{t.fontName, t.pointSize, t.weight, t.italic, t.charset}));
    WindowRecord& dialog = NewWindowRecord(WindowClass::Dialog, nullptr);
    dialog.id = t.id;
    dialog.style = t.style;
    dialog.exStyle = t.exStyle;
    dialog.rect = DialogUnitsToPixels(0, 0, t.cx, t.cy, base);
    const HWND handle = dialog.handle;
    if (!driver.CreateDialogWindow(KeyOf(handle), WindowDescOf(t, dialog))) {
        DeleteWindowRecord(handle);
        return nullptr;
    }
    for (const DialogItemTemplate& item : t.items) {
        if (!AddControl(dialog, item, base)) {
            driver.DestroyDialogWindow(KeyOf(handle));
            DeleteWindowRecord(handle);
            return nullptr;
        }
    }
    // Attached last, so a failed build leaves the owner's m_hWnd as it was and CDialog::Create can
    // be tried again.
    dialog.attached = &owner;
    owner.m_hWnd = handle;
    return &dialog;
}

}  // namespace tolvern::afx
