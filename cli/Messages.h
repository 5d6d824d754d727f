// tolvern-cli's own messages follow the locale (platform/Messages.h). The status
// texts of a run come from the run and stay as the dialog shows them.
#pragma once
#include "platform/Messages.h"

namespace tolvern::cli {
using tolvern::SetUpMessages;
}  // namespace tolvern::cli
