// The JIS X 0208 and JIS X 0212 tables, generated from the C library's "EUC-JP"
// converter by tools/gen_jis_tables.py into generated/JisTables.cpp. EUC-JP and
// ISO-2022-JP read both through these.
#pragma once
#include <cstdint>

namespace tolvern::jis {

constexpr int kCodes = 94 * 94;
constexpr std::uint16_t kNoMapping = 0xFFFF;

extern const std::uint16_t kJis0208[kCodes];
extern const std::uint16_t kJis0212[kCodes];

// A row or cell byte as ISO-2022-JP writes it (21-7E); EUC-JP sets the high bit.
constexpr bool IsCodeByte(unsigned char b) { return b >= 0x21 && b <= 0x7E; }

// The code point of a code of `table` (row and cell 21-7E), or kNoMapping.
inline std::uint16_t Look(const std::uint16_t* table, unsigned row, unsigned cell)
{
    return table[(row - 0x21) * 94 + (cell - 0x21)];
}

}  // namespace tolvern::jis
