#include "codepage/Utf8To932.h"

#include <algorithm>
#include <cstring>

#include "codepage/Cp932.h"

namespace tolvern {
namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080u;
constexpr std::uint64_t kOnes = 0x0101010101010101u;

// Whether an 8-byte word of ASCII holds a CR or an LF.
inline bool HasLineEnd(std::uint64_t word)
{
    const std::uint64_t lf = word ^ (kOnes * 0x0A);
    const std::uint64_t cr = word ^ (kOnes * 0x0D);
    return (((lf - kOnes) & ~lf) | ((cr - kOnes) & ~cr)) & kHighBits;
}

// An ASCII byte moves the place: CR, LF and CR LF end a line.
inline void Step(Utf8To932Converter::Place& place, unsigned char b)
{
    if (b == '\r' || (b == '\n' && !place.afterCR)) {
        ++place.line;
        place.column = 1;
    } else if (b != '\n') {
        ++place.column;
    }
    place.afterCR = b == '\r';
}

}  // namespace

Utf8To932Converter::Utf8To932Converter(Utf8To932Losses* losses) : table_(cp932::EncodeTable()), losses_(losses) {}

// Writes the 932 form of a character, or "?" (for an ill-formed piece too).
template <bool kCounts>
[[gnu::always_inline]] inline char* Utf8To932Converter::Put(char32_t cp, char* out, Place& place) const
{
    const std::uint16_t code = cp < 0x10000 ? table_[cp] : cp932::kNoMapping;
    if constexpr (kCounts) {
        if (code == cp932::kNoMapping) losses_->Lost(place.line, place.column, cp);
        ++place.column;
        place.afterCR = false;
    }
    return cp932::WriteCodeOr(out, code, '?');
}

char* Utf8To932Converter::Feed(const unsigned char* in, std::size_t n, char* out)
{
    return losses_ ? Convert<true>(in, n, out) : Convert<false>(in, n, out);
}

// Without counts, runs of ASCII go by 8 bytes at a time; with them, by 8 bytes
// without a line end, the rest byte by byte.
template <bool kCounts>
char* Utf8To932Converter::Convert(const unsigned char* in, std::size_t n, char* out)
{
    Place place = place_;
    const unsigned char* const end = in + n;
    for (char32_t cp; !split_.empty() && in < end;)
        if (split_.Complete(in, end, cp)) out = Put<kCounts>(cp, out, place);
    const unsigned char* p = in;
    while (p < end) {
        if (*p < 0x80) {
            std::uint64_t word;
            while (end - p >= 8) {
                std::memcpy(&word, p, 8);
                if ((word & kHighBits) || (kCounts && HasLineEnd(word))) break;
                std::memcpy(out, p, 8);
                p += 8;
                out += 8;
                if constexpr (kCounts) {
                    place.column += 8;
                    place.afterCR = false;
                }
            }
            const unsigned char* const stop = kCounts ? std::min(end, p + 8) : end;
            while (p < stop && *p < 0x80) {
                if constexpr (kCounts) Step(place, *p);
                *out++ = static_cast<char>(*p++);
            }
            continue;
        }
        char32_t cp = 0;
        if (utf8::ReadCommonThreeBytes(p, end, cp)) {
            out = Put<kCounts>(cp, out, place);
            p += 3;
            continue;
        }
        const std::size_t read = utf8::Read(p, end, cp);
        if (read == 0) {
            split_.Keep(p, end);
            break;
        }
        out = Put<kCounts>(cp, out, place);
        p += read;
    }
    place_ = place;
    return out;
}

char* Utf8To932Converter::Finish(char* out)
{
    if (split_.Finish()) out = losses_ ? Put<true>(utf8::kIllFormed, out, place_) : Put<false>(utf8::kIllFormed, out, place_);
    place_ = {};
    return out;
}

}  // namespace tolvern
