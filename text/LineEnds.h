// Line ends among decoded code points, as the loops over characters of one code point
// meet them.
#pragma once
#include <cstddef>

#include "text/CharTable.h"

namespace tolvern::text {

// The length of the line end at q (q < end): 2 for CR LF, 1 for a lone CR or LF
// where any line end counts, 0 for anything else and for a CR whose next code point
// is not there yet.
inline std::size_t LineEndAt(const char32_t* q, const char32_t* end, bool anyLineEnd)
{
    if (*q == '\r' && q + 1 < end) return q[1] == '\n' ? 2 : anyLineEnd ? 1 : 0;
    return *q == '\n' && anyLineEnd ? 1 : 0;
}

// Where the line ends that begin at p end, when a character of one "Other" code point
// follows them (then whole each, and with a break before and after); p otherwise.
inline const char32_t* LineEndsBeforeASingle(const char32_t* p, const char32_t* end, bool anyLineEnd,
                                             const CharInfo* table)
{
    const char32_t* next = p;
    for (std::size_t length; next < end && (length = LineEndAt(next, end, anyLineEnd)) > 0;) next += length;
    return next == end || *next >= 0x10000 || !table[*next].simple() ? p : next;
}

}  // namespace tolvern::text
