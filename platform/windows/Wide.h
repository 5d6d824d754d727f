// What the Windows backend of the platform layer shares: names between the program's
// UTF-8 and Windows' UTF-16, and Windows' error codes as errno values.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace tolvern::windows {

// UTF-16 as UTF-8, without loss: an unpaired surrogate, which a Windows name may
// hold, becomes the three bytes UTF-8 would give its code point.
std::string Utf8FromWide(std::wstring_view wide);

// The way back; nothing when `utf8` holds a byte that is no part of such a form,
// or a zero.
std::optional<std::wstring> WideFromUtf8(std::string_view utf8);

// A name for the wide file calls: made absolute, with "\\?\" before it, so that a
// path longer than MAX_PATH works too. Nothing (errno EILSEQ) when `utf8` has no
// UTF-16 form.
std::optional<std::wstring> FileCallPath(std::string_view utf8);

// The errno value of a Windows error code (GetLastError's), as the program's
// messages read it.
int ErrnoOf(unsigned long windowsError);

// Sets errno from GetLastError() and returns false, for `return Failed();`.
bool Failed();

}  // namespace tolvern::windows
