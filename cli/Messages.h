// Every line tolvern-cli says follows the locale (platform/Messages.h): its own
// messages, the report of a run, and the run's status texts, which under a ja locale
// read as the dialog shows them.
#pragma once
#include "platform/Messages.h"

namespace tolvern::cli {
using tolvern::SetUpMessages;
}  // namespace tolvern::cli
