// Byte classes of Shift_JIS (code page 932) double-byte characters. Both test the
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
