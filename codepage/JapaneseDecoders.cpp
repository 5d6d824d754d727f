/*
 * Turns blocks of EUC-JP, ISO-2022-JP and UTF-16 bytes into code points. Feed passes its block to
 * CarriedBytes, which calls a reader for one sequence at a time and, with fast paths on, first a
 * run function for the common ones. A reader returns 0 when the block ends inside a sequence;
 * those bytes wait for the next Feed, or become one ill-formed mark in Finish. A run must produce
 * what the reader would, and stop at anything else.
 */
#include "codepage/JapaneseDecoders.h"

#include <cstdint>
#include <cstring>

#include "codepage/JisTables.h"
#include "codepage/Utf8.h"

namespace tolvern::codepage {
namespace {

constexpr char32_t kIll = utf8::kIllFormed;
constexpr unsigned char kEsc = 0x1B;

// The code point of a table's code, or kIllFormed where it has none.
char32_t Mapped(std::uint16_t cp) { return cp == jis::kNoMapping ? kIll : cp; }

constexpr bool IsEucByte(unsigned char b) { return b >= 0xA1 && b <= 0xFE; }

// One EUC-JP sequence at p; see CarriedBytes::Decode.
std::size_t ReadEucJp(const unsigned char* p, const unsigned char* end, char32_t*& out)
{
    const unsigned char b = p[0];
    // The bytes 80-8D and 90-9F pass through as control characters. Past this test and the next, b
    // is 8E, 8F or a lead byte in A1-FE.
    if (b < 0x8E || (b >= 0x90 && b <= 0x9F)) {
        *out++ = b;
        return 1;
    }
    if (b == 0xA0 || b == 0xFF) {
        *out++ = kIll;
        return 1;
    }
    if (end - p < 2) return 0;
    // Just the lead is dropped, so the byte after it is read afresh: A4 41 gives an ill-formed
    // mark and then "A".
    if (!IsEucByte(p[1])) {
        *out++ = kIll;
        return 1;
    }
    // Half-width katakana: 8E B1 gives 0xFF61 + 0x10 = U+FF71. A second byte above DF is left in
    // place and read next as a lead byte.
    if (b == 0x8E) {
        *out++ = p[1] <= 0xDF ? 0xFF61 + (p[1] - 0xA1) : kIll;
        return p[1] <= 0xDF ? 2 : 1;
    }
    // Clearing the high bits turns EUC bytes into JIS codes, A4 A2 into 24 22. A well-formed pair
    // without a mapping is consumed whole and gives one mark.
    if (b != 0x8F) {
        *out++ = Mapped(jis::Look(jis::kJis0208, b & 0x7F, p[1] & 0x7F));
        return 2;
    }
    // 8F introduces a three-byte JIS X 0212 code. If the third byte is unfit, the first two become
    // one mark and the third is read again.
    if (end - p < 3) return 0;
    if (!IsEucByte(p[2])) {
        *out++ = kIll;
        return 2;
    }
    *out++ = Mapped(jis::Look(jis::kJis0212, p[1] & 0x7F, p[2] & 0x7F));
    return 3;
}

// Printable ASCII and controls, eight bytes at a time where none has the high bit.
[[gnu::always_inline]] inline const unsigned char* RunAscii(const unsigned char* p, const unsigned char* end,
                                                            char32_t*& out)
{
    // memcpy allows p to have any alignment, and the mask test does not depend on byte order. The
    // loop below takes the last few bytes, or the ASCII bytes ahead of the first high one in the
    // word that stopped this loop.
    for (std::uint64_t word; end - p >= 8; p += 8, out += 8) {
        std::memcpy(&word, p, 8);
        if (word & 0x8080808080808080u) break;
        for (int i = 0; i < 8; ++i) out[i] = p[i];
    }
    while (p < end && *p < 0x80) *out++ = *p++;
    return p;
}

// EUC-JP's common sequences: ASCII, and JIS X 0208 codes with a mapping.
const unsigned char* RunEucJp(const unsigned char* p, const unsigned char* end, char32_t*& out)
{
    while (p < end) {
        if (*p < 0x80) {
            p = RunAscii(p, end, out);
            continue;
        }
        // Stops at 8E, 8F, a cut pair or a malformed one, so that ReadEucJp decides how many bytes
        // to consume and whether to carry them.
        if (end - p < 2 || !IsEucByte(p[0]) || !IsEucByte(p[1])) break;
        const std::uint16_t cp = jis::Look(jis::kJis0208, p[0] & 0x7F, p[1] & 0x7F);
        if (cp == jis::kNoMapping) break;
        *out++ = cp;
        p += 2;
    }
    return p;
}

// UTF-16 code units outside the surrogates.
template <bool kBigEndian>
const unsigned char* RunUtf16(const unsigned char* p, const unsigned char* end, char32_t*& out)
{
    for (; end - p >= 2; p += 2) {
        const char32_t unit = kBigEndian ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]);
        // One comparison covers D800-DFFF, because smaller units wrap around: 0x41 - 0xD800
        // becomes 0xFFFF2841, well above 0x800.
        if (unit - 0xD800u < 0x800u) break;
        *out++ = unit;
    }
    return p;
}

