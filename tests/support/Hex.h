// Bytes as hexadecimal pairs ("82 A0 0D 0A"), for failure messages.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

namespace tolvern::testing {

inline std::string Hex(std::string_view bytes)
{
    std::string s;
    char buf[4];
    for (const unsigned char b : bytes) {
        std::snprintf(buf, sizeof buf, "%02X ", b);
        s += buf;
    }
    if (!s.empty()) s.pop_back();
    return s;
}

}  // namespace tolvern::testing
