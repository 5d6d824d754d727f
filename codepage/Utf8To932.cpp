#include "codepage/Utf8To932.h"

#include <cstring>

#include "codepage/Cp932.h"

namespace tolvern {

Utf8To932Converter::Utf8To932Converter() : table_(cp932::EncodeTable()) {}

// Writes the 932 form of a code point, or "?" (for an ill-formed piece too).
char* Utf8To932Converter::Put(char32_t cp, char* out) const
{
    return cp932::WriteCodeOr(out, cp < 0x10000 ? table_[cp] : cp932::kNoMapping, '?');
}

char* Utf8To932Converter::Feed(const unsigned char* in, std::size_t n, char* out)
{
    const unsigned char* const end = in + n;
    for (char32_t cp; !split_.empty() && in < end;)
        if (split_.Complete(in, end, cp)) out = Put(cp, out);
    const unsigned char* p = in;
    while (p < end) {
        if (*p < 0x80) {
            std::uint64_t word;
            while (end - p >= 8) {
                std::memcpy(&word, p, 8);
                if (word & 0x8080808080808080u)
                    break;
                std::memcpy(out, p, 8);
                p += 8;
                out += 8;
            }
            while (p < end && *p < 0x80)
                *out++ = static_cast<char>(*p++);
            continue;
        }
        char32_t cp = 0;
        if (utf8::ReadCommonThreeBytes(p, end, cp)) {
            out = Put(cp, out);
            p += 3;
            continue;
        }
        const std::size_t read = utf8::Read(p, end, cp);
        if (read == 0) {
            split_.Keep(p, end);
            break;
        }
        out = Put(cp, out);
        p += read;
    }
    return out;
}

char* Utf8To932Converter::Finish(char* out)
{
    if (split_.Finish())
        *out++ = '?';
    return out;
}

}  // namespace tolvern
