// Random texts for the second pipeline's breakers, in UTF-8: the characters the
// line-breaking rules concern, characters of several code points, characters above
// U+FFFF, characters without a code page 932 form, ill-formed bytes, every kind of
// line end, and now and then a line longer than the rule breaker holds back.
#pragma once
#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace tolvern::testing {

struct BreakerTextKinds {
    bool severalCodePoints = true;  // a base with marks, emoji sequences, jamo
    bool illFormed = true;          // ill-formed UTF-8 and zero bytes
    bool longLines = true;          // lines past the breaker's hold of 4,096 characters
};

class BreakerText {
public:
    explicit BreakerText(unsigned seed, BreakerTextKinds kinds = {}) : rng_(seed), kinds_(kinds) {}

    // Up to `pieces` pieces, some repeated; with long lines on, one text in eight
    // holds a line of 4,000 to 9,000 characters.
    std::string Make(std::size_t pieces)
    {
        std::string text;
        if (Below(20) == 0) text += "\xEF\xBB\xBF";  // a byte-order mark
        const std::size_t n = Below(pieces + 1);
        for (std::size_t i = 0; i < n; ++i) {
            const std::string piece = Piece();
            const std::size_t repeat = Below(6) == 0 ? 1 + Below(12) : 1;
            for (std::size_t r = 0; r < repeat; ++r) text += piece;
        }
        if (kinds_.longLines && Below(8) == 0) {
            std::string line;
            for (std::size_t i = 4000 + Below(5000); i > 0; --i) line += kLong[Below(std::size(kLong))];
            text.insert(Below(2) ? text.size() : 0, line);
        }
        return text;
    }

    std::size_t Below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }

private:
    std::string Piece()
    {
        switch (Below(10)) {
        case 0: return kLineEnds[Below(std::size(kLineEnds))];
        case 1:
            if (kinds_.severalCodePoints) return kSeveral[Below(std::size(kSeveral))];
            break;
        case 2: return kNo932[Below(std::size(kNo932))];
        case 3:
            if (kinds_.illFormed) return kIllFormed[Below(std::size(kIllFormed))];
            break;
        default: break;
        }
        return kCommon[Below(std::size(kCommon))];
    }

    // Kana, kanji, ASCII words and numbers, and the classes the rules look at.
    static constexpr const char* kCommon[] = {
        "あ", "い", "漢", "カ", "a", "b", "Z", "5", "0", ",", ".", "/", ":", "-", " ", "　", "。", "。", "、",
        "，", "．", "」", "「", "（", "）", "『", "』", "ー", "っ", "ゃ", "ァ", "ｧ", "ｯ", "‐", "〜", "！", "？",
        "・", "：", "ゝ", "々", "—", "…", "‥", "―", "ｱ", "｡", "｢", "①", "＼", "～", "\t",
    };
    // Characters of several code points: one character each.
    static constexpr const char* kSeveral[] = {
        "e\xCC\x81",                              // e + combining acute
        "か\xE3\x82\x99",                          // か + combining voiced mark: が after NFC
        "葛\xF3\xA0\x84\x80",                      // an ideographic variation sequence
        "ｶﾞ",                                    // half-width katakana with its voiced mark
        "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD",      // thumbs up with a skin tone
        "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9",  // a ZWJ sequence
        "\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5",      // a flag
        "\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8",  // Hangul jamo L V T
        "。\xCC\x81",                             // a full stop with a mark
        "a\xEF\xB8\x8F",                          // a variation selector
    };
    // Characters without a code page 932 form, astral ones among them.
    static constexpr const char* kNo932[] = {
        "한", "€", "ā", "\xF0\x9F\x98\x80", "\xF0\xA0\xAE\xB7", "\xEF\xBF\xBD", "\xE2\x80\x8B",
    };
    static constexpr const char* kIllFormed[] = {
        "\xFF", "\x80", "\xC3", "\xE3\x81", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xC0\xAF", "\xF0\x9F\x98", "\0",
    };
    static constexpr const char* kLineEnds[] = {"\r\n", "\r\n", "\n", "\r", "\n\n", "\r\r\n"};
    // What the long lines are made of.
    static constexpr const char* kLong[] = {"あ", "い", "a", "b", "。", "、", " ", "」", "「", "5"};

    std::mt19937 rng_;
    BreakerTextKinds kinds_;
};

}  // namespace tolvern::testing
