#include "platform/Process.h"

#include <windows.h>

#include "platform/windows/Wide.h"

namespace tolvern {

ProcessNumber CurrentProcessNumber()
{
    return GetCurrentProcessId();
}

bool ProcessHasEnded(ProcessNumber number)
{
    if (number <= 0 || number > 0xFFFFFFFF || number == GetCurrentProcessId()) return false;
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(number));
    // Windows says "invalid parameter" of a process number that no process has.
    if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

std::string MachineName()
{
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 256] = {};
    DWORD length = sizeof name / sizeof name[0];
    if (!GetComputerNameExW(ComputerNameDnsHostname, name, &length)) return "";
    return windows::Utf8FromWide(std::wstring_view(name, length));
}

}  // namespace tolvern
