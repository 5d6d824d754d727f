// Where the steps of the re-wrapping machine start, 64 bytes at a time.
//
// A step takes a pair (the byte at its start and the next one): a lead byte with a
// trail byte is a double-byte character and the step takes both; any other first
// byte makes a one-byte step. Given that a step starts at the first byte of a
// window, the steps of the whole window follow from two masks, lead bytes and
// trail bytes, without walking it byte by byte: where a lead byte is followed by a
// trail byte, a pair can start; in a run of such places the pairs start at every
// other one, counted from the start of the run, since the run's first place is
// always a step start (the byte before it cannot start a pair).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "SjisBytes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TOLVERN_HAS_AVX2_PATH 1
#endif

namespace tolvern::steps {

// Bit i of every mask stands for the byte at window + i.
struct StepMasks {
    std::uint64_t starts;     // first bytes of steps
    std::uint64_t pairs;      // steps that take a double-byte character
    std::uint64_t fullSteps;  // steps that do more than copy and count: TAB, CR LF, 。
    std::uint64_t lineEndBytes;  // every CR and every LF
    std::uint64_t crLfs;         // CR followed by LF (the LF may be the byte after the window)
};

// Bytes a window reads: its own 64, the one after it, and the slack of CopySpan.
constexpr std::ptrdiff_t kWindowReach = 129;

#if defined(__SSE2__)
// Bytes in low..high: shifted so that the range starts at -128, one signed compare.
inline __m128i InRange(__m128i v, unsigned char low, unsigned char high)
{
    const __m128i shifted = _mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(0x80 - low)));
    return _mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(high - low + 1 - 128)));
}

inline __m128i Equal(__m128i v, unsigned char b)
{
    return _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(b)));
}

inline std::uint64_t Bits(__m128i v, int chunk)
{
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(v))) << (16 * chunk);
}
#endif

// Per byte i of the window, from the byte and the one after it: a lead byte
// followed by a trail byte (a pair can start here), a TAB or a CR followed by LF,
// and, when asked for, 。 (81 42); and, for the count of lone line ends, every CR
// and LF.
struct PairMasks {
    std::uint64_t canPair = 0, tabOrCrLf = 0, fullStop = 0, lineEnds = 0;
};

// The plain classifier, byte by byte. Always compiled: it is the one to trust, and
// the vector classifiers are checked against it.
inline PairMasks ClassifyPairsPortable(const unsigned char* p, bool fullStops)
{
    PairMasks m;
    for (int i = 0; i < 64; ++i) {
        const std::uint64_t bit = std::uint64_t{1} << i;
        const unsigned char b = p[i], next = p[i + 1];
        if (IsSjisLeadByte(b) && IsSjisTrailByte(next)) m.canPair |= bit;
        if (b == 0x09 || (b == 0x0D && next == 0x0A)) m.tabOrCrLf |= bit;
        if (b == 0x0D || b == 0x0A) m.lineEnds |= bit;
        if (fullStops && b == 0x81 && next == 0x42) m.fullStop |= bit;
    }
    return m;
}

#if defined(__SSE2__)
inline PairMasks ClassifyPairsSse2(const unsigned char* p, bool fullStops)
{
    PairMasks m;
    for (int chunk = 0; chunk < 4; ++chunk) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * chunk));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * chunk + 1));
        // Flipping bit 5 maps the lead bytes 81-9F and E0-EF onto the one range A1-CF.
        const __m128i lead = InRange(_mm_xor_si128(first, _mm_set1_epi8(0x20)), 0xA1, 0xCF);
        const __m128i trail = _mm_andnot_si128(Equal(second, 0x7F), InRange(second, 0x40, 0xFC));
        m.canPair |= Bits(_mm_and_si128(lead, trail), chunk);
        const __m128i cr = Equal(first, 0x0D);
        const __m128i crLf = _mm_and_si128(cr, Equal(second, 0x0A));
        m.tabOrCrLf |= Bits(_mm_or_si128(Equal(first, 0x09), crLf), chunk);
        m.lineEnds |= Bits(_mm_or_si128(cr, Equal(first, 0x0A)), chunk);
        if (fullStops) m.fullStop |= Bits(_mm_and_si128(Equal(first, 0x81), Equal(second, 0x42)), chunk);
    }
    return m;
}
#endif

#if defined(TOLVERN_HAS_AVX2_PATH)
// The same 32 bytes at a time. Only for processors that have AVX2 (CanRun).
[[gnu::target("avx2")]] inline __m256i InRange256(__m256i v, unsigned char low, unsigned char high)
{
    const __m256i shifted = _mm256_add_epi8(v, _mm256_set1_epi8(static_cast<char>(0x80 - low)));
    return _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(high - low + 1 - 128)), shifted);
}

[[gnu::target("avx2")]] inline __m256i Equal256(__m256i v, unsigned char b)
{
    return _mm256_cmpeq_epi8(v, _mm256_set1_epi8(static_cast<char>(b)));
}

