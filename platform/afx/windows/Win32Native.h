// On Windows the program's Win32 types, constants and calls are the system's, with
// the two names the system's headers leave to the application framework. The ANSI
// names (SendMessage as SendMessageA) stay the default, as the program's texts are
// code page 932.
#pragma once
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shellapi.h>

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
inline constexpr UINT ID_HELP = 0xE146;
