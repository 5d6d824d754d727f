// Code page 932 (Shift_JIS as Windows defines it) one character at a time, on top of
// the generated tables. The conversion calls and the fast converter build on this.
#pragma once
#include <cstdint>

#include "codepage/Cp932Table.h"

namespace tolvern::cp932 {

// Byte classes of the code page itself, for every 932 string that is not text the
// engine wraps: names, paths, the count box. Unlike the engine's IsSjisLeadByte,
// F0-FC are lead bytes here: the user-defined area and the IBM extensions live there.
constexpr bool IsCodePageLeadByte(unsigned char b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

constexpr bool IsCodePageTrailByte(unsigned char b)
{
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// What a byte sequence with no mapping reads as: U+30FB KATAKANA MIDDLE DOT.
constexpr char16_t kUnmappedRead = 0x30FB;

// Reads one character at `p` (p < end) and advances `p` past it. A lead byte followed
// by a trail byte is one sequence of two bytes; a lead byte followed by anything else,
// or at the end, is a sequence of one byte. Returns kNoMapping for a sequence that has
// no mapping.
std::uint16_t DecodeStep(const unsigned char*& p, const unsigned char* end);

// The 932 code of each BMP code point (one byte below 0x100, otherwise lead * 256 +
// trail), best fit included; kNoMapping where the code page has nothing for it, and
// for the surrogate code units. 65536 entries, built once on first use.
const std::uint16_t* EncodeTable();

// Writes a code of EncodeTable at `out` (one byte below 0x100, else lead and trail);
// returns the end.
inline char* WriteCode(char* out, std::uint16_t code)
{
    if (code >= 0x100) *out++ = static_cast<char>(code >> 8);
    *out++ = static_cast<char>(code & 0xFF);
    return out;
}

// The same, or `instead` for kNoMapping: the one place a character is written in
// 932 or replaced.
inline char* WriteCodeOr(char* out, std::uint16_t code, char instead)
{
    if (code != kNoMapping) return WriteCode(out, code);
    *out++ = instead;
    return out;
}

}  // namespace tolvern::cp932
