/*
 * Turns the bytes of a count text into a 32-bit number and tells whether the whole text was one.
 * Both functions fold full-width characters to ASCII first, then scan white space, one sign and
 * digits in the same order, so a change to one scan has to be made in the other too.
 */
#include "run/CountText.h"

#include <cstdint>
#include <limits>

#include "codepage/Cp932.h"

namespace tolvern {
namespace {

// Maps the full-width forms an input method types to ASCII; other bytes pass.
std::string FoldFullWidth(std::string_view text)
{
    std::string folded;
    folded.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        // A pair is consumed as a unit so that its trail byte is never tested as a lead. A lead
        // byte cut off at the end passes alone and later stops the digit scan.
        if (!cp932::IsCodePageLeadByte(lead) || i + 1 >= text.size()) {
            folded += text[i++];
            continue;
        }
        const unsigned char trail = static_cast<unsigned char>(text[i + 1]);
        char ascii = 0;
        // The bytes 0x82 0x53 give '0' + 4, which is '4'.
        if (lead == 0x82 && trail >= 0x4F && trail <= 0x58) ascii = static_cast<char>('0' + (trail - 0x4F));
        else if (lead == 0x81 && trail == 0x7B) ascii = '+';
        else if (lead == 0x81 && trail == 0x7C) ascii = '-';
        else if (lead == 0x81 && trail == 0x40) ascii = ' ';
        if (ascii) {
            folded += ascii;
        } else {
            folded.append(text.substr(i, 2));
        }
        i += 2;
    }
    return folded;
}

bool IsCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

std::string_view CountTextPrefix(std::string_view text)
{
    return text.substr(0, kCountTextMaxBytes);
}

std::int32_t ParseCountText(std::string_view text)
{
    const std::string s = FoldFullWidth(CountTextPrefix(text));
    std::size_t i = 0;
    while (i < s.size() && IsCSpace(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';

    // Accumulate with saturation; the magnitude of INT32_MIN is one more than the max.
    const std::int64_t cap = negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
                                      : std::numeric_limits<std::int32_t>::max();
    std::int64_t value = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        value = value * 10 + (s[i] - '0');
        // Clamping after each digit keeps the next step far inside 64 bits: 9999999999 becomes
        // 2147483647, and a further digit ends there again.
        if (value > cap) value = cap;
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

bool IsWholeCountText(std::string_view text)
{
    // Measured before folding, which shrinks pairs: twelve full-width digits are 24 bytes and
    // fail.
    if (text.size() > kCountTextMaxBytes) return false;
    const std::string s = FoldFullWidth(text);
    std::size_t i = 0;
    while (i < s.size() && IsCSpace(s[i])) ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t digits = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    if (i == digits) return false;
    while (i < s.size() && IsCSpace(s[i])) ++i;
    return i == s.size();
}

}  // namespace tolvern
