#include "text/CharTable.h"

#include <utf8proc.h>

#include <memory>

#include "codepage/Cp932.h"

namespace tolvern::text {
namespace {

// Width by East Asian Width as utf8proc reports it: 2 for Wide and Fullwidth.
std::uint8_t UnicodeWidth(char32_t cp)
{
    return utf8proc_charwidth(static_cast<utf8proc_int32_t>(cp)) >= 2 ? 2 : 1;
}

bool IsSimple(char32_t cp)
{
    return utf8proc_get_property(static_cast<utf8proc_int32_t>(cp))->boundclass == UTF8PROC_BOUNDCLASS_OTHER;
}

// True when the 932 code reads back as the same code point.
bool RoundTrips(char32_t cp, std::uint16_t code)
{
    unsigned char bytes[2];
    int n = 0;
    if (code >= 0x100) bytes[n++] = static_cast<unsigned char>(code >> 8);
    bytes[n++] = static_cast<unsigned char>(code & 0xFF);
    const unsigned char* p = bytes;
    return cp932::DecodeStep(p, bytes + n) == cp && p == bytes + n;
}

// What is known of a code point without the code page.
CharInfo Uncoded(char32_t cp)
{
    std::uint8_t flags = CharInfo::kNo932;
    if (IsSimple(cp)) flags |= CharInfo::kSimple;
    if (cp == U'。') flags |= CharInfo::kFullStop;
    return CharInfo{kNoCode, UnicodeWidth(cp), flags};
}

CharInfo Build(char32_t cp, const std::uint16_t* encode)
{
    CharInfo info = Uncoded(cp);
    if (cp >= 0x10000 || (cp >= 0xD800 && cp <= 0xDFFF)) return info;
    const std::uint16_t code = encode[cp];
    if (code == cp932::kNoMapping) return info;
    info.code = code;
    info.flags &= ~CharInfo::kNo932;
    if (RoundTrips(cp, code)) info.flags |= CharInfo::kExact;
    if (info.exact()) info.width = code < 0x100 ? 1 : 2;
    return info;
}

}  // namespace

const CharInfo* BmpCharTable()
{
    static const std::unique_ptr<CharInfo[]> table = [] {
        auto t = std::make_unique<CharInfo[]>(0x10000);
        const std::uint16_t* encode = cp932::EncodeTable();
        for (char32_t cp = 0; cp < 0x10000; ++cp) t[cp] = Build(cp, encode);
        return t;
    }();
    return table.get();
}

CharInfo LookUpAstral(char32_t cp)
{
    return Uncoded(cp);
}

}  // namespace tolvern::text