struct EscapeSequence {
    const char* bytes;  // after ESC
    Iso2022JpDecoder::Set set;
};

// No entry is the beginning of another, so the first full match is the right one and the order
// does not matter. An entry that breaks this would need care in Escape.
constexpr EscapeSequence kEscapes[] = {
    {"(B", Iso2022JpDecoder::Set::Ascii},   {"(J", Iso2022JpDecoder::Set::Roman},
    {"(I", Iso2022JpDecoder::Set::Kana},    {"$@", Iso2022JpDecoder::Set::Jis0208},
    {"$B", Iso2022JpDecoder::Set::Jis0208}, {"$(B", Iso2022JpDecoder::Set::Jis0208},
    {"$(D", Iso2022JpDecoder::Set::Jis0212},
};

}  // namespace

char32_t* EucJpDecoder::Feed(const unsigned char* in, std::size_t n, char32_t* out)
{
    if (!fastPaths_) return carried_.Decode(in, in + n, out, ReadEucJp);
    return carried_.Decode(in, in + n, out, ReadEucJp, RunEucJp);
}

char32_t* EucJpDecoder::Finish(char32_t* out)
{
    // However many bytes are left over, they give one mark, so the caller needs room for one more
    // code point.
    if (carried_.Finish()) *out++ = kIll;
    return out;
}

// An escape sequence at p (ESC): switches the set and writes nothing.
std::size_t Iso2022JpDecoder::Escape(const unsigned char* p, const unsigned char* end, char32_t*& out)
{
    // Can be 0 when ESC ends the block; comparing zero bytes then matches every entry, and the
    // sequence counts as cut short.
    const std::size_t have = end - p - 1;
    bool cutShort = false;
    for (const EscapeSequence& e : kEscapes) {
        const std::size_t length = std::strlen(e.bytes);
        if (std::memcmp(p + 1, e.bytes, std::min(length, have)) != 0) continue;
        if (have < length) {
            cutShort = true;
            continue;
        }
        // The set changes on a complete match alone, so returning 0 leaves the state as it was and
        // the sequence can be retried with more bytes.
        set_ = e.set;
        return length + 1;
    }
    // ESC $ ( at the end of a block may still become a known sequence and is carried. ESC ( K
    // cannot: ESC becomes a mark, and the two bytes after it are read as ordinary text in the
    // current set.
    if (cutShort) return 0;
    *out++ = kIll;
    return 1;
}

// One character or escape sequence at p; see CarriedBytes::Decode.
std::size_t Iso2022JpDecoder::Read(const unsigned char* p, const unsigned char* end, char32_t*& out)
{
    const unsigned char b = p[0];
    if (b == kEsc) return Escape(p, end, out);
    if (b >= 0x80) {
        *out++ = kIll;
        return 1;
    }
    // Bytes outside the code range stand for themselves in whatever set is active, and do not
    // change it.
    if (!jis::IsCodeByte(b) || set_ == Set::Ascii) {
        *out++ = b;
        return 1;
    }
    switch (set_) {
    // The Roman set differs from ASCII in two places, the yen sign at 5C and the overline at 7E.
    case Set::Roman: *out++ = b == 0x5C ? 0xA5 : b == 0x7E ? 0x203E : b; return 1;
    // 0x31 gives 0xFF61 + 0x10 = U+FF71; codes above 5F have no katakana.
    case Set::Kana: *out++ = b <= 0x5F ? 0xFF61 + (b - 0x21) : kIll; return 1;
    default: break;
    }
    if (end - p < 2) return 0;
    if (!jis::IsCodeByte(p[1])) {
        *out++ = kIll;
        return 1;
    }
    *out++ = Mapped(jis::Look(set_ == Set::Jis0208 ? jis::kJis0208 : jis::kJis0212, b, p[1]));
    return 2;
}