[[gnu::target("avx2")]] inline std::uint64_t Bits256(__m256i v, int half)
{
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(v))) << (32 * half);
}

[[gnu::target("avx2")]] inline PairMasks ClassifyPairsAvx2(const unsigned char* p, bool fullStops)
{
    PairMasks m;
    for (int half = 0; half < 2; ++half) {
        const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * half));
        const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * half + 1));
        const __m256i lead = InRange256(_mm256_xor_si256(first, _mm256_set1_epi8(0x20)), 0xA1, 0xCF);
        const __m256i trail = _mm256_andnot_si256(Equal256(second, 0x7F), InRange256(second, 0x40, 0xFC));
        m.canPair |= Bits256(_mm256_and_si256(lead, trail), half);
        const __m256i cr = Equal256(first, 0x0D);
        const __m256i crLf = _mm256_and_si256(cr, Equal256(second, 0x0A));
        m.tabOrCrLf |= Bits256(_mm256_or_si256(Equal256(first, 0x09), crLf), half);
        m.lineEnds |= Bits256(_mm256_or_si256(cr, Equal256(first, 0x0A)), half);
        if (fullStops) m.fullStop |= Bits256(_mm256_and_si256(Equal256(first, 0x81), Equal256(second, 0x42)), half);
    }
    return m;
}
#endif

#if defined(TOLVERN_HAS_AVX2_PATH)
// The whole window at once, each compare giving its mask of 64 bits directly. Only
// for processors that have AVX-512 BW (CanRun).
[[gnu::target("avx512f,avx512bw")]] inline __mmask64 Equal512(__m512i v, unsigned char b)
{
    return _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(static_cast<char>(b)));
}

// Bytes in low..high: shifted so that the range starts at 0, one unsigned compare.
[[gnu::target("avx512f,avx512bw")]] inline __mmask64 InRange512(__m512i v, unsigned char low, unsigned char high)
{
    const __m512i shifted = _mm512_sub_epi8(v, _mm512_set1_epi8(static_cast<char>(low)));
    return _mm512_cmple_epu8_mask(shifted, _mm512_set1_epi8(static_cast<char>(high - low)));
}

[[gnu::target("avx512f,avx512bw")]] inline PairMasks ClassifyPairsAvx512(const unsigned char* p, bool fullStops)
{
    const __m512i first = _mm512_loadu_si512(p);
    const __m512i second = _mm512_loadu_si512(p + 1);
    // Flipping bit 5 maps the lead bytes 81-9F and E0-EF onto the one range A1-CF.
    const __mmask64 lead = InRange512(_mm512_xor_si512(first, _mm512_set1_epi8(0x20)), 0xA1, 0xCF);
    const __mmask64 trail = InRange512(second, 0x40, 0xFC) & ~Equal512(second, 0x7F);
    const __mmask64 cr = Equal512(first, 0x0D);
    PairMasks m;
    m.canPair = lead & trail;
    m.tabOrCrLf = Equal512(first, 0x09) | (cr & Equal512(second, 0x0A));
    m.lineEnds = cr | Equal512(first, 0x0A);
    if (fullStops) m.fullStop = Equal512(first, 0x81) & Equal512(second, 0x42);
    return m;
}
#endif

// The classifiers this build knows; which ones a processor runs is known at run time.
// Avx512Vbmi2 classifies as Avx512 does; its loop also takes the line ends and TABs
// out of a window with one byte compress, where the settings allow (WrapCore).
enum class Classifier { Portable, Sse2, Avx2, Avx512, Avx512Vbmi2 };
constexpr Classifier kAllClassifiers[] = {Classifier::Portable, Classifier::Sse2, Classifier::Avx2,
                                          Classifier::Avx512, Classifier::Avx512Vbmi2};

inline bool CanRun(Classifier c)
{
    switch (c) {
    case Classifier::Portable:
        return true;
    case Classifier::Sse2:
#if defined(__SSE2__)
        return true;
#else
        return false;
#endif
    case Classifier::Avx2:
#if defined(TOLVERN_HAS_AVX2_PATH)
        // The loop that runs this classifier is also compiled for the bit
        // instructions that every processor with AVX2 has.
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
               __builtin_cpu_supports("popcnt");
#else
        return false;
#endif
    case Classifier::Avx512:
#if defined(TOLVERN_HAS_AVX2_PATH)
        // Its loop is compiled for the same bit instructions as the AVX2 one.
        return CanRun(Classifier::Avx2) && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
#else
        return false;
#endif
    case Classifier::Avx512Vbmi2:
#if defined(TOLVERN_HAS_AVX2_PATH)
        return CanRun(Classifier::Avx512) && __builtin_cpu_supports("avx512vbmi2");
#else
        return false;
#endif
    }
    return false;
}

// The fastest classifier this processor runs.
inline Classifier BestClassifier()
{
    for (const Classifier c : {Classifier::Avx512Vbmi2, Classifier::Avx512, Classifier::Avx2, Classifier::Sse2})
        if (CanRun(c)) return c;
    return Classifier::Portable;
}

