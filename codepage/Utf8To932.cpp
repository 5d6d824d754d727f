#include "codepage/Utf8To932.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "codepage/Cp932.h"

namespace tolvern {
namespace {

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

#if defined(__SSE2__)
// The first `count` bytes of `bytes` (ASCII) move the place as Step would one by one.
inline void CountAscii(Utf8To932Converter::Place& place, __m128i bytes, unsigned count)
{
    if (count == 0) return;
    const unsigned taken = (1u << count) - 1;
    const unsigned cr = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')))) & taken;
    const unsigned lf = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')))) & taken;
    if ((cr | lf) == 0) {
        place.column += count;
        place.afterCR = false;
        return;
    }
    const unsigned loneLf = lf & ~(cr << 1 | (place.afterCR ? 1u : 0u));
    for (unsigned ends = cr | loneLf; ends != 0; ends &= ends - 1) ++place.line;  // rarely more than one
    const unsigned lastEnd = 31u - static_cast<unsigned>(__builtin_clz(cr | lf));
    place.column = count - lastEnd;  // 1 + the bytes after the last line end
    place.afterCR = (cr >> (count - 1)) & 1u;
}
#endif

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

// Runs of ASCII go by 16 bytes at a time where SSE2 is there, the last few of a
// block byte by byte.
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
#if defined(__SSE2__)
            // 16 bytes at a time, line ends counted from their masks. All 16 are
            // stored and the ASCII among them kept: no character is longer in 932
            // than in UTF-8, so the room of MaxOutput(n) still holds 16 bytes
            // wherever 16 bytes of input are left.
            bool more = true;
            while (more && end - p >= 16) {
                const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
                const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(bytes));
                const unsigned ascii = high ? static_cast<unsigned>(__builtin_ctz(high)) : 16;
                if constexpr (kCounts) CountAscii(place, bytes, ascii);
                p += ascii;
                out += ascii;
                more = ascii == 16;
            }
            if (!more) continue;
#endif
            while (p < end && *p < 0x80) {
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

char* Utf8To932Converter::Flush(char* out)
{
    if (split_.Finish()) out = losses_ ? Put<true>(utf8::kIllFormed, out, place_) : Put<false>(utf8::kIllFormed, out, place_);
    return out;
}

char* Utf8To932Converter::Finish(char* out)
{
    out = Flush(out);
    place_ = {};
    return out;
}

std::size_t Utf8To932Converter::Cut(const unsigned char* data, std::size_t n)
{
    auto continues = [data](std::size_t i) { return (data[i] & 0xC0) == 0x80; };
    for (std::size_t p = n; p > 0 && n - p <= kMostLeftByCut; --p) {
        if (data[p - 1] < 0x80 && data[p - 1] != '\r') return p;
        if (p == n) continue;  // what follows is not known
        // No cut falls here between a CR and its LF: the one after the LF came first.
        if (!continues(p) || (p >= 3 && continues(p - 1) && continues(p - 2) && continues(p - 3))) return p;
    }
    return 0;
}

void Utf8To932BlockLosses::Lost(std::uint64_t line, std::uint64_t column, char32_t cp)
{
    const bool illFormed = cp == utf8::kIllFormed;
    if (placed_.size() < placesNeeded_ || (illFormed && !illFormedPlaced_)) {
        placed_.push_back({{line, column, false}, cp});
        illFormedPlaced_ = illFormedPlaced_ || illFormed;
    } else {
        LostMore(1, illFormed ? 1 : 0);
    }
}

void Utf8To932BlockLosses::LostMore(std::uint64_t count, std::uint64_t illFormed)
{
    more_ += count;
    moreIllFormed_ += illFormed;
}

void Utf8To932BlockLosses::Clear()
{
    placed_.clear();
    illFormedPlaced_ = false;
    more_ = moreIllFormed_ = 0;
}

void Utf8To932BlockLosses::Tell(Utf8To932Losses& losses, const Utf8To932Converter::Place& start) const
{
    for (const Loss& loss : placed_) {
        const Utf8To932Converter::Place at = loss.place.From(start);
        losses.Lost(at.line, at.column, loss.cp);
    }
    if (more_ > 0) losses.LostMore(more_, moreIllFormed_);
}

}  // namespace tolvern
