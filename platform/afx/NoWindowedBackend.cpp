// Linked into the program when no windowed backend was built.
#include "platform/Driver.h"
#include "platform/Messages.h"

namespace tolvern::platform {

std::unique_ptr<Driver> CreateWindowedDriver(std::string& whyNot)
{
    whyNot = _("this build has no backend that can show windows, so the dialog cannot open");
    return nullptr;
}

}  // namespace tolvern::platform
