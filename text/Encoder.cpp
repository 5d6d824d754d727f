#include "text/Encoder.h"

#include <algorithm>

#include "text/Decoders.h"

namespace tolvern::text {

char* WriteUtf8(char* out, char32_t cp)
{
    if (cp == kInvalid) cp = 0xFFFD;
    if (cp < 0x80) {
        *out++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out++ = static_cast<char>(0xC0 | cp >> 6);
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out++ = static_cast<char>(0xE0 | cp >> 12);
        *out++ = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | cp >> 18);
        *out++ = static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

void Encoder::Utf8(const Cluster& c)
{
    for (int i = 0; i < c.length; ++i) PutUtf8(c.cps[i]);
}

void Encoder::Cp932(const Cluster& c)
{
    if (c.length == 1 && c.cps[0] != kInvalid) {
        const CharInfo info = LookUpChar(c.cps[0]);
        if (info.code != kNoCode) {
            Put932(info.code);
            return;
        }
    } else if (c.length > 1) {
        char32_t cps[kMaxClusterLength];
        std::copy(c.cps, c.cps + c.length, cps);
        const int composed = ComposeNfc(cps, c.length);
        const auto kept = std::remove_if(cps, cps + composed, IsVariationSelector);
        const bool writable = kept != cps && std::all_of(cps, kept, [](char32_t cp) {
            return cp != kInvalid && LookUpChar(cp).code != kNoCode;
        });
        if (writable) {
            for (const char32_t* p = cps; p != kept; ++p) Put932(LookUpChar(*p).code);
            return;
        }
    }
    *cursor_++ = '?';
    report_.NoteUnwritable(c.line, c.column, c.cps, c.length);
}

}  // namespace tolvern::text
