// Text of the Basic Multilingual Plane as UTF-16 without a byte-order mark, as
// iconv -t UTF-16BE (or LE) writes it.
#pragma once
#include <string>

#include "codepage/Utf8.h"

namespace tolvern::testing {

inline std::string ToUtf16(const std::string& utf8Text, bool bigEndian)
{
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8Text.data());
    const auto* end = p + utf8Text.size();
    while (p < end) {
        const char32_t cp = utf8::DecodeStep(p, end);
        const char high = static_cast<char>(cp >> 8), low = static_cast<char>(cp & 0xFF);
        out += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return out;
}

}  // namespace tolvern::testing
