#include "text/Utf16Pattern.h"

#include <algorithm>
#include <cstdint>

namespace tolvern::text {
namespace {

struct Range {
    char32_t first, last;
};

// Characters of Japanese text and of the ASCII text around it.
constexpr Range kTextRanges[] = {
    {0x09, 0x0A},     {0x0D, 0x0D},     {0x20, 0x7E},     {0xA0, 0xFF},     {0x0391, 0x03C9},
    {0x0401, 0x0451}, {0x2010, 0x266F}, {0x3000, 0x30FF}, {0x4E00, 0x9FFF}, {0xFF01, 0xFF9F},
};

bool IsText(char32_t cp)
{
    for (const Range& r : kTextRanges)
        if (cp >= r.first && cp <= r.last) return true;
    return false;
}

// A unit whose high byte is 00, 30 or FF: at that place no Shift_JIS or UTF-8 text
// has it (but for the digit 0, which the other tests keep apart).
bool IsSignOfUtf16(char32_t cp)
{
    return IsText(cp) && (cp < 0x100 || (cp >= 0x3000 && cp <= 0x30FF) || cp >= 0xFF01);
}

char32_t UnitAt(const unsigned char* p, Utf16Order order)
{
    return order == Utf16Order::BigEndian ? char32_t(p[0] << 8 | p[1]) : char32_t(p[1] << 8 | p[0]);
}

bool HasAlignedCrLf(const unsigned char* data, std::size_t units, Utf16Order order)
{
    for (std::size_t i = 0; i + 1 < units; ++i)
        if (UnitAt(data + 2 * i, order) == 0x0D && UnitAt(data + 2 * i + 2, order) == 0x0A) return true;
    return false;
}

bool ReadsAsText(const unsigned char* data, std::size_t units, Utf16Order order)
{
    std::size_t other = 0, signs = 0;
    for (std::size_t i = 0; i < units; ++i) {
        const char32_t cp = UnitAt(data + 2 * i, order);
        if (!IsText(cp) && ++other * 10 > units) return false;  // text is under nine tenths
        signs += IsSignOfUtf16(cp);
    }
    return signs * 5 >= units;
}

bool PrintableAsciiOnly(const unsigned char* data, std::size_t n)
{
    return std::all_of(data, data + n, [](unsigned char b) {
        return (b >= 0x20 && b < 0x7F) || b == '\t' || b == '\r' || b == '\n';
    });
}

}  // namespace

Utf16Order GuessUnmarkedUtf16(const unsigned char* data, std::size_t n)
{
    const std::size_t units = n / 2;
    if (units < 4 || PrintableAsciiOnly(data, n)) return Utf16Order::None;
    for (Utf16Order order : {Utf16Order::BigEndian, Utf16Order::LittleEndian})
        if (HasAlignedCrLf(data, units, order) || ReadsAsText(data, units, order)) return order;
    return Utf16Order::None;
}

}  // namespace tolvern::text
