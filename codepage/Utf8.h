// UTF-8, stated once: reading a sequence (an ill-formed piece told apart from a real
// U+FFFD), carrying a sequence split between two blocks over to the next, and
// writing a code point. The conversion calls, the fast converter to 932, the second
// pipeline's decoder and the report's scan all read with these.
#pragma once
#include <array>
#include <cstddef>
#include <string>

namespace tolvern::utf8 {

constexpr char32_t kReplacement = 0xFFFD;
// What an ill-formed piece reads as: above every code point, so that a real U+FFFD
// in the text stays apart from it.
constexpr char32_t kIllFormed = 0x110000;

namespace detail {

struct SequenceRule {
    unsigned char length = 0;  // 0: the byte starts no well-formed sequence
    unsigned char secondLow = 0;
    unsigned char secondHigh = 0;
};

// Well-formed UTF-8 by first byte; the second byte's range rules out overlong
// forms, surrogates and values above U+10FFFF.
constexpr std::array<SequenceRule, 256> MakeRules()
{
    std::array<SequenceRule, 256> rules{};
    for (int b = 0; b < 0x80; ++b) rules[b] = {1, 0, 0};
    for (int b = 0xC2; b <= 0xDF; ++b) rules[b] = {2, 0x80, 0xBF};
    for (int b = 0xE0; b <= 0xEF; ++b) rules[b] = {3, 0x80, 0xBF};
    rules[0xE0].secondLow = 0xA0;
    rules[0xED].secondHigh = 0x9F;
    for (int b = 0xF0; b <= 0xF4; ++b) rules[b] = {4, 0x80, 0xBF};
    rules[0xF0].secondLow = 0x90;
    rules[0xF4].secondHigh = 0x8F;
    return rules;
}

inline constexpr std::array<SequenceRule, 256> kRules = MakeRules();

}  // namespace detail

// Reads the sequence at p (p < end) into `cp`. Returns its length, with `cp` its code
// point, or kIllFormed for an ill-formed piece: its maximal subpart, the longest run
// of bytes that starts a well-formed sequence, or one byte when none does. Returns 0
// when the bytes are a well-formed start that `end` cuts short.
inline std::size_t Read(const unsigned char* p, const unsigned char* end, char32_t& cp)
{
    const detail::SequenceRule rule = detail::kRules[p[0]];
    cp = kIllFormed;
    if (rule.length <= 1) {
        if (rule.length == 1) cp = p[0];
        return 1;
    }
    if (end - p < 2) return 0;
    if (p[1] < rule.secondLow || p[1] > rule.secondHigh) return 1;
    char32_t value = (p[0] & (0xFFu >> (rule.length + 1))) << 6 | (p[1] & 0x3Fu);
    for (std::size_t i = 2; i < rule.length; ++i) {
        if (end - p <= static_cast<std::ptrdiff_t>(i)) return 0;
        if ((p[i] & 0xC0) != 0x80) return i;
        value = value << 6 | (p[i] & 0x3Fu);
    }
    cp = value;
    return rule.length;
}

// The common form of Japanese text, which needs no look at the table: three bytes led
// by E1-EC, EE or EF. Reads it into `cp` when p holds one.
inline bool ReadCommonThreeBytes(const unsigned char* p, const unsigned char* end, char32_t& cp)
{
    const unsigned b = p[0];
    if (b - 0xE1u > 0xEFu - 0xE1u || b == 0xED || end - p < 3) return false;
    // A continuation byte with its top bit flipped is its six bits of the value.
    const unsigned second = p[1] ^ 0x80u;
    const unsigned third = p[2] ^ 0x80u;
    if ((second | third) > 0x3Fu) return false;
    cp = (b & 0x0Fu) << 12 | second << 6 | third;
    return true;
}

// A sequence that the end of a block cut short, carried over to the next block.
class SplitSequence {
public:
    bool empty() const { return length_ == 0; }
    // Keeps the bytes [p, end): a well-formed start that `end` cut short (Read gave 0).
    void Keep(const unsigned char* p, const unsigned char* end);
    // Completes the kept sequence with the bytes at `in` (in < end), moving `in` past
    // those it takes. True with `cp` read (a code point or kIllFormed); false while the
    // end of this block still cuts it short (all of its bytes are kept then).
    bool Complete(const unsigned char*& in, const unsigned char* end, char32_t& cp);
    // The text has ended: true when a sequence was kept, which is one ill-formed piece.
    bool Finish();

private:
    unsigned char bytes_[4] = {};
    std::size_t length_ = 0;
};

// Reads one character at `p` (p < end) and advances `p` past it; an ill-formed piece,
// a truncated sequence at the end included, reads as U+FFFD.
char32_t DecodeStep(const unsigned char*& p, const unsigned char* end);

// Writes the UTF-8 form of a Unicode scalar value at `out`; returns the end.
inline char* Write(char* out, char32_t cp)
{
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

// Appends the UTF-8 form of a Unicode scalar value.
void Append(std::string& out, char32_t cp);

}  // namespace tolvern::utf8
