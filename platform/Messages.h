// The programs' own messages follow the locale through gettext: the catalogue
// built from po/ gives them in the user's language (Japanese under a ja locale),
// English otherwise. The dialog's own texts are not among them: the dialog shows
// them in Japanese whatever the locale.
#pragma once
#include <libintl.h>

#include <string>
#include <vector>

#define _(text) gettext(text)

namespace tolvern {

// Picks the catalogue for the user's locale: LC_MESSAGES decides the language;
// the messages are written in UTF-8 whatever the locale's character set.
void SetUpMessages();

// A translated message with each "%s" filled in by the next of `values`.
std::string FillIn(const char* message, const std::vector<std::string>& values);

}  // namespace tolvern
