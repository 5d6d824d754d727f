/*
 * Reads and writes code page 932 through generated tables. Decoding looks a byte or a byte pair up
 * directly; encoding uses one flat table, derived from the same data on first use.
 */
#include "codepage/Cp932.h"

#include <array>

namespace tolvern::cp932 {
namespace {

int LeadIndex(unsigned char lead)
{
    // Closes the gap between the two lead ranges: 9F gives 30, E0 gives 31 and FC gives 59, the
    // last row.
    return lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + (0xA0 - 0x81);
}

int TrailIndex(unsigned char trail)
{
    // Skips 7F, which is no trail byte: 7E gives 62, 80 gives 63 and FC gives 187.
    return trail <= 0x7E ? trail - 0x40 : trail - 0x80 + (0x7F - 0x40);
}

using Table = std::array<std::uint16_t, 0x10000>;

// The inverse of the reading tables, then the overrides for the characters that
// have several codes, the one-way forms and the best-fit mappings.
Table BuildEncodeTable()
{
    Table table;
    table.fill(kNoMapping);
    for (int b = 0; b < 256; ++b) {
        if (kSingleByte[b] != kNoMapping)
            table[kSingleByte[b]] = static_cast<std::uint16_t>(b);
    }
    for (int lead = 0; lead < 256; ++lead) {
        if (!IsCodePageLeadByte(static_cast<unsigned char>(lead)))
            continue;
        for (int trail = 0; trail < 256; ++trail) {
            if (!IsCodePageTrailByte(static_cast<unsigned char>(trail)))
                continue;
            const std::uint16_t cp = kDoubleByte[LeadIndex(lead)][TrailIndex(trail)];
            // Where several codes share a character the highest one wins here, so the overrides
            // must be applied after this loop.
            if (cp != kNoMapping)
                table[cp] = static_cast<std::uint16_t>(lead << 8 | trail);
        }
    }
    for (std::size_t i = 0; i < kEncodeOverrideCount; ++i)
        table[kEncodeOverrides[i].codePoint] = kEncodeOverrides[i].code;
    return table;
}

}  // namespace

std::uint16_t DecodeStep(const unsigned char*& p, const unsigned char* end)
{
    const unsigned char first = *p++;
    if (!IsCodePageLeadByte(first))
        return kSingleByte[first];
    // The offending byte is not consumed: 81 20 reads as one unmapped sequence, then a space.
    if (p == end || !IsCodePageTrailByte(*p))
        return kNoMapping;
    const unsigned char second = *p++;
    return kDoubleByte[LeadIndex(first)][TrailIndex(second)];
}

const std::uint16_t* EncodeTable()
{
    static const Table table = BuildEncodeTable();
    return table.data();
}

}  // namespace tolvern::cp932