// Classifies with `c`, which the processor must run (CanRun).
inline PairMasks ClassifyPairsWith(Classifier c, const unsigned char* p, bool fullStops)
{
    switch (c) {
#if defined(__SSE2__)
    case Classifier::Sse2:
        return ClassifyPairsSse2(p, fullStops);
#endif
#if defined(TOLVERN_HAS_AVX2_PATH)
    case Classifier::Avx2:
        return ClassifyPairsAvx2(p, fullStops);
    case Classifier::Avx512:
    case Classifier::Avx512Vbmi2:
        return ClassifyPairsAvx512(p, fullStops);
#endif
    default:
        return ClassifyPairsPortable(p, fullStops);
    }
}

using ClassifyFunction = PairMasks (*)(const unsigned char*, bool);

// The steps of the window at p (kWindowReach bytes readable), a step starting at p,
// from the pairs that `Classify` finds.
template <ClassifyFunction Classify>
[[gnu::always_inline]] inline StepMasks ScanWindow(const unsigned char* p, bool breakAtFullStop)
{
    constexpr std::uint64_t kEven = 0x5555555555555555u;
    constexpr std::uint64_t kOdd = ~kEven;
    const PairMasks m = Classify(p, breakAtFullStop);
    const std::uint64_t runStarts = m.canPair & ~(m.canPair << 1);
    // Adding a run's lowest bit carries through the run and clears it: the runs that
    // start at an even place are the ones this changes.
    const std::uint64_t evenRuns = ((m.canPair + (runStarts & kEven)) ^ m.canPair) & m.canPair;
    const std::uint64_t oddRuns = m.canPair & ~evenRuns;

    StepMasks s;
    s.pairs = (evenRuns & kEven) | (oddRuns & kOdd);
    s.starts = ~(s.pairs << 1);
    s.fullSteps = (m.tabOrCrLf & s.starts) | (m.fullStop & s.pairs);
    s.lineEndBytes = m.lineEnds;
    s.crLfs = m.tabOrCrLf & m.lineEnds;  // a TAB is no line end
    return s;
}

// Copies n bytes (at most 65, from inside a window) as a fixed 64 or 80 bytes, with
// no branch on n: it reads and writes past the end, which kWindowReach and the
// output bound allow. The 64 go through two 32-byte vectors, which the AVX2 and
// AVX-512 loops move whole (a plain memcpy of 64 bytes is made of 16-byte moves
// there). One 64-byte vector was no faster in the AVX-512 loop, and the AVX2 loop
// moved it through the stack.
inline char* CopySpan(char* out, const unsigned char* from, unsigned n)
{
    typedef long long Bytes32 __attribute__((vector_size(32)));
    Bytes32 low, high;
    std::memcpy(&low, from, 32);
    std::memcpy(&high, from + 32, 32);
    std::memcpy(out, &low, 32);
    std::memcpy(out + 32, &high, 32);
    if (n > 64) std::memcpy(out + 64, from + 64, 16);
    return out + n;
}

// Bits at and above `from`; `from` may lie outside 0..63. Outside it, every bit
// when `from` is negative and none from 64 on; one unsigned test tells both cases
// from the shift, and it compiles to a conditional move.
constexpr std::uint64_t BitsFrom(std::int64_t from)
{
    const std::uint64_t outside = static_cast<std::uint64_t>(from >> 63);  // all ones when negative
    const std::uint64_t shifted = ~std::uint64_t{0} << (static_cast<std::uint64_t>(from) & 63);
    return static_cast<std::uint64_t>(from) < 64 ? shifted : outside;
}

// Bits below `to` (0..64).
constexpr std::uint64_t BitsBelow(unsigned to)
{
    return ~BitsFrom(to);
}

inline unsigned Lowest(std::uint64_t m) { return static_cast<unsigned>(__builtin_ctzll(m)); }
inline unsigned Highest(std::uint64_t m) { return 63u - static_cast<unsigned>(__builtin_clzll(m)); }

// Set bits of m. Written out, since without the popcnt instruction (not in the
// baseline x86-64 set) the builtin becomes a library call.
inline unsigned Count(std::uint64_t m)
{
    m -= (m >> 1) & 0x5555555555555555u;
    m = (m & 0x3333333333333333u) + ((m >> 2) & 0x3333333333333333u);
    m = (m + (m >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<unsigned>((m * 0x0101010101010101u) >> 56);
}

// The place of the k-th set bit of m, counted from 1 (m has at least k).
inline unsigned Select(std::uint64_t m, unsigned k)
{
    if (k <= 4) {
        while (--k > 0) m &= m - 1;
        return Lowest(m);
    }
    unsigned base = 0;
    constexpr unsigned kHalves[] = {32, 16, 8};
    for (const unsigned half : kHalves) {
        const unsigned low = Count(m & BitsBelow(half));
        if (k > low) {
            k -= low;
            m >>= half;
            base += half;
        }
    }
    while (--k > 0) m &= m - 1;
    return base + Lowest(m);
}

}  // namespace tolvern::steps
