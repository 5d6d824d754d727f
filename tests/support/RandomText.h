// Random UTF-8-ish texts for differential tests: well-formed characters of every
// length mixed with every kind of ill-formed sequence and zero bytes.
#pragma once
#include <random>
#include <string>

#include "support/CodepageReference.h"

namespace tolvern::testing {

class RandomText {
public:
    explicit RandomText(unsigned seed) : rng_(seed) {}

    std::string Make(std::size_t pieces)
    {
        std::string text;
        for (std::size_t i = 0; i < pieces; ++i) text += Piece();
        return text;
    }

    std::size_t Below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }

private:
    char32_t Range(char32_t lo, char32_t hi)
    {
        return std::uniform_int_distribution<char32_t>(lo, hi)(rng_);
    }

    std::string Piece()
    {
        using reference::EncodeUtf8;
        static const char kNasty[] = "\x80\x8F\x90\x9F\xA0\xBF\xC0\xC1\xC2\xDF\xE0\xED\xEF\xF0\xF4\xF5\xFF";
        switch (Below(14)) {
        case 0: return std::string(1 + Below(20), static_cast<char>(Range(0x20, 0x7E)));  // ASCII run
        case 1: return EncodeUtf8(Range(0x3041, 0x3096));                                // kana
        case 2: return EncodeUtf8(Range(0x4E00, 0x9FA5));                                // kanji
        case 3: return EncodeUtf8(Range(0x80, 0x7FF));                                   // two bytes
        case 4: return EncodeUtf8(Range(0x800, 0xFFFF));                             // three bytes
        case 5: return EncodeUtf8(Range(0x10000, 0x10FFFF));                             // four bytes
        case 6: return EncodeUtf8(Range(0xFF01, 0xFFEF));                                // full/half width
        case 7: return std::string(1, kNasty[Below(sizeof kNasty - 1)]);                  // lone odd byte
        case 8: {  // a well-formed sequence cut short
            const std::string s = EncodeUtf8(Range(0x80, 0x10FFFF));
            return s.substr(0, 1 + Below(s.size() - 1));
        }
        case 9: return EncodeUtf8(Range(0xD800, 0xDFFF));  // encoded surrogate
        case 10: {                                         // overlong form of a small value
            const char32_t cp = Range(0, 0x7FF);
            return cp < 0x80 ? std::string{static_cast<char>(0xC0 | cp >> 6), static_cast<char>(0x80 | (cp & 0x3F))}
                             : std::string{'\xE0', static_cast<char>(0x80 | cp >> 6), static_cast<char>(0x80 | (cp & 0x3F))};
        }
        case 11: {  // beyond U+10FFFF
            const char32_t cp = Range(0x110000, 0x1FFFFF);
            return {static_cast<char>(0xF0 | cp >> 18), static_cast<char>(0x80 | (cp >> 12 & 0x3F)),
                    static_cast<char>(0x80 | (cp >> 6 & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
        }
        case 12: return Below(2) ? std::string(1, '\0') : std::string("\r\n");
        default: return EncodeUtf8(Range(0xA0, 0xFF));  // Latin-1, best fit
        }
    }

    std::mt19937 rng_;
};

}  // namespace tolvern::testing
