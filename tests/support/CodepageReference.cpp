#include "support/CodepageReference.h"

#include <array>
#include <cstdio>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace tolvern::reference {
namespace {

bool IsScalar(char32_t cp)
{
    return cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
}

// Every proper prefix of the canonical form of every scalar value, packed with its length.
const std::unordered_set<std::uint32_t>& ProperPrefixes()
{
    static const auto prefixes = [] {
        std::unordered_set<std::uint32_t> set;
        for (char32_t cp = 0x80; cp <= 0x10FFFF; ++cp) {
            if (!IsScalar(cp))
                continue;
            const std::string form = EncodeUtf8(cp);
            // The low 24 bits hold up to three prefix bytes and the top 8 their count. U+3042 is
            // E3 81 82, so it adds 0x010000E3 and 0x0200E381.
            std::uint32_t key = 0;
            for (std::size_t k = 1; k < form.size(); ++k) {
                key = key << 8 | static_cast<unsigned char>(form[k - 1]);
                set.insert(key | static_cast<std::uint32_t>(k) << 24);
            }
        }
        return set;
    }();
    return prefixes;
}

bool IsProperPrefix(std::string_view bytes)
{
    // Must pack exactly as ProperPrefixes does. It takes at most 3 bytes; a fourth would run into
    // the length bits.
    std::uint32_t key = 0;
    for (const char c : bytes)
        key = key << 8 | static_cast<unsigned char>(c);
    return ProperPrefixes().count(key | static_cast<std::uint32_t>(bytes.size()) << 24) != 0;
}

// Reads the bits of `bytes` as a sequence of their length, and keeps the result only
// when the canonical form of that value is exactly `bytes`.
std::optional<char32_t> Canonical(std::string_view bytes)
{
    // Indexed by sequence length, 1 to 4, so `bytes` must be neither empty nor longer than four.
    static constexpr unsigned char kLeadMask[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t cp = static_cast<unsigned char>(bytes[0]) & kLeadMask[bytes.size()];
    for (std::size_t i = 1; i < bytes.size(); ++i)
        cp = cp << 6 | (static_cast<unsigned char>(bytes[i]) & 0x3F);
    // The round trip rejects wrong lead bytes, wrong trail bytes and overlong forms alike. C0 80
    // reads as 0, whose canonical form is the single byte 00, so it is refused.
    if (IsScalar(cp) && EncodeUtf8(cp) == bytes)
        return cp;
    return std::nullopt;
}

}  // namespace

std::string EncodeUtf8(char32_t cp)
{
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | cp >> 6);
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // U+3042 gives E0|3, 80|1, 80|2, which is E3 81 82.
        s += static_cast<char>(0xE0 | cp >> 12);
        s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | cp >> 18);
        s += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

const std::map<char32_t, std::string>& BestFit()
{
    struct Row {
        char32_t first, last;
        const char* bytes;
    };
    // Every code point from first to last gets the same bytes, so U+00C0 to U+00C6 all become "A".
    // Code points in the gaps have no entry, and Expected932 gives "?" for them if the converter
    // refuses them too.
    static const Row kRows[] = {
        {0x0080, 0x0080, "\x80"}, {0x00A1, 0x00A1, "!"}, {0x00A6, 0x00A6, "|"},
        {0x00A9, 0x00A9, "c"}, {0x00AA, 0x00AA, "a"}, {0x00AB, 0x00AB, "\x81\xE1"},
        {0x00AD, 0x00AD, "-"}, {0x00AE, 0x00AE, "R"}, {0x00AF, 0x00AF, "\x81\x50"},
        {0x00B2, 0x00B2, "2"}, {0x00B3, 0x00B3, "3"}, {0x00B5, 0x00B5, "\x83\xCA"},
        {0x00B7, 0x00B7, "\x81\x45"}, {0x00B8, 0x00B8, "\x81\x43"}, {0x00B9, 0x00B9, "1"},
        {0x00BA, 0x00BA, "o"}, {0x00BB, 0x00BB, "\x81\xE2"}, {0x00BF, 0x00BF, "?"},
        {0x00C0, 0x00C6, "A"}, {0x00C7, 0x00C7, "C"}, {0x00C8, 0x00CB, "E"},
        {0x00CC, 0x00CF, "I"}, {0x00D0, 0x00D0, "D"}, {0x00D1, 0x00D1, "N"},
        {0x00D2, 0x00D6, "O"}, {0x00D8, 0x00D8, "O"}, {0x00D9, 0x00DC, "U"},
        {0x00DD, 0x00DD, "Y"}, {0x00DE, 0x00DE, "T"}, {0x00DF, 0x00DF, "s"},
        {0x00E0, 0x00E6, "a"}, {0x00E7, 0x00E7, "c"}, {0x00E8, 0x00EB, "e"},
        {0x00EC, 0x00EF, "i"}, {0x00F0, 0x00F0, "d"}, {0x00F1, 0x00F1, "n"},
        {0x00F2, 0x00F6, "o"}, {0x00F8, 0x00F8, "o"}, {0x00F9, 0x00FC, "u"},
        {0x00FD, 0x00FD, "y"}, {0x00FE, 0x00FE, "t"}, {0x00FF, 0x00FF, "y"},
        {0x3094, 0x3094, "\x83\x94"}, {0xF8F0, 0xF8F0, "\xA0"}, {0xF8F1, 0xF8F1, "\xFD"},
        {0xF8F2, 0xF8F2, "\xFE"}, {0xF8F3, 0xF8F3, "\xFF"},
    };
    static const auto table = [] {
        std::map<char32_t, std::string> map;
        for (const Row& row : kRows)
            for (char32_t cp = row.first; cp <= row.last; ++cp)
                map[cp] = row.bytes;
        return map;
    }();
    return table;
}

std::u32string DecodeUtf8(std::string_view text)
{
    std::u32string out;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t taken = 0;
        // No canonical form is the beginning of another, so the first length that matches is the
        // only one.
        for (std::size_t len = 1; len <= 4 && i + len <= text.size(); ++len) {
            if (auto cp = Canonical(text.substr(i, len))) {
                out += *cp;
                taken = len;
                break;
            }
        }
        if (taken == 0) {
            // E3 81 41 has the proper prefix E3 81, so it gives one U+FFFD and then "A". In ED A0
            // 80 only ED is a prefix, and A0 and 80 begin nothing, so it gives three. The minimum
            // of 1 keeps the loop moving.
            std::size_t subpart = 1;
            for (std::size_t len = 3; len >= 1; --len) {
                if (i + len <= text.size() && IsProperPrefix(text.substr(i, len))) {
                    subpart = len;
                    break;
                }
            }
            out += U'\xFFFD';
            taken = subpart;
        }
        i += taken;
    }
    return out;
}

}  // namespace tolvern::reference
