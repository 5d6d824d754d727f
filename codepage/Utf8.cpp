#include "codepage/Utf8.h"

namespace tolvern::utf8 {
namespace {

struct LeadRule {
    int length;                  // 0: the byte starts no well-formed sequence
    unsigned char secondLow;     // allowed range of the second byte
    unsigned char secondHigh;
};

// The well-formed sequences by their first byte: the second byte's narrower range
// is what rules out overlong forms, surrogates and values above U+10FFFF.
LeadRule RuleFor(unsigned char b)
{
    if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
    if (b == 0xE0) return {3, 0xA0, 0xBF};
    if (b == 0xED) return {3, 0x80, 0x9F};
    if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
    if (b == 0xF0) return {4, 0x90, 0xBF};
    if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
    if (b == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

}  // namespace

char32_t DecodeStep(const unsigned char*& p, const unsigned char* end)
{
    const unsigned char first = *p++;
    if (first < 0x80)
        return first;
    const LeadRule rule = RuleFor(first);
    if (rule.length == 0)
        return kReplacement;
    if (p == end || *p < rule.secondLow || *p > rule.secondHigh)
        return kReplacement;
    char32_t cp = first & (0xFF >> (rule.length + 1));
    for (int i = 1; i < rule.length; ++i) {
        if (p == end || (*p & 0xC0) != 0x80)
            return kReplacement;  // truncated: the bytes read so far are the subpart
        cp = cp << 6 | (*p++ & 0x3F);
    }
    return cp;
}

void Append(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace tolvern::utf8
