#include "platform/afx/DialogBuilder.h"

#include "platform/afx/DialogUnits.h"
#include "platform/afx/Wnd.h"

namespace tolvern::afx {
namespace {

using platform::ControlKind;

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

platform::ControlSpec SpecOf(const DialogItemTemplate& item, const WindowRecord& w)
{
    platform::ControlSpec spec;
    spec.id = item.id;
    spec.kind = w.kind;
    spec.text = item.text;
    spec.rect = w.rect;
    spec.align = AlignOf(item, w.windowClass);
    spec.border = (item.style & WS_BORDER) != 0;
    spec.autoScroll = w.windowClass == WindowClass::Edit && (item.style & ES_AUTOHSCROLL);
    spec.visible = (item.style & WS_VISIBLE) != 0;
    spec.enabled = (item.style & WS_DISABLED) == 0;
    spec.takesFocus = w.windowClass != WindowClass::Static;
    spec.style = item.style;
    return spec;
}

bool AddControl(WindowRecord& dialog, const DialogItemTemplate& item, BaseUnits base)
{
    WindowClass windowClass;
    ControlKind kind;
    if (!ClassOf(item, windowClass, kind)) return false;
    WindowRecord& w = NewWindowRecord(windowClass, dialog.handle);
    w.kind = kind;
    w.id = item.id;
    w.style = item.style;
    w.rect = DialogUnitsToPixels(item.x, item.y, item.cx, item.cy, base);
    if (kind == ControlKind::PushButton && (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON && dialog.defaultId == 0)
        dialog.defaultId = item.id;
    return TheDriver().CreateControl(KeyOf(dialog.handle), KeyOf(w.handle), SpecOf(item, w));
}

platform::DialogWindowSpec WindowSpecOf(const DialogTemplate& t, const WindowRecord& dialog)
{
    platform::DialogWindowSpec spec;
    spec.caption = t.caption;
    spec.font = platform::FontSpec{t.fontName, t.pointSize, t.weight, t.italic, t.charset};
    spec.clientSize = platform::PixelSize{dialog.rect.width, dialog.rect.height};
    // A template at 0,0 with no other placement is centred by the platform.
    spec.centred = (t.x == 0 && t.y == 0) || (t.style & DS_CENTER);
    spec.hasCloseBox = (t.style & WS_SYSMENU) != 0;
    spec.hasMinimizeBox = (t.style & WS_MINIMIZEBOX) != 0;
    spec.acceptsFiles = (t.exStyle & WS_EX_ACCEPTFILES) != 0;
    spec.style = t.style;
    spec.exStyle = t.exStyle;
    return spec;
}

}  // namespace

WindowRecord* BuildDialog(const DialogTemplate& t, CWnd& owner)
{
    platform::Driver& driver = TheDriver();
    const BaseUnits base = BaseUnitsFrom(driver.MeasureFont(
        platform::FontSpec{t.fontName, t.pointSize, t.weight, t.italic, t.charset}));
    WindowRecord& dialog = NewWindowRecord(WindowClass::Dialog, nullptr);
    dialog.id = t.id;
    dialog.style = t.style;
    dialog.exStyle = t.exStyle;
    dialog.rect = DialogUnitsToPixels(0, 0, t.cx, t.cy, base);
    const HWND handle = dialog.handle;
    if (!driver.CreateDialogWindow(KeyOf(handle), WindowSpecOf(t, dialog))) {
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
    dialog.attached = &owner;
    owner.m_hWnd = handle;
    return &dialog;
}

}  // namespace tolvern::afx
