// Small wrappers around the conversion calls for tests: whole strings in and out.
#pragma once
#include <string>
#include <string_view>

#include "codepage/Codepage.h"

namespace tolvern::testing {

// Converts whole strings between a code page and UTF-16, and prints UTF-16 units as hex for
// failure messages. Both converters ask for the length first, then fill a string of exactly that
// size; a length of 0 skips the second call and gives an empty string.
inline std::u16string ToWide(unsigned codePage, std::string_view bytes)
{
    const int n = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::u16string wide(static_cast<std::size_t>(n), u'\0');
    if (n > 0)
        MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
    return wide;
}

inline std::string ToBytes(unsigned codePage, std::u16string_view wide)
{
    const int n = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(n), '\0');
    if (n > 0)
        WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(), n, nullptr,
                            nullptr);
    return bytes;
}

inline std::string Units(std::u16string_view wide)
{
    std::string s;
    // Four digits, a space and the terminator take 6 bytes at most, since a unit never exceeds
    // FFFF.
    char buf[8];
    for (const char16_t u : wide) {
        std::snprintf(buf, sizeof buf, "%04X ", static_cast<unsigned>(u));
        s += buf;
    }
    if (!s.empty())
        s.pop_back();
    return s;
}

}  // namespace tolvern::testing
