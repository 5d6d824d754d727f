// Resource ids of the program: its dialog template, its icon and the controls of
// the dialog. The resource script res/Tolvern.resources uses the same numbers.
#pragma once

#define IDD_MAIN_DIALOG 102
#define IDR_MAINFRAME 128

#define IDC_EDIT_COUNT 1000
#define IDC_CHECK_FULLSTOP 1001
#define IDC_CHECK_KEEPLINEENDS 1002
#define IDC_CHECK_HALFWIDTH 1003
#define IDC_BUTTON_EXECUTE 1004
#define IDC_STATIC_STATUS 1005
#define IDC_BUTTON_CLOSE 1006
#define IDC_RADIO_UTF8 1007
#define IDC_RADIO_ANSI 1008
