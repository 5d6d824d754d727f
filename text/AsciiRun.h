// Runs of printable ASCII among decoded code points: the most common characters of
// most text, copied to the output a run at a time.
#pragma once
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
// each; returns how many there were. Eight at a time while all eight are.
inline std::size_t CopyPrintableAscii(const char32_t* p, std::size_t most, char* to)
{
    std::size_t n = 0;
#if defined(__SSE2__)
    const __m128i below = _mm_set1_epi32(0x1F);
    const __m128i above = _mm_set1_epi32(0x7F);
    auto printable = [&](__m128i v) { return _mm_and_si128(_mm_cmpgt_epi32(v, below), _mm_cmplt_epi32(v, above)); };
    for (; n + 8 <= most; n += 8) {
        // Code points (kInvalid too) stay below 2^31, so the signed compares hold.
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n + 4));
        if (_mm_movemask_epi8(_mm_and_si128(printable(a), printable(b))) != 0xFFFF) break;
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_setzero_si128());
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to + n), bytes);
    }
#endif
    for (; n < most && IsPrintableAscii(p[n]); ++n) to[n] = static_cast<char>(p[n]);
    return n;
}

}  // namespace tolvern::text
