// tolvern-cli's own messages follow the locale (platform/Messages.h). The status
// texts of a run come from the run and stay as the dialog shows them.
#pragma once
#include "platform/Messages.h"

#include <string_view>

namespace tolvern::cli {
using tolvern::SetUpMessages;

// Whether the messages come from the Japanese catalogue: gettext gives the header of
// the catalogue in use for the empty text.
inline bool MessagesInJapanese()
{
    return std::string_view(gettext("")).find("Language: ja\n") != std::string_view::npos;
}
}  // namespace tolvern::cli
