// Line ends among decoded code points, as the loops over characters of one code point
// meet them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "text/CharTable.h"
#include "text/InputPlace.h"

namespace tolvern::text {

// The code points of line ends: each a character of its own, but CR LF, one
// character of two.
constexpr bool IsLineEndPoint(char32_t cp) { return cp == '\r' || cp == '\n'; }
constexpr bool IsCrLf(char32_t first, char32_t second) { return first == '\r' && second == '\n'; }

// The length of the line end at q (q < end): 2 for CR LF, 1 for a lone CR or LF
// where any line end counts, 0 for anything else and for a CR whose next code point
// is not there yet.
inline std::size_t LineEndAt(const char32_t* q, const char32_t* end, bool anyLineEnd)
{
    if (*q == '\r' && q + 1 < end) return IsCrLf(q[0], q[1]) ? 2 : anyLineEnd ? 1 : 0;
    return *q == '\n' && anyLineEnd ? 1 : 0;
}

// Where a lone CR or LF is no line end, it is a character of one code point of its
// own, whole once the next code point comes: a CR once that one is not LF.
constexpr bool IsCharacterLineEnd(char32_t cp, char32_t next, bool anyLineEnd)
{
    return !anyLineEnd && (cp == '\n' || (cp == '\r' && next != '\n'));
}
// The same for the code point at q (q < end), a CR only with its next one at hand.
inline bool IsCharacterLineEndAt(const char32_t* q, const char32_t* end, bool anyLineEnd)
{
    return q + 1 < end ? IsCharacterLineEnd(q[0], q[1], anyLineEnd) : !anyLineEnd && *q == '\n';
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

// The step the loops over characters of one code point share, as an object each
// step makes at p, with the loop's `place` in the input. Ahead looks at what follows
// the open character: false ends the loop, with nothing taken. Otherwise the loop
// takes the open character at the place Take gives, then each line end that
// PassLineEnd passes, and Open makes the next character the open one and returns
// where the loop goes on. Those characters are of the grapheme class "Other", or
// lone CRs and LFs that are characters (IsCharacterLineEnd).
class SingleStep {
public:
    [[gnu::always_inline]] SingleStep(const char32_t* p, const char32_t* end, bool anyLineEnd, const CharInfo* table,
                                      InputPlace& place)
        : p_(p), end_(end), anyLineEnd_(anyLineEnd), table_(table), place_(place)
    {
    }
    SingleStep(const SingleStep&) = delete;
    SingleStep& operator=(const SingleStep&) = delete;

    // Whether a character of one code point comes next, after line ends or not.
    [[gnu::always_inline]] bool Ahead()
    {
        const char32_t cp = *p_;
        info_ = cp < 0x10000 ? table_[cp] : LookUpChar(cp);
        next_ = p_;
        if (info_.simple() || IsCharacterLineEndAt(p_, end_, anyLineEnd_)) return true;
        next_ = LineEndsBeforeASingle(p_, end_, anyLineEnd_, table_);
        if (next_ == p_) return false;
        info_ = table_[*next_];
        return true;
    }
    // Moves the place past the open character, `open`, and returns where it stood: a
    // lone CR or LF that is a character still ends a line of the input.
    [[gnu::always_inline]] InputPlace Take(char32_t open)
    {
        const InputPlace at = place_.Take();
        if (IsLineEndPoint(open)) place_.NewLines(1);
        return at;
    }
    // Passes the next line end before that character, if there is one.
    [[gnu::always_inline]] bool PassLineEnd()
    {
        if (p_ == next_) return false;
        p_ += LineEndAt(p_, end_, anyLineEnd_);
        place_.NewLines(1);
        return true;
    }
    // That character is the open one now.
    [[gnu::always_inline]] const char32_t* Open(char32_t& open, CharInfo& openInfo)
    {
        open = *p_;
        openInfo = info_;
        return p_ + 1;
    }

private:
    const char32_t* p_;
    const char32_t* const end_;
    const bool anyLineEnd_;
    const CharInfo* const table_;
    InputPlace& place_;
    const char32_t* next_ = nullptr;
    CharInfo info_{};
};

}  // namespace tolvern::text
