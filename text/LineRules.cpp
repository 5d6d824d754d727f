/*
 * Sorts code points into line-breaking classes and turns a set of rules into a table of bits, so
 * that asking whether a line may end between two characters costs a shift and a mask. BmpBreakBits
 * packs the class and two flags of a code point into one byte. BreakTable uses that same byte as
 * its index, so the bit layout must stay the same in both.
 */
#include "text/LineRules.h"

#include <memory>

namespace tolvern::text {

namespace {

BreakClass ClassFromList(char32_t cp)
{
    // ASCII is settled here in full. What the switch doesn't name is Other, so kinsoku lets "-"
    // start a line though ‐ is a Hyphen, and straight quotes count as neither Opening nor Closing.
    if (cp < 0x80) {
        switch (cp) {
        case U'(': case U'[': case U'{': return BreakClass::Opening;
        case U')': case U']': case U'}': return BreakClass::Closing;
        case U'!': case U'?': return BreakClass::Dividing;
        case U':': case U';': return BreakClass::MiddleDot;
        case U'.': return BreakClass::FullStop;
        case U',': return BreakClass::Comma;
        default: return BreakClass::Other;
        }
    }
    if (cp >= 0x31F0 && cp <= 0x31FF) return BreakClass::SmallKana;  // small katakana for Ainu
    switch (cp) {
    case U'‘': case U'“': case U'（': case U'〔': case U'［': case U'｛': case U'〈': case U'《':
    case U'「': case U'『': case U'【': case U'⦅': case U'〘': case U'〖': case U'«': case U'〝':
    case U'｟': case U'｢':
        return BreakClass::Opening;
    case U'’': case U'”': case U'）': case U'〕': case U'］': case U'｝': case U'〉': case U'》':
    case U'」': case U'』': case U'】': case U'⦆': case U'〙': case U'〗': case U'»': case U'〟':
    case U'｠': case U'｣':
        return BreakClass::Closing;
    case U'‐': case U'〜': case U'～': case U'゠': case U'–':  // ～ stands for 〜 in code page 932 text
        return BreakClass::Hyphen;
    case U'！': case U'？': case U'‼': case U'⁇': case U'⁈': case U'⁉':
        return BreakClass::Dividing;
    case U'・': case U'：': case U'；': case U'･':
        return BreakClass::MiddleDot;
    case U'。': case U'．': case U'｡':
        return BreakClass::FullStop;
    case U'、': case U'，': case U'､':
        return BreakClass::Comma;
    case U'—': case U'―': case U'…': case U'‥':  // ― stands for — in code page 932 text
        return BreakClass::Inseparable;
    case U'ヽ': case U'ヾ': case U'ゝ': case U'ゞ': case U'々': case U'〻':
        return BreakClass::Iteration;
    case U'ー': case U'ｰ':
        return BreakClass::Prolonged;
    case U'ぁ': case U'ぃ': case U'ぅ': case U'ぇ': case U'ぉ': case U'っ': case U'ゃ': case U'ゅ':
    case U'ょ': case U'ゎ': case U'ゕ': case U'ゖ': case U'ァ': case U'ィ': case U'ゥ': case U'ェ':
    case U'ォ': case U'ッ': case U'ャ': case U'ュ': case U'ョ': case U'ヮ': case U'ヵ': case U'ヶ':
    case U'ｧ': case U'ｨ': case U'ｩ': case U'ｪ': case U'ｫ': case U'ｯ': case U'ｬ': case U'ｭ': case U'ｮ':
        return BreakClass::SmallKana;
    default:
        return BreakClass::Other;
    }
}

}  // namespace

const std::uint8_t* BmpBreakBits()
{
    // Built once, on the first call, and kept until the program ends, so the pointer returned
    // stays valid.
    static const auto table = [] {
        auto t = std::make_unique<std::uint8_t[]>(0x10000);
        for (char32_t c = 0; c < 0x10000; ++c) {
            const auto cls = static_cast<std::uint8_t>(ClassFromList(c));
            // For example, 。 gives 6 | 0x20 = 0x26, while the ASCII full stop gives 6 | 0x10 =
            // 0x16: a word part that doesn't hang.
            t[c] = static_cast<std::uint8_t>(cls | (IsWordPart(c) ? kWordPartBit : 0) | (Hangs(c) ? kHangsBit : 0));
        }
        return t;
    }();
    return table.get();
}

BreakTable::BreakTable(const LineRules& rules)
{
    static_assert(kKinds <= 64, "a row is one word");
    // Rebuilds the facts from a kind. MayBreakBetween only compares the two first code points with
    // each other, so the 1 and 2 passed below merely make them equal or different.
    const auto facts = [](unsigned bits, char32_t first) {
        return BreakFacts{first, static_cast<BreakClass>(bits & 0x0F), (bits & kWordPartBit) != 0,
                          (bits & kHangsBit) != 0, static_cast<std::uint8_t>(bits)};
    };
    // Each kind `a` has two rows, for different and for equal first code points, and bit b is set
    // where a break is allowed. With kinsoku at Strict, — (kind 8) before another — reads row 17,
    // bit 8, which is clear; before … it reads row 16, where that bit is set.
    for (unsigned a = 0; a < kKinds; ++a)
        for (unsigned same = 0; same < 2; ++same)
            for (unsigned b = 0; b < kKinds; ++b)
                if (MayBreakBetween(facts(a, 1), facts(b, same != 0 ? 1 : 2), rules))
                    rows_[a * 2 + same] |= std::uint64_t{1} << b;
}

}  // namespace tolvern::text
