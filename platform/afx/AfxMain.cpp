// The program's entry point: finds a backend that can show windows, then starts the
// application object.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "codepage/AnsiText.h"
#include "platform/Driver.h"
#include "platform/Messages.h"
#include "platform/SignalCleanup.h"
#include "platform/afx/WinApp.h"

int main(int argc, char** argv)
{
    const std::string program = argc > 0 && argv[0] ? argv[0] : "tolvern";
    // The one line said when no window can open follows the locale; the dialog's
    // own texts are Japanese whatever it is.
    tolvern::SetUpMessages();
    std::string whyNot;
    std::unique_ptr<tolvern::platform::Driver> driver = tolvern::platform::CreateWindowedDriver(whyNot);
    if (!driver) {
        const std::string name = program.substr(program.find_last_of('/') + 1);
        std::fprintf(stderr, "%s: %s\n", name.c_str(), whyNot.c_str());
        return 1;
    }
    // A run's unfinished files go when the program is interrupted.
    tolvern::InstallSignalCleanup();
    // Inside, paths are code page 932 like every other text.
    return AfxRunApplication(tolvern::Utf8ToAnsiText(program).c_str(), *driver,
                             std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
}
