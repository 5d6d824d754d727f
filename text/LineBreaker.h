// The line breaker of the second pipeline: the re-wrapping rules of the engine
// (length in characters or half-width units, a break after 。, input line ends kept
// or dropped) applied to whole characters instead of Shift_JIS bytes.
#pragma once
#include <algorithm>
#include <climits>
#include <cstdint>

#include "engine/WrapRules.h"
#include "engine/WrapSettings.h"
#include "text/Graphemes.h"

namespace tolvern::text {

// What the breaker needs to know of a character.
struct CharFacts {
    CharKind kind = CharKind::Text;
    std::uint8_t width = 1;
    bool fullStop = false;
};

enum class Emit : std::uint8_t { Nothing, Character, LineEnd };

struct Decision {
    Emit emit = Emit::Nothing;  // what is written for the character
    int breaks = 0;             // line ends inserted after it (0, 1 or 2)
    // The engine holds a narrow character after a narrow one back as its look-ahead.
    // If the text ends with it, it is written as it stands (a TAB included) and its
    // line ends are not: so they wait until the next character comes.
    bool heldBack = false;
};

// The one place where the breaker decides, by the engine's rules: what becomes of
// character `c` and how many line ends follow it. Updates `line`.
inline Decision DecideLineEnd(WrapLineState& line, CharFacts c, const WrapSettings& s)
{
    const bool narrow = c.kind == CharKind::Tab || (c.kind == CharKind::Text && c.width < 2);
    Decision d;
    d.heldBack = narrow && !line.pairLast;
    switch (c.kind) {
    case CharKind::LineEnd:
        if (TakeLineEnd(line, s)) d.emit = Emit::LineEnd;
        break;
    case CharKind::Tab: TakeTab(line); break;
    case CharKind::Text:
        d.emit = Emit::Character;
        d.breaks = TakeCharacter(line, c.width, c.fullStop, s) ? 1 : 0;
        break;
    }
    if (LengthBreak(line, s)) ++d.breaks;
    return d;
}

// How many narrow characters in a row (neither 。 nor a TAB) DecideLineEnd would
// take from `line` before one brings a break: a shortcut for runs of them, which
// must agree with DecideLineEnd exactly.
inline std::uint32_t QuietNarrowRoom(const WrapLineState& line, const WrapSettings& s)
{
    if (!s.countHalfWidth)  // count == limit after k more; counted round as the int32 does
        return static_cast<std::uint32_t>(s.limit) - static_cast<std::uint32_t>(line.count) - 1u;
    const std::int64_t room = std::int64_t{s.limit} - line.width - 1;   // width + k < limit
    const std::int64_t beforeWrap = std::int64_t{INT32_MAX} - line.width;  // left to the slow path
    return room <= 0 ? 0 : static_cast<std::uint32_t>(std::min(room, beforeWrap));
}

// Takes k narrow characters that QuietNarrowRoom said bring no break: as k times
// TakeCharacter and LengthBreak would.
inline void TakeQuietNarrow(WrapLineState& line, std::uint32_t k)
{
    line.count = WrappingAdd(line.count, static_cast<std::int32_t>(k));
    line.width = WrappingAdd(line.width, static_cast<std::int32_t>(k));
    line.pairLast = false;
    line.justBroke = false;
}

// Takes a wide character (neither 。 nor a line end) when it brings no break, as
// TakeCharacter and LengthBreak would; false, with `line` as it was, otherwise.
inline bool TakeQuietWide(WrapLineState& line, const WrapSettings& s)
{
    const std::int32_t count = WrappingAdd(line.count, 1);
    const std::int32_t width = WrappingAdd(line.width, 2);
    const bool breaks = s.countHalfWidth ? WrappingAdd(width, 1) >= s.limit : count == s.limit;
    if (breaks) return false;
    line = WrapLineState{count, width, true, false};
    return true;
}

// The breaker between two characters: the line, and the line ends (and the TAB) of a
// held-back character.
struct BreakerState {
    WrapLineState line;
    int heldBreaks = 0;
    bool heldTab = false;
};

// Breaks at one character: `writeCharacter()` writes it, `writeLineEnd()` a line end.
template <typename WriteCharacter, typename WriteLineEnd>
[[gnu::always_inline]] inline void BreakAt(BreakerState& b, CharFacts facts, const WrapSettings& s, WriteCharacter writeCharacter,
                    WriteLineEnd writeLineEnd)
{
    for (; b.heldBreaks > 0; --b.heldBreaks) writeLineEnd();
    b.heldTab = false;
    const Decision d = DecideLineEnd(b.line, facts, s);
    if (d.emit == Emit::Character)
        writeCharacter();
    else if (d.emit == Emit::LineEnd)
        writeLineEnd();
    if (d.heldBack) {
        b.heldBreaks = d.breaks;
        b.heldTab = facts.kind == CharKind::Tab;
        return;
    }
    for (int i = 0; i < d.breaks; ++i) writeLineEnd();
}

// The text has ended: the line ends held back are dropped, a TAB held back is written.
template <typename WriteTab>
inline void EndText(BreakerState& b, WriteTab writeTab)
{
    b.heldBreaks = 0;
    if (b.heldTab) writeTab();
    b.heldTab = false;
}

}  // namespace tolvern::text
