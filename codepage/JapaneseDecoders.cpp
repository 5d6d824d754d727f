#include "codepage/JapaneseDecoders.h"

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
    if (b < 0x8E || (b >= 0x90 && b <= 0x9F)) {
        *out++ = b;
        return 1;
    }
    if (b == 0xA0 || b == 0xFF) {
        *out++ = kIll;
        return 1;
    }
    if (end - p < 2) return 0;
    if (!IsEucByte(p[1])) {
        *out++ = kIll;
        return 1;
    }
    if (b == 0x8E) {
        *out++ = p[1] <= 0xDF ? 0xFF61 + (p[1] - 0xA1) : kIll;
        return p[1] <= 0xDF ? 2 : 1;
    }
    if (b != 0x8F) {
        *out++ = Mapped(jis::Look(jis::kJis0208, b & 0x7F, p[1] & 0x7F));
        return 2;
    }
    if (end - p < 3) return 0;
    if (!IsEucByte(p[2])) {
        *out++ = kIll;
        return 2;
    }
    *out++ = Mapped(jis::Look(jis::kJis0212, p[1] & 0x7F, p[2] & 0x7F));
    return 3;
}

struct EscapeSequence {
    const char* bytes;  // after ESC
    Iso2022JpDecoder::Set set;
};

constexpr EscapeSequence kEscapes[] = {
    {"(B", Iso2022JpDecoder::Set::Ascii},   {"(J", Iso2022JpDecoder::Set::Roman},
    {"(I", Iso2022JpDecoder::Set::Kana},    {"$@", Iso2022JpDecoder::Set::Jis0208},
    {"$B", Iso2022JpDecoder::Set::Jis0208}, {"$(B", Iso2022JpDecoder::Set::Jis0208},
    {"$(D", Iso2022JpDecoder::Set::Jis0212},
};

}  // namespace

char32_t* EucJpDecoder::Feed(const unsigned char* in, std::size_t n, char32_t* out)
{
    return carried_.Decode(in, in + n, out, ReadEucJp);
}

char32_t* EucJpDecoder::Finish(char32_t* out)
{
    if (carried_.Finish()) *out++ = kIll;
    return out;
}

// An escape sequence at p (ESC): switches the set and writes nothing.
std::size_t Iso2022JpDecoder::Escape(const unsigned char* p, const unsigned char* end, char32_t*& out)
{
    const std::size_t have = end - p - 1;
    bool cutShort = false;
    for (const EscapeSequence& e : kEscapes) {
        const std::size_t length = std::strlen(e.bytes);
        if (std::memcmp(p + 1, e.bytes, std::min(length, have)) != 0) continue;
        if (have < length) {
            cutShort = true;
            continue;
        }
        set_ = e.set;
        return length + 1;
    }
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
    if (!jis::IsCodeByte(b) || set_ == Set::Ascii) {
        *out++ = b;
        return 1;
    }
    switch (set_) {
    case Set::Roman: *out++ = b == 0x5C ? 0xA5 : b == 0x7E ? 0x203E : b; return 1;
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

char32_t* Iso2022JpDecoder::Feed(const unsigned char* in, std::size_t n, char32_t* out)
{
    return carried_.Decode(in, in + n, out, [this](auto p, auto end, char32_t*& o) { return Read(p, end, o); });
}

char32_t* Iso2022JpDecoder::Finish(char32_t* out)
{
    if (carried_.Finish()) *out++ = kIll;
    set_ = Set::Ascii;
    return out;
}

// One code unit, or a surrogate pair, at p; see CarriedBytes::Decode.
std::size_t Utf16Decoder::Read(const unsigned char* p, const unsigned char* end, char32_t*& out)
{
    if (end - p < 2) return 0;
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
    if (end - p < 4) return 0;
    const char32_t second = unit(p + 2);
    if (second < 0xDC00 || second > 0xDFFF) {
        *out++ = kIll;
        return 2;
    }
    *out++ = 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
    return 4;
}

char32_t* Utf16Decoder::Feed(const unsigned char* in, std::size_t n, char32_t* out)
{
    return carried_.Decode(in, in + n, out, [this](auto p, auto end, char32_t*& o) { return Read(p, end, o); });
}

char32_t* Utf16Decoder::Finish(char32_t* out)
{
    if (carried_.Finish()) *out++ = kIll;
    return out;
}

}  // namespace tolvern::codepage
