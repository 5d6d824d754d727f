// The re-wrapping engine's byte classes of Shift_JIS double-byte characters, for the
// text it wraps and nothing else: names and other 932 strings are split with the
// code page's own cp932::IsCodePageLeadByte, which also counts F0-FC. Both test the
// low 8 bits only; EOF (-1) has 0xFF there, which is in neither class.
#pragma once

namespace tolvern {

// First byte of a double-byte character. 0xF0-0xFC are deliberately not lead bytes.
constexpr bool IsSjisLeadByte(int b)
{
    const unsigned v = static_cast<unsigned>(b) & 0xFFu;
    return (v >= 0x81 && v <= 0x9F) || (v >= 0xE0 && v <= 0xEF);
}

// Second byte of a double-byte character.
constexpr bool IsSjisTrailByte(int b)
{
    const unsigned v = static_cast<unsigned>(b) & 0xFFu;
    return (v >= 0x40 && v <= 0x7E) || (v >= 0x80 && v <= 0xFC);
}

}  // namespace tolvern
