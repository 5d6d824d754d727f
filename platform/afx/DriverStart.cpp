// The start-up of the layer over a driver, and the module handle it hands out.
#include "platform/afx/WinApp.h"
#include "platform/afx/WindowTable.h"

HINSTANCE AfxGetInstanceHandle()
{
    // The program is its only module; any fixed non-null value names it.
    static char module;
    return reinterpret_cast<HINSTANCE>(&module);
}

int AfxRunApplication(LPCSTR modulePath, tolvern::platform::Driver& driver,
                      std::vector<std::string> arguments)
{
    if (!AfxGetApp()) return 1;
    tolvern::afx::InstallDriver(&driver);
    const int exitCode = tolvern::afx::RunApplicationObject(modulePath, std::move(arguments));
    tolvern::afx::InstallDriver(nullptr);
    return exitCode;
}
