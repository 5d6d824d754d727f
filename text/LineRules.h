// Japanese line-breaking rules for a fixed grid: which characters may not start or
// end a line (kinsoku, by the character classes of Japanese text layout), at three
// levels of strictness; punctuation that may hang past the line's end; words and
// numbers kept whole; paragraphs kept when input line ends are dropped.
#pragma once
#include <array>
#include <cstdint>

namespace tolvern::text {

// The levels as CSS `line-break` has them: strict keeps every rule; normal lets small
// kana, ー and the hyphens start a line; loose also lets iteration marks, ・ : ; ! ?
// start a line and breaks between two — or two ….
enum class Strictness : std::uint8_t { Strict, Normal, Loose };

struct LineRules {
    bool kinsoku = false;
    Strictness strictness = Strictness::Normal;
    bool hang = false;        // 。、，． may stand one past the line's end
    bool wholeWords = false;  // half-width words, numbers and URLs are not split
    bool paragraphs = false;  // dropped line ends: those that end a paragraph are kept
    bool Any() const { return kinsoku || hang || wholeWords || paragraphs; }
};

enum class BreakClass : std::uint8_t {
    Other,
    Opening,      // brackets and quotes: never at a line end
    Closing,      // never at a line start
    Hyphen,       // ‐ 〜 ゠ –: not at a line start when strict
    Dividing,     // ! ? ‼ …: not at a line start unless loose
    MiddleDot,    // ・ : ;: not at a line start unless loose
    FullStop,     // 。 .: never at a line start
    Comma,        // 、 ,: never at a line start
    Inseparable,  // — … ‥: two of the same are not split unless loose
    Iteration,    // ゝ 々 …: not at a line start unless loose
    Prolonged,    // ー: not at a line start when strict
    SmallKana,    // ゃ っ …: not at a line start when strict
};

// What the rules need of each code point of the BMP, a byte each (built on first
// use): its class in the low four bits, and the two flags below.
const std::uint8_t* BmpBreakBits();
constexpr std::uint8_t kWordPartBit = 0x10;  // IsWordPart
constexpr std::uint8_t kHangsBit = 0x20;     // Hangs
static_assert(static_cast<int>(BreakClass::SmallKana) < 0x10, "the classes fit their four bits");

// Letters and digits of a half-width word, and the punctuation found inside numbers
// and URLs (5,000  3.14  https://example.com/a-b).
constexpr bool IsWordPart(char32_t cp)
{
    if ((cp >= U'0' && cp <= U'9') || (cp >= U'a' && cp <= U'z') || (cp >= U'A' && cp <= U'Z')) return true;
    switch (cp) {
    case U'.': case U',': case U':': case U'/': case U'-': case U'_': case U'~':
    case U'?': case U'#': case U'=': case U'&': case U'%': case U'+': case U'@':
        return true;
    default:
        return false;
    }
}

// 。、，． may hang.
constexpr bool Hangs(char32_t cp)
{
    return cp == U'。' || cp == U'、' || cp == U'，' || cp == U'．';
}

constexpr bool NotAtLineStart(BreakClass c, Strictness level)
{
    switch (c) {
    case BreakClass::Closing:
    case BreakClass::FullStop:
    case BreakClass::Comma:
        return true;
    case BreakClass::Dividing:
    case BreakClass::MiddleDot:
    case BreakClass::Iteration:
        return level != Strictness::Loose;
    case BreakClass::Hyphen:
    case BreakClass::Prolonged:
    case BreakClass::SmallKana:
        return level == Strictness::Strict;
    default:
        return false;
    }
}

// What the rules need of one character.
struct BreakFacts {
    char32_t first = 0;  // its first code point
    BreakClass cls = BreakClass::Other;
    bool word = false;
    bool hangs = false;
    std::uint8_t bits = 0;  // the three above as BmpBreakBits has them (for BreakTable)
};

// What the rules need of one character, from the table BmpBreakBits returns.
inline BreakFacts FactsOf(const std::uint8_t* table, char32_t first, bool single)
{
    if (first >= 0x10000) return BreakFacts{first, BreakClass::Other, false, false, 0};
    const auto bits = static_cast<std::uint8_t>(table[first] & (single ? 0x3F : 0x0F));
    return BreakFacts{first, static_cast<BreakClass>(bits & 0x0F), (bits & kWordPartBit) != 0,
                      (bits & kHangsBit) != 0, bits};
}

// May a line end between `a` and `b`?
constexpr bool MayBreakBetween(const BreakFacts& a, const BreakFacts& b, const LineRules& r)
{
    if (r.kinsoku) {
        if (a.cls == BreakClass::Opening || NotAtLineStart(b.cls, r.strictness)) return false;
        if (a.cls == BreakClass::Inseparable && a.first == b.first && r.strictness != Strictness::Loose)
            return false;
    }
    return !(r.wholeWords && a.word && b.word);
}

// MayBreakBetween for one set of rules as a table, built from it: by the two
// characters' bits, and whether their first code points are the same.
class BreakTable {
public:
    explicit BreakTable(const LineRules& rules);
    bool May(const BreakFacts& a, const BreakFacts& b) const
    {
        return (rows_[a.bits * 2u + (a.first == b.first ? 1u : 0u)] >> b.bits & 1u) != 0;
    }

private:
    static constexpr unsigned kKinds = 0x40;  // the values of BreakFacts::bits
    std::array<std::uint64_t, 2 * kKinds> rows_{};
};

// A character that starts a paragraph at the start of an input line.
constexpr bool StartsParagraph(char32_t cp)
{
    return cp == U'　' || cp == U'「' || cp == U'『' || cp == U'（';
}

}  // namespace tolvern::text
