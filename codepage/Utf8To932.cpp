#include "codepage/Utf8To932.h"

#include <array>
#include <cstring>

#include "codepage/Cp932.h"

namespace tolvern {
namespace {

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

constexpr std::array<SequenceRule, 256> kRules = MakeRules();

enum : int { kIncomplete = 0 };

// Looks at the sequence starting at p (p < end). Returns its length when it is
// complete and well-formed (cp set), minus the length of its maximal subpart when it
// is ill-formed, or kIncomplete when it is a well-formed start cut by `end`.
int Scan(const unsigned char* p, const unsigned char* end, char32_t& cp)
{
    const SequenceRule rule = kRules[p[0]];
    if (rule.length == 0)
        return -1;
    cp = p[0] & (0xFFu >> (rule.length + 1));
    if (rule.length == 1) {
        cp = p[0];
        return 1;
    }
    if (end - p < 2)
        return kIncomplete;
    if (p[1] < rule.secondLow || p[1] > rule.secondHigh)
        return -1;
    cp = cp << 6 | (p[1] & 0x3Fu);
    for (int i = 2; i < rule.length; ++i) {
        if (end - p <= i)
            return kIncomplete;
        if ((p[i] & 0xC0) != 0x80)
            return -i;
        cp = cp << 6 | (p[i] & 0x3Fu);
    }
    return rule.length;
}

bool IsCommonThreeByteLead(unsigned char b)
{
    return (b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF;
}

}  // namespace

Utf8To932Converter::Utf8To932Converter() : table_(cp932::EncodeTable()) {}

char* Utf8To932Converter::Put(char32_t cp, char* out) const
{
    const std::uint16_t code = cp < 0x10000 ? table_[cp] : cp932::kNoMapping;
    if (code < 0x100) {
        *out++ = static_cast<char>(code);
    } else if (code != cp932::kNoMapping) {
        *out++ = static_cast<char>(code >> 8);
        *out++ = static_cast<char>(code & 0xFF);
    } else {
        *out++ = '?';
    }
    return out;
}

// Completes the sequence kept from the previous block, byte by byte.
char* Utf8To932Converter::FeedKept(const unsigned char*& in, const unsigned char* end, char* out)
{
    while (keptLength_ > 0 && in < end) {
        kept_[keptLength_] = *in;
        char32_t cp = 0;
        const int scanned = Scan(kept_, kept_ + keptLength_ + 1, cp);
        if (scanned == kIncomplete) {
            ++keptLength_;
            ++in;
        } else if (scanned > 0) {
            out = Put(cp, out);
            keptLength_ = 0;
            ++in;
        } else {
            // The kept bytes were a well-formed start, so they are the whole subpart;
            // the new byte begins the next sequence.
            *out++ = '?';
            keptLength_ = 0;
        }
    }
    return out;
}

char* Utf8To932Converter::Feed(const unsigned char* in, std::size_t n, char* out)
{
    const unsigned char* p = in;
    const unsigned char* const end = in + n;
    out = FeedKept(p, end, out);
    while (p < end) {
        if (*p < 0x80) {
            std::uint64_t word;
            while (end - p >= 8) {
                std::memcpy(&word, p, 8);
                if (word & 0x8080808080808080u)
                    break;
                std::memcpy(out, p, 8);
                p += 8;
                out += 8;
            }
            while (p < end && *p < 0x80)
                *out++ = static_cast<char>(*p++);
            continue;
        }
        if (IsCommonThreeByteLead(*p) && end - p >= 3 && (p[1] & 0xC0) == 0x80 &&
            (p[2] & 0xC0) == 0x80) {
            out = Put((p[0] & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu), out);
            p += 3;
            continue;
        }
        char32_t cp = 0;
        const int scanned = Scan(p, end, cp);
        if (scanned > 0) {
            out = Put(cp, out);
            p += scanned;
        } else if (scanned < 0) {
            *out++ = '?';
            p += -scanned;
        } else {
            keptLength_ = static_cast<std::size_t>(end - p);
            std::memcpy(kept_, p, keptLength_);
            p = end;
        }
    }
    return out;
}

char* Utf8To932Converter::Finish(char* out)
{
    if (keptLength_ > 0)
        *out++ = '?';
    keptLength_ = 0;
    return out;
}

}  // namespace tolvern
