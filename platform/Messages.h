// The programs' own messages follow the locale through gettext: the catalogue
// built from po/ gives them in the user's language (Japanese under a ja locale),
// English otherwise. On Windows the Japanese catalogue is built into the program
// and the user's language for the interface decides. The dialog's own texts are not
// among them: the dialog shows them in Japanese whatever the locale.
#pragma once
#include <string>
#include <vector>

#ifdef _WIN32
#define _(text) ::tolvern::Translated(text)
#define ngettext(one, many, n) ::tolvern::TranslatedPlural(one, many, n)
#else
#include <libintl.h>
#define _(text) gettext(text)
#endif

namespace tolvern {

#ifdef _WIN32
// The message in the user's language, as gettext and ngettext give it.
const char* Translated(const char* english);
const char* TranslatedPlural(const char* one, const char* many, unsigned long n);
#endif

// Picks the catalogue for the user's locale: LC_MESSAGES decides the language;
// the messages are written in UTF-8 whatever the locale's character set.
void SetUpMessages();

// A translated message with each "%s" filled in by the next of `values`.
std::string FillIn(const char* message, const std::vector<std::string>& values);

}  // namespace tolvern
