// Line ends among decoded code points, as the loops over characters of one code point
// meet them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "text/CharTable.h"
#include "text/InputPlace.h"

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

// The step the loops over characters of one code point share: the code point at p
// shows that `previous` is whole. If it is another such code point, `takePrevious()`
// takes `previous` and it is the open one now. If line ends and then such a code point
// come, `takePrevious()` and `takeLineEnd()` for each line end, and that code point is
// the open one. Anything else ends the loop: false, with nothing taken.
template <class TakePrevious, class TakeLineEnd>
[[gnu::always_inline]] inline bool StepOverSingle(const char32_t*& p, const char32_t* end, bool anyLineEnd,
                                                  const CharInfo* table, char32_t& previous, CharInfo& previousInfo,
                                                  InputPlace& place, TakePrevious takePrevious, TakeLineEnd takeLineEnd)
{
    const char32_t cp = *p;
    const CharInfo info = cp < 0x10000 ? table[cp] : LookUpChar(cp);
    if (info.simple()) {
        takePrevious();
        previous = cp;
        previousInfo = info;
        ++p;
        return true;
    }
    const char32_t* const next = LineEndsBeforeASingle(p, end, anyLineEnd, table);
    if (next == p) return false;
    takePrevious();
    for (; p < next; p += LineEndAt(p, end, anyLineEnd)) {
        takeLineEnd();
        place.NewLines(1);
    }
    previous = *p;
    previousInfo = table[previous];
    ++p;
    return true;
}

}  // namespace tolvern::text
