// The code page 932 tables, generated from the C library's "CP932" converter by
// tools/gen_cp932_table.py into generated/Cp932Table.cpp. Use them through Cp932.h.
#pragma once
#include <cstddef>
#include <cstdint>

namespace tolvern::cp932 {

constexpr std::uint16_t kNoMapping = 0xFFFF;  // U+FFFF is never a character of the code page
constexpr int kLeadByteCount = 60;            // 81-9F and E0-FC
constexpr int kTrailByteCount = 188;          // 40-7E and 80-FC

struct EncodeOverride {
    std::uint16_t codePoint;
    std::uint16_t code;  // one byte below 0x100, otherwise lead byte * 256 + trail byte
};

extern const std::uint16_t kSingleByte[256];
extern const std::uint16_t kDoubleByte[kLeadByteCount][kTrailByteCount];
extern const EncodeOverride kEncodeOverrides[];
extern const std::size_t kEncodeOverrideCount;

}  // namespace tolvern::cp932
