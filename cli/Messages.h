// tolvern-cli's own messages follow the locale through gettext (the catalogues
// are built from po/). The status texts of a run come from the run and stay as
// the dialog shows them.
#pragma once
#include <libintl.h>

#include <string>

#define _(text) gettext(text)

namespace tolvern::cli {

// Picks the catalogue for the user's locale: LC_MESSAGES decides the language;
// the messages are written in UTF-8 whatever the locale's character set.
void SetUpMessages();

// A translated message with its one "%s" filled in.
std::string Format(const char* message, const std::string& value);

}  // namespace tolvern::cli
