// UTF-16 text without a byte-order mark, told from the pattern of its bytes.
#pragma once
#include <cstddef>

namespace tolvern::text {

enum class Utf16Order { None, BigEndian, LittleEndian };

// The byte order in which the first bytes of an input read as UTF-16 text, or None.
// Either a CR LF stands at a 16-bit boundary (00 0D 00 0A, or 0D 00 0A 00), or,
// read in that order, nine in ten of the 16-bit units are characters of Japanese or
// ASCII text, and one in five is one that no Shift_JIS or UTF-8 text gives at that
// place: kana and Japanese punctuation (a high byte 30), full-width forms (FF),
// ASCII (00). Text of printable ASCII bytes only is never taken for UTF-16.
Utf16Order GuessUnmarkedUtf16(const unsigned char* data, std::size_t n);

}  // namespace tolvern::text
