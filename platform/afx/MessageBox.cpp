// AfxMessageBox: the Win32 box types, turned into the driver's terms and back.
#include "platform/afx/WinApp.h"
#include "platform/afx/WindowTable.h"

namespace {

using tolvern::platform::MessageAnswer;
using tolvern::platform::MessageButtons;
using tolvern::platform::MessageIcon;

MessageButtons ButtonsOf(UINT type)
{
    // The low four bits are one number, not separate flags, so they are compared as a whole; a
    // value not listed gets a plain OK box.
    switch (type & 0xF) {
    case MB_OKCANCEL: return MessageButtons::OkCancel;
    case MB_YESNOCANCEL: return MessageButtons::YesNoCancel;
    case MB_YESNO: return MessageButtons::YesNo;
    default: return MessageButtons::Ok;
    }
}

MessageIcon IconOf(UINT type)
{
    switch (type & 0xF0) {
    case MB_ICONHAND: return MessageIcon::Error;
    case MB_ICONQUESTION: return MessageIcon::Question;
    case MB_ICONEXCLAMATION: return MessageIcon::Warning;
    case MB_ICONASTERISK: return MessageIcon::Information;
    default: return MessageIcon::None;
    }
}

int IdOf(MessageAnswer answer)
{
    switch (answer) {
    case MessageAnswer::Cancel: return IDCANCEL;
    case MessageAnswer::Yes: return IDYES;
    case MessageAnswer::No: return IDNO;
    default: return IDOK;
    }
}

}  // namespace

int AfxMessageBox(LPCSTR lpszText, UINT nType)
{
    // Without a driver no box is shown, and 0 matches none of the button ids that IdOf returns.
    if (!tolvern::afx::HasDriver()) return 0;
    tolvern::platform::MessageBoxDesc desc;
    desc.text = lpszText ? lpszText : "";
    CWinApp* app = AfxGetApp();
    desc.caption = app && app->m_pszAppName ? app->m_pszAppName : "";
    desc.buttons = ButtonsOf(nType);
    desc.icon = IconOf(nType);
    // The third hexadecimal digit is the index of the default button, counted from 0: 0x100 gives
    // 1, the second button.
    desc.defaultButton = static_cast<int>((nType & 0xF00) >> 8);
    CWnd* owner = AfxGetMainWnd();
    // The key 0 stands for no owner when there is no main window yet.
    const auto ownerKey = owner ? tolvern::afx::KeyOf(owner->m_hWnd) : 0;
    return IdOf(tolvern::afx::TheDriver().ShowMessageBox(ownerKey, desc));
}
