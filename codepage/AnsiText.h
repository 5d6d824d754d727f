// Text crossing the program's edges: the toolkit, the terminal and file names speak
// UTF-8, while everything inside is code page 932.
#pragma once
#include <string>
#include <string_view>

namespace tolvern {

// 932 to UTF-8; a byte sequence with no mapping becomes U+30FB.
std::string AnsiToUtf8(std::string_view ansi);

// 932 to UTF-8; false, with `utf8` unspecified, when any sequence has no mapping.
bool AnsiToUtf8Exact(std::string_view ansi, std::string& utf8);

// UTF-8 to 932 with the best-fit forms, and "?" for what the code page cannot hold
// and for each maximal subpart of an ill-formed sequence.
std::string Utf8ToAnsiText(std::string_view utf8);

}  // namespace tolvern
