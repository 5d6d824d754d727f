// The program's entry point on Windows: the application object runs on user32
// itself, with its arguments from the wide command line.
#include <optional>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "platform/PathName.h"
#include "platform/SignalCleanup.h"
#include "platform/afx/WinApp.h"
#include "platform/windows/Wide.h"

namespace {

// The executable's path in code page 932, which names the application.
std::string ModulePath()
{
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = 0;
    while ((length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) == path.size())
        path.resize(path.size() * 2);
    path.resize(length);
    const std::optional<std::string> ansi = tolvern::DiskPathToAnsi(tolvern::windows::Utf8FromWide(path));
    return ansi ? *ansi : "tolvern";
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    // A run's unfinished files go when the program is told to end.
    tolvern::InstallSignalCleanup();
    // File names as UTF-8 of the wide command line, after the program's own name.
    std::vector<std::string> arguments = tolvern::ProgramArguments(0, nullptr);
    if (!arguments.empty()) arguments.erase(arguments.begin());
    return tolvern::afx::RunApplicationObject(ModulePath().c_str(), std::move(arguments));
}
