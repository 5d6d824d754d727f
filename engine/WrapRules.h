// The re-wrapping rules, stated once: what a character, a TAB or a line end does to
// the output line, and the length tests after each of them. The engine's byte loop
// and the second pipeline's plain breaker decide with these functions; their fast
// forms (the engine's window copies, the breaker's runs) are checked against them.
#pragma once
#include <cstdint>

#include "WrapSettings.h"

namespace tolvern {

// Where the output line stands between two steps.
struct WrapLineState {
    // Only the counter that the mode tests is kept up to date: count in character
    // mode, width in half-width mode.
    std::int32_t count = 0;
    std::int32_t width = 0;
    // The last step took a pair (a double-byte character, one of 2 half-width units or
    // more, or a line end), or no step has run yet. The engine then tests one unit
    // ahead. Otherwise it was a single byte or a TAB.
    bool pairLast = true;
    bool justBroke = false;  // the last step brought a length break
};

// Counters wrap like the 32-bit integers they stand for, without undefined behaviour.
constexpr std::int32_t WrappingAdd(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// What a character of `width` half-width units counts for on the line: 1 in
// character mode, its width in half-width mode.
constexpr std::int32_t Measure(std::int32_t width, const WrapSettings& s)
{
    return s.countHalfWidth ? width : 1;
}

// Whether a line end follows a character: it is 。 and breaks at 。 are asked for.
constexpr bool BreaksAfter(bool fullStop, const WrapSettings& s)
{
    return fullStop && s.breakAtFullStop;
}

// A character of `width` half-width units goes on the line. Returns whether a line end
// follows it because it is 。 and breaks at 。 are asked for.
[[gnu::always_inline]] constexpr bool TakeCharacter(WrapLineState& line, std::int32_t width, bool fullStop,
                                                    const WrapSettings& s)
{
    line.pairLast = width >= 2;
    line.count = WrappingAdd(line.count, 1);
    line.width = WrappingAdd(line.width, width);
    if (!BreaksAfter(fullStop, s)) return false;
    line.count = line.width = 0;
    return true;
}

// A TAB is dropped and not counted.
[[gnu::always_inline]] constexpr void TakeTab(WrapLineState& line)
{
    line.pairLast = false;
}

// An input line end (CR LF). Returns whether it is written: kept, unless a length
// break came just before it.
[[gnu::always_inline]] constexpr bool TakeLineEnd(WrapLineState& line, const WrapSettings& s)
{
    line.pairLast = true;
    if (!s.keepLineEnds || line.justBroke) return false;
    line.count = line.width = 0;
    return true;
}

// The length test after every step. Returns whether a line end follows: the count
// reached the limit, or in half-width units the width (one ahead after a pair) did.
[[gnu::always_inline]] constexpr bool LengthBreak(WrapLineState& line, const WrapSettings& s)
{
    line.justBroke = false;
    if (!s.countHalfWidth) {
        if (line.count != s.limit) return false;
    } else if ((line.pairLast ? WrappingAdd(line.width, 1) : line.width) < s.limit) {
        return false;
    }
    line.count = line.width = 0;
    line.justBroke = true;
    return true;
}

}  // namespace tolvern
