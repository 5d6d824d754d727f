// Every line tolvern-cli says follows the locale (platform/Messages.h): its own
// messages, the report of a run, and the run's status texts, which under a ja locale
// read as the dialog shows them.
#pragma once
#include "platform/Messages.h"

#include <string_view>

namespace tolvern::cli {
using tolvern::SetUpMessages;

// Whether the messages come from the Japanese catalogue: gettext gives the header of
// the catalogue in use for the empty text.
inline bool MessagesInJapanese()
{
    return std::string_view(_("")).find("Language: ja\n") != std::string_view::npos;
}
}  // namespace tolvern::cli
