#include "text/EncodingGuess.h"

#include <cstring>
#include <optional>
#include <vector>

#include "text/Utf16Pattern.h"

namespace tolvern::text {
namespace {

// Fewer characters beyond ASCII than this, in the reading chosen, tell too little.
constexpr std::size_t kEnough = 8;

// What a reading of the bytes gives: ill-formed pieces, the characters of Japanese
// prose, and other characters beyond ASCII (half-width katakana and C1 controls
// among them, which a wrong reading of the other encoding gives most).
struct Reading {
    bool valid = true;
    std::size_t japanese = 0;
    std::size_t other = 0;
    long Score() const { return static_cast<long>(japanese) - 2 * static_cast<long>(other); }
};

bool IsJapaneseProse(char32_t cp)
{
    return (cp >= 0x3000 && cp <= 0x30FF) ||  // punctuation, kana
           (cp >= 0x4E00 && cp <= 0x9FFF) ||  // ideographs
           (cp >= 0xFF01 && cp <= 0xFF5E);    // full-width forms
}

Reading Read(InputEncoding encoding, const unsigned char* data, std::size_t n)
{
    Decoder decoder(encoding);
    std::vector<char32_t> cps(Decoder::MaxOutput(n));
    const char32_t* end = decoder.Feed(data, n, cps.data());
    Reading r;
    for (const char32_t* p = cps.data(); p < end; ++p) {
        if (*p == kInvalid) r.valid = false;
        if (*p >= 0x80)
            ++(IsJapaneseProse(*p) ? r.japanese : r.other);
        else if (*p < 0x20 && *p != '\t' && *p != '\n' && *p != '\r' && *p != '\f' && *p != 0x1B)
            ++r.other;  // the controls of binary data
    }
    return r;
}

std::optional<InputEncoding> ByteOrderMark(const unsigned char* data, std::size_t n)
{
    if (n >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) return InputEncoding::Utf8;
    if (n >= 2 && data[0] == 0xFF && data[1] == 0xFE) return InputEncoding::Utf16Le;
    if (n >= 2 && data[0] == 0xFE && data[1] == 0xFF) return InputEncoding::Utf16Be;
    return std::nullopt;
}

// ISO-2022-JP: seven bits only, with an escape to a two-byte set.
bool LooksLikeIso2022Jp(const unsigned char* data, std::size_t n)
{
    bool escape = false;
    for (std::size_t i = 0; i < n; ++i) {
        if (data[i] >= 0x80) return false;
        if (data[i] == 0x1B && i + 2 < n && data[i + 1] == '$') escape = true;
    }
    return escape;
}

}  // namespace

EncodingGuess GuessEncoding(const unsigned char* data, std::size_t n)
{
    if (const auto marked = ByteOrderMark(data, n)) return {*marked, false};
    switch (GuessUnmarkedUtf16(data, n)) {
    case Utf16Order::LittleEndian: return {InputEncoding::Utf16Le, false};
    case Utf16Order::BigEndian: return {InputEncoding::Utf16Be, false};
    case Utf16Order::None: break;
    }
    constexpr EncodingGuess kFallBack{InputEncoding::Utf8, true};
    if (LooksLikeIso2022Jp(data, n)) {
        const Reading iso = Read(InputEncoding::Iso2022Jp, data, n);
        return iso.valid && iso.japanese >= kEnough ? EncodingGuess{InputEncoding::Iso2022Jp, false} : kFallBack;
    }
    const Reading utf8 = Read(InputEncoding::Utf8, data, n);
    if (utf8.valid && utf8.japanese + utf8.other >= kEnough && utf8.Score() > 0) return {InputEncoding::Utf8, false};

    // Both readings often go through without an error: the better one must win clearly.
    const Reading euc = Read(InputEncoding::EucJp, data, n);
    const Reading sjis = Read(InputEncoding::Cp932, data, n);
    const long eucScore = euc.valid ? euc.Score() : -1;
    const long sjisScore = sjis.valid ? sjis.Score() : -1;
    const bool eucWins = eucScore > sjisScore;
    const Reading& best = eucWins ? euc : sjis;
    if (!best.valid || best.japanese < kEnough || best.Score() <= 0 || eucScore == sjisScore) return kFallBack;
    return {eucWins ? InputEncoding::EucJp : InputEncoding::Cp932, false};
}

}  // namespace tolvern::text
