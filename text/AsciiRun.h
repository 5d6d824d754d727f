// Runs of printable ASCII among decoded code points: the most common characters of
// most text, copied to the output a run at a time.
#pragma once
#include <bit>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tolvern::text {

constexpr bool IsPrintableAscii(char32_t cp)
{
    return cp >= 0x20 && cp < 0x7F;
}

// Copies the printable ASCII code points at the start of p[0, most) to `to`, a byte
// each; returns how many there were. Eight at a time: bytes past the run may be
// written too, within to[0, most).
inline std::size_t CopyPrintableAscii(const char32_t* p, std::size_t most, char* to)
{
    std::size_t n = 0;
#if defined(__SSE2__)
    const __m128i below = _mm_set1_epi32(0x1F);
    const __m128i above = _mm_set1_epi32(0x7F);
    auto printable = [&](__m128i v) { return _mm_and_si128(_mm_cmpgt_epi32(v, below), _mm_cmplt_epi32(v, above)); };
    while (n + 8 <= most) {
        // Code points (kInvalid too) stay below 2^31, so the signed compares hold.
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n + 4));
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_setzero_si128());
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to + n), bytes);  // what is past the run does not count
        // Two mask bits a code point: where the run ends among the eight.
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi32(printable(a), printable(b))));
        if (mask != 0xFFFF) return n + static_cast<std::size_t>(std::countr_one(mask)) / 2;
        n += 8;
    }
#endif
    for (; n < most && IsPrintableAscii(p[n]); ++n) to[n] = static_cast<char>(p[n]);
    return n;
}

}  // namespace tolvern::text
