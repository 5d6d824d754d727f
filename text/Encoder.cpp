/*
 * Writes characters at the cursor in UTF-8 or code page 932. In 932 a character is written whole
 * or not at all: one "?" replaces it and its original code points go to the report.
 */
#include "text/Encoder.h"

#include <algorithm>

#include "text/Decoders.h"

namespace tolvern::text {

// Out of line: the hot loops that call it keep their state in registers.
char* WriteUtf8(char* out, char32_t cp)
{
    return utf8::Write(out, cp == kInvalid ? utf8::kReplacement : cp);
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
        // Every code is checked before the first is written, so no half character is left behind.
        // all_of holds for an empty range, hence the test that something remains once the
        // selectors are gone.
        const bool writable = kept != cps && std::all_of(cps, kept, [](char32_t cp) {
            return cp != kInvalid && LookUpChar(cp).code != kNoCode;
        });
        if (writable) {
            for (const char32_t* p = cps; p != kept; ++p) Put932(LookUpChar(*p).code);
            return;
        }
    }
    report_.NoteUnwritable(c.place.line, c.place.column, c.cps, c.length);
    Put932(kNoCode);
}

}  // namespace tolvern::text