// The common sequences in the set chosen: ASCII up to an escape, or JIS X 0208 codes
// with a mapping.
const unsigned char* Iso2022JpDecoder::Run(const unsigned char* p, const unsigned char* end, char32_t*& out) const
{
    // Stops at ESC because Run is const and cannot switch sets; Read does that. In the Roman, Kana
    // and JIS X 0212 sets it returns p unchanged and leaves the work to Read.
    if (set_ == Set::Ascii) {
        while (p < end && *p < 0x80 && *p != kEsc) *out++ = *p++;
    } else if (set_ == Set::Jis0208) {
        for (; end - p >= 2 && jis::IsCodeByte(p[0]) && jis::IsCodeByte(p[1]); p += 2) {
            const std::uint16_t cp = jis::Look(jis::kJis0208, p[0], p[1]);
            if (cp == jis::kNoMapping) break;
            *out++ = cp;
        }
    }
    return p;
}

char32_t* Iso2022JpDecoder::Feed(const unsigned char* in, std::size_t n, char32_t* out)
{
    auto read = [this](auto p, auto end, char32_t*& o) { return Read(p, end, o); };
    if (!fastPaths_) return carried_.Decode(in, in + n, out, read);
    return carried_.Decode(in, in + n, out, read, [this](auto p, auto end, char32_t*& o) { return Run(p, end, o); });
}

char32_t* Iso2022JpDecoder::Finish(char32_t* out)
{
    if (carried_.Finish()) *out++ = kIll;
    // An escape holds until the next one, so without this a following text would begin in the last
    // set chosen.
    set_ = Set::Ascii;
    return out;
}

// One code unit, or a surrogate pair, at p; see CarriedBytes::Decode.
std::size_t Utf16Decoder::Read(const unsigned char* p, const unsigned char* end, char32_t*& out)
{
    if (end - p < 2) return 0;
    // Looks for a byte order mark once, and not before two bytes are present. A mark sets the
    // order and writes nothing; without one bigEndian_ keeps its value. A later FEFF is an
    // ordinary character.
    if (!started_) {
        started_ = true;
        if (p[0] == 0xFE && p[1] == 0xFF) bigEndian_ = true;
        if (p[0] == 0xFF && p[1] == 0xFE) bigEndian_ = false;
        if ((p[0] == 0xFE && p[1] == 0xFF) || (p[0] == 0xFF && p[1] == 0xFE)) return 2;
    }
    const auto unit = [this](const unsigned char* q) -> char32_t {
        return bigEndian_ ? (q[0] << 8 | q[1]) : (q[1] << 8 | q[0]);
    };
    const char32_t first = unit(p);
    if (first < 0xD800 || first > 0xDFFF) {
        *out++ = first;
        return 2;
    }
    if (first >= 0xDC00) {  // a low surrogate alone
        *out++ = kIll;
        return 2;
    }
    // A high surrogate at the end of the block waits for its partner, so up to three bytes can be
    // carried.
    if (end - p < 4) return 0;
    const char32_t second = unit(p + 2);
    // Consumes the high surrogate alone; the unit after it may be a valid character and is read
    // next.
    if (second < 0xDC00 || second > 0xDFFF) {
        *out++ = kIll;
        return 2;
    }
    *out++ = 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
    return 4;
}

// Code units outside the surrogates, once the start (and its mark) is past.
const unsigned char* Utf16Decoder::Run(const unsigned char* p, const unsigned char* end, char32_t*& out) const
{
    // Until Read has seen the first unit, the byte order is not settled, and a mark taken here
    // would be written out as text.
    if (!started_) return p;
    return bigEndian_ ? RunUtf16<true>(p, end, out) : RunUtf16<false>(p, end, out);
}

char32_t* Utf16Decoder::Feed(const unsigned char* in, std::size_t n, char32_t* out)
{
    auto read = [this](auto p, auto end, char32_t*& o) { return Read(p, end, o); };
    if (!fastPaths_) return carried_.Decode(in, in + n, out, read);
    return carried_.Decode(in, in + n, out, read, [this](auto p, auto end, char32_t*& o) { return Run(p, end, o); });
}

char32_t* Utf16Decoder::Finish(char32_t* out)
{
    if (carried_.Finish()) *out++ = kIll;
    return out;
}

}  // namespace tolvern::codepage
