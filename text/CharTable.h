// What the second pipeline needs to know of each code point, gathered once from
// utf8proc (grapheme classes, widths) and the code page 932 tables.
#pragma once
#include <cstdint>

#include "codepage/Cp932Table.h"

namespace tolvern::text {

struct CharInfo {
    // The 932 code the encoder writes: one byte below 0x100, otherwise lead * 256 +
    // trail; best-fit forms included. kNoCode when the code page has nothing.
    std::uint16_t code;
    // Half-width units: the length of the exact 932 form where there is one, else 2
    // for East Asian Wide and Fullwidth characters and 1 for the rest. A whole byte:
    // the hot loops read it without masking.
    std::uint8_t width;
    // Plain bytes, not bit-fields: the hot loops keep a CharInfo in a register, and
    // bit-fields there cost partial stores and reloads.
    std::uint8_t flags;
    static constexpr std::uint8_t kExact = 1;   // the code reads back as the same code point (no best-fit form)
    static constexpr std::uint8_t kSimple = 2;  // grapheme class "Other": a break falls between two such always
    static constexpr std::uint8_t kFullStop = 4;  // 。
    static constexpr std::uint8_t kNo932 = 8;     // the code page has nothing for it: code is kNoCode
    bool exact() const { return (flags & kExact) != 0; }
    bool simple() const { return (flags & kSimple) != 0; }
};
static_assert(sizeof(CharInfo) == 4, "four bytes a code point: the table takes 256 KB");

constexpr std::uint16_t kNoCode = cp932::kNoMapping;

// The table for the whole BMP (built on first use).
const CharInfo* BmpCharTable();

// Any code point (above the BMP computed on the spot).
inline CharInfo LookUpChar(char32_t cp);
CharInfo LookUpAstral(char32_t cp);

inline CharInfo LookUpChar(char32_t cp)
{
    static const CharInfo* const table = BmpCharTable();
    if (cp < 0x10000) return table[cp];
    return cp < 0x110000 ? LookUpAstral(cp) : table[0xFFFD];  // beyond Unicode: a decoding error
}

// Variation selectors ask for a glyph; code page 932 has no way to carry them.
constexpr bool IsVariationSelector(char32_t cp)
{
    return (cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0xE0100 && cp <= 0xE01EF);
}

}  // namespace tolvern::text
