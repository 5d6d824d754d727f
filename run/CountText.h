// The line length typed into the count box.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace tolvern {

// The count box is read through a 24-byte buffer: at most this many bytes count.
constexpr std::size_t kCountTextMaxBytes = 23;

// The part of a count text the run looks at.
std::string_view CountTextPrefix(std::string_view text);

// Parses like the C library's decimal conversion: leading white space, an optional
// sign, digits up to the first other byte; no digits give 0; values beyond the
// 32-bit range become its nearest end. Full-width digits, ＋, － and the ideographic
// space read as their ASCII counterparts, so "４０" is 40.
std::int32_t ParseCountText(std::string_view text);

// True when ParseCountText reads all of `text` as a number: within the first
// kCountTextMaxBytes bytes, white space, an optional sign and at least one digit, then
// nothing but white space ("0", "４０" and " -5" are whole; "", "abc" and "4O" are not).
bool IsWholeCountText(std::string_view text);

}  // namespace tolvern
