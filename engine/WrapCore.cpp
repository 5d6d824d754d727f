#include "WrapCore.h"

#include <limits>

#include "SjisBytes.h"
#include "StepScan.h"

namespace tolvern {
namespace {

constexpr unsigned char kCR = 0x0D;
constexpr unsigned char kLF = 0x0A;
constexpr unsigned char kTab = 0x09;

inline char* Break(char* out)
{
    out[0] = static_cast<char>(kCR);
    out[1] = static_cast<char>(kLF);
    return out + 2;
}

// The machine while it runs through one block. It works on its own copies of the
// settings and the line state, which stay in registers: the output is written
// through char pointers, which could otherwise alias the core's members.
class Machine {
public:
    Machine(const WrapSettings& settings, const WrapLineState& line) : s_(settings), line_(line) {}
    const WrapLineState& line() const { return line_; }
    std::uint64_t loneLineEnds() const { return lone_; }

    // Step, for a step taken on its own rather than inside a window: it also counts
    // a CR without an LF after it, and an LF without a CR before it.
    [[gnu::always_inline]] char* CountedStep(unsigned char first, int second, char* out)
    {
        lone_ += first == kLF || (first == kCR && second != kLF);
        return Step(first, second, out);
    }

    // One whole step for the pair (first, second); second is -1 at the end of the
    // input. Sets pairLast: whether both bytes were used up. Always inlined: a call
    // would take the machine's address, and its state would leave the registers.
    [[gnu::always_inline]] char* Step(unsigned char first, int second, char* out)
    {
        if (first == kCR && second == kLF) return CrLf(out);
        if (first == kTab) {
            TakeTab(line_);  // the byte it was paired with stays pending
        } else if (IsSjisLeadByte(first) && IsSjisTrailByte(second)) {
            *out++ = static_cast<char>(first);
            *out++ = static_cast<char>(second);
            if (TakeCharacter(line_, 2, first == 0x81 && second == 0x42, s_)) out = Break(out);
        } else {
            *out++ = static_cast<char>(first);
            TakeCharacter(line_, 1, false, s_);
        }
        return LengthTests(out);
    }

    // Runs every step that starts in the 64 bytes at `at` (steps::kWindowReach bytes
    // readable; a step starts at `at`) and moves `at` to the first step after them.
    // Output is written up to 80 bytes past its end, which MaxOutput allows: the
    // window path leaves the last kWindowReach bytes of a block to Step.
    template <bool kHalfWidth, steps::ClassifyFunction Classify>
    [[gnu::always_inline]] char* RunWindow(const unsigned char*& at, char* out)
    {
        const steps::StepMasks m = steps::ScanWindow<Classify>(at, s_.breakAtFullStop);
        // The window's last step ends at 64, or at 65 when it takes a pair or CR LF.
        // Known from the masks alone, so the next window can be scanned while this
        // one's steps still run.
        const std::uint64_t takesTwo = (m.pairs >> 63) | ((m.fullSteps >> 63) & (at[63] == kCR));
        const unsigned length = 64 + static_cast<unsigned>(takesTwo);
        CountLoneLineEnds(m);
        unsigned pos = 0;
        while (pos < 64) {
            const std::uint64_t ahead = m.starts & (~std::uint64_t{0} << pos);
            const std::uint64_t fullAhead = m.fullSteps & ahead;
            // The steps before the first one that needs more (all of them when none does).
            const std::uint64_t plain = ahead & ~fullAhead & (fullAhead - 1);
            if (plain != 0) {
                const bool broke = kHalfWidth ? CopyHalfWidthSteps(at, pos, plain, m.pairs, out)
                                              : CopyCharacterSteps(at, pos, plain, m.pairs, out);
                if (broke) continue;
            }
            if (fullAhead == 0) break;
            // Now at the first step that needs more than a copy.
            if ((m.crLfs >> pos) & 1) {
                out = CrLf(out);
                pos += 2;
            } else {
                out = Step(at[pos], at[pos + 1], out);
                pos += line_.pairLast ? 2 : 1;
            }
        }
        at += length;
        return out;
    }

#if defined(TOLVERN_HAS_AVX2_PATH)
    // RunWindow for the settings of DropsInWindows, on processors with AVX-512 VBMI2:
    // the window's TABs and CR LFs, which write nothing, go out in one byte compress,
    // and the line breaks go into what is left, each found from its masks at once.
    // Not inlined into RunSteps: its instructions need the target of the loop that
    // runs it, into which that loop's flatten brings it.
    template <bool kHalfWidth>
    [[gnu::target("avx512f,avx512bw,avx512vbmi2,bmi,bmi2,popcnt")]] char* RunDroppingWindow(
        const unsigned char*& at, char* out)
    {
        const steps::StepMasks m = steps::ScanWindow<steps::ClassifyPairsAvx512>(at, false);
        CountLoneLineEnds(m);
        Compressed w;
        const std::uint64_t removed = (m.fullSteps & ~m.crLfs) | m.crLfs | (m.crLfs << 1);
        const std::uint64_t kept = ~removed;
        w.n = static_cast<unsigned>(__builtin_popcountll(kept));
        w.pairs = _pext_u64(m.pairs, kept);
        w.singles = _pext_u64(m.starts & kept & ~m.pairs, kept);
        if constexpr (kHalfWidth) {
            // Adding a CR LF's bit to the removed bytes carries through the rest of
            // their run to the kept byte after it; out of the window when the run ends it.
            std::uint64_t afterRuns;
            const bool lineEndAtEnd = __builtin_add_overflow(removed, m.crLfs, &afterRuns);
            w.lineEnds = _pext_u64(afterRuns & kept, kept) | (static_cast<std::uint64_t>(lineEndAtEnd) << (w.n & 63));
        }
        // A pair at 63 takes the byte after the window, compressed place n.
        const unsigned pairAtEnd = static_cast<unsigned>(m.pairs >> 63);
        w.length = w.n + pairAtEnd;
        w.bytes = _mm512_maskz_compress_epi8(kept, _mm512_loadu_si512(at));
        _mm512_storeu_si512(out, w.bytes);
        const std::int64_t lastBreak = kHalfWidth ? BreakByWidth(w, out) : BreakByCount(w, out);
        // The byte after the window goes before a break after its pair.
        if (pairAtEnd) {
            const std::ptrdiff_t place = static_cast<std::ptrdiff_t>(w.n) - (lastBreak == w.n + 1 ? 2 : 0);
            out[place] = static_cast<char>(at[64]);
        }
        at += 64 + static_cast<unsigned>((m.pairs | m.crLfs) >> 63);
        return out + w.length;
    }

    // A window without its TABs and CR LFs, bit c of each mask for its byte c.
    struct Compressed {
        __m512i bytes;
        unsigned n;                  // bytes left
        unsigned length;             // n, and the byte after the window when a pair at 63 takes it
        std::uint64_t pairs;         // the steps that take a pair (the last one may end at n + 1)
        std::uint64_t singles;       // the other steps
        std::uint64_t lineEnds = 0;  // CR LFs just before c (at n: after the last byte); half-width mode only
    };

    // Writes a line end at compressed place e, the bytes from e on moving up by 2.
    [[gnu::target("avx512f,avx512bw"), gnu::always_inline]] static void BreakAt(const Compressed& w, unsigned e,
                                                                               char*& out)
    {
        Break(out + e);
        _mm512_mask_storeu_epi8(out + 2, steps::BitsFrom(e), w.bytes);
        out += 2;
    }

    // Writes the breaks of half-width mode and keeps the width; returns the place of
    // the last break, or -1. A step at c ends the line when the width before it
    // plus its test offset reaches the limit: c + 1 for a single byte, c + 3 for a
    // pair, and c + 1 for a CR LF just before c (it tests one ahead, but adds
    // nothing). A TAB never ends a line with such a limit, and after a break no step
    // at the same place does.
    [[gnu::target("avx512f,avx512bw,bmi,bmi2,popcnt"), gnu::always_inline]] std::int64_t BreakByWidth(
        const Compressed& w, char*& out)
    {
        // Where the width would be the limit, in compressed places.
        std::int64_t reach = static_cast<std::int64_t>(s_.limit) - line_.width;
        std::int64_t lastBreak = -1;
        for (;;) {
            const std::uint64_t endingLineEnds = w.lineEnds & steps::BitsFrom(reach - 1);
            const std::uint64_t ending =
                endingLineEnds | (w.singles & steps::BitsFrom(reach - 1)) | (w.pairs & steps::BitsFrom(reach - 3));
            if (ending == 0) break;
            const unsigned c = steps::Lowest(ending);
            // A CR LF at c comes before the step starting there.
            const unsigned e = ((endingLineEnds >> c) & 1) ? c : c + 1 + static_cast<unsigned>((w.pairs >> c) & 1);
            BreakAt(w, e, out);
            reach = e + static_cast<std::int64_t>(s_.limit);
            lastBreak = e;
        }
        // Only the width is kept: pairLast is read only after a step that sets it, and
        // steps one at a time always follow a window before the block ends.
        line_.width = static_cast<std::int32_t>(w.length - (reach - s_.limit));
        return lastBreak;
    }

    // The same in character mode, where the line ends after its limit-th step: the
    // window's steps from the line's start, counted with popcnt, and the step
    // where the count reaches the limit, picked out with pdep. TABs and CR LFs
    // count for nothing there and never end a line.
    [[gnu::target("avx512f,avx512bw,bmi,bmi2,popcnt"), gnu::always_inline]] std::int64_t BreakByCount(
        const Compressed& w, char*& out)
    {
        const std::uint64_t steps = w.pairs | w.singles;
        // The steps the line may still take, at least 1.
        std::int64_t left = static_cast<std::int64_t>(s_.limit) - line_.count;
        std::int64_t lastBreak = -1;
        unsigned from = 0;
        for (;;) {
            const std::uint64_t ahead = steps & steps::BitsFrom(from);
            if (left > __builtin_popcountll(ahead)) break;
            const unsigned c = steps::Lowest(_pdep_u64(std::uint64_t{1} << (left - 1), ahead));
            from = c + 1 + static_cast<unsigned>((w.pairs >> c) & 1);
            BreakAt(w, from, out);
            left = s_.limit;
            lastBreak = from;
        }
        line_.count = static_cast<std::int32_t>(s_.limit - left + __builtin_popcountll(steps & steps::BitsFrom(from)));
        return lastBreak;
    }
#endif

    // The window path adds at most 130 to a counter; closer to the top of the range
    // the counter may wrap, and Step takes the steps one at a time.
    bool NearCounterTop() const
    {
        constexpr std::int32_t kTop = std::numeric_limits<std::int32_t>::max() - 256;
        return (s_.countHalfWidth ? line_.width : line_.count) > kTop;
    }

private:
    // Counts the CRs and LFs of the window that are not part of a CR LF. An LF at 0
    // is alone: a CR before it would have taken it into its step.
    [[gnu::always_inline]] void CountLoneLineEnds(const steps::StepMasks& m)
    {
        if (const std::uint64_t lone = m.lineEndBytes & ~m.crLfs & ~(m.crLfs << 1)) lone_ += steps::Count(lone);
    }

    [[gnu::always_inline]] char* CrLf(char* out)
    {
        if (TakeLineEnd(line_, s_)) out = Break(out);
        return LengthTests(out);
    }

    [[gnu::always_inline]] char* LengthTests(char* out)
    {
        return LengthBreak(line_, s_) ? Break(out) : out;
    }

    // Copies the steps of the window at `at` whose starts are in `plain` (all of them
    // steps that only copy and count, the first at `pos`), in character mode: up to
    // and including the step that brings a length break, or all of them. Moves `pos`
    // past the last step copied; true when it broke the line.
    [[gnu::always_inline]] bool CopyCharacterSteps(const unsigned char* at, unsigned& pos, std::uint64_t plain, std::uint64_t pairs,
                            char*& out)
    {
        const std::int64_t count = line_.count;
        const std::int64_t limit = s_.limit;
        const unsigned n = steps::Count(plain);
        const bool breaks = count < limit && limit - count <= n;
        const unsigned last =
            breaks ? steps::Select(plain, static_cast<unsigned>(limit - count)) : steps::Highest(plain);
        return Copy<false>(at, pos, last, pairs, out, breaks, static_cast<std::int32_t>(count + n));
    }

    // The same in half-width mode: a step adds its bytes to the width, and the break
    // comes after the first step that brings the width (plus 1 after a double-byte
    // character) to the limit.
    [[gnu::always_inline]] bool CopyHalfWidthSteps(const unsigned char* at, unsigned& pos, std::uint64_t plain, std::uint64_t pairs,
                            char*& out)
    {
        const std::int64_t width = line_.width;
        // A step starting at i ends the line when width + (i - pos) + 1 reaches the
        // limit for a single byte, or width + (i - pos) + 3 for a pair.
        const std::int64_t reach = pos + (static_cast<std::int64_t>(s_.limit) - width);
        const std::uint64_t breaking =
            plain & ((pairs & steps::BitsFrom(reach - 3)) | (~pairs & steps::BitsFrom(reach - 1)));
        const unsigned last = breaking ? steps::Lowest(breaking) : steps::Highest(plain);
        const unsigned end = last + 1 + ((pairs >> last) & 1);
        return Copy<true>(at, pos, last, pairs, out, breaking != 0, static_cast<std::int32_t>(width + (end - pos)));
    }

    // Copies the steps from `pos` up to the one starting at `last`, which breaks the
    // line or leaves the mode's counter (width in half-width mode, count otherwise)
    // at `counter`; the other counter is not kept.
    template <bool kHalfWidth>
    [[gnu::always_inline]] bool Copy(const unsigned char* at, unsigned& pos, unsigned last, std::uint64_t pairs,
                                     char*& out, bool breaks, std::int32_t counter)
    {
        line_.pairLast = (pairs >> last) & 1;
        const unsigned end = last + 1 + line_.pairLast;
        out = steps::CopySpan(out, at + pos, end - pos);
        pos = end;
        line_.justBroke = breaks;
        (kHalfWidth ? line_.width : line_.count) = breaks ? 0 : counter;
        if (breaks) out = Break(out);
        return breaks;
    }

    const WrapSettings s_;
    WrapLineState line_;
    std::uint64_t lone_ = 0;
};

// Where the steps of one block leave the machine.
struct StepsRun {
    const unsigned char* at;
    char* out;
    WrapLineState line;
    std::uint64_t loneLineEnds;
};

// Settings under which a window's TABs and CR LFs write nothing and a TAB never
// ends a line, nor a step right after a break: line ends dropped, no breaks at 。,
// a limit of 2 or more.
constexpr bool DropsInWindows(const WrapSettings& s)
{
    return !s.keepLineEnds && !s.breakAtFullStop && s.limit >= 2;
}

// Every step whose pair lies inside at..end, a step starting at `at`. kCompress: the
// processor has AVX-512 VBMI2, and the windows of DropsInWindows are compressed.
template <steps::ClassifyFunction Classify, bool kCompress = false>
[[gnu::always_inline]] inline StepsRun RunSteps(const WrapSettings& settings, const WrapLineState& line,
                                                const unsigned char* at, const unsigned char* end, char* out)
{
    Machine machine(settings, line);
    [[maybe_unused]] const bool compress = kCompress && DropsInWindows(settings);
    while (end - at >= 2) {
        if (end - at >= steps::kWindowReach && !machine.NearCounterTop()) {
#if defined(TOLVERN_HAS_AVX2_PATH)
            if constexpr (kCompress) {
                if (compress) {
                    out = settings.countHalfWidth ? machine.RunDroppingWindow<true>(at, out)
                                                  : machine.RunDroppingWindow<false>(at, out);
                    continue;
                }
            }
#endif
            out = settings.countHalfWidth ? machine.RunWindow<true, Classify>(at, out)
                                          : machine.RunWindow<false, Classify>(at, out);
        } else {
            out = machine.CountedStep(at[0], at[1], out);
            at += machine.line().pairLast ? 2 : 1;
        }
    }
    return {at, out, machine.line(), machine.loneLineEnds()};
}

// One copy of the loop per classifier, each compiled for the instructions it uses.
StepsRun RunStepsPortable(const WrapSettings& s, const WrapLineState& l, const unsigned char* at,
                          const unsigned char* end, char* out)
{
    return RunSteps<steps::ClassifyPairsPortable>(s, l, at, end, out);
}

#if defined(__SSE2__)
StepsRun RunStepsSse2(const WrapSettings& s, const WrapLineState& l, const unsigned char* at,
                      const unsigned char* end, char* out)
{
    return RunSteps<steps::ClassifyPairsSse2>(s, l, at, end, out);
}
#endif

#if defined(TOLVERN_HAS_AVX2_PATH)
[[gnu::target("avx2,bmi,bmi2,popcnt"), gnu::flatten]] StepsRun RunStepsAvx2(
    const WrapSettings& s, const WrapLineState& l, const unsigned char* at, const unsigned char* end, char* out)
{
    return RunSteps<steps::ClassifyPairsAvx2>(s, l, at, end, out);
}

[[gnu::target("avx512f,avx512bw,bmi,bmi2,popcnt"), gnu::flatten]] StepsRun RunStepsAvx512(
    const WrapSettings& s, const WrapLineState& l, const unsigned char* at, const unsigned char* end, char* out)
{
    return RunSteps<steps::ClassifyPairsAvx512>(s, l, at, end, out);
}

[[gnu::target("avx512f,avx512bw,avx512vbmi2,bmi,bmi2,popcnt"), gnu::flatten]] StepsRun RunStepsAvx512Vbmi2(
    const WrapSettings& s, const WrapLineState& l, const unsigned char* at, const unsigned char* end, char* out)
{
    return RunSteps<steps::ClassifyPairsAvx512, true>(s, l, at, end, out);
}
#endif

using RunStepsFunction = StepsRun (*)(const WrapSettings&, const WrapLineState&, const unsigned char*,
                                      const unsigned char*, char*);

RunStepsFunction StepsFor(steps::Classifier classifier)
{
    switch (classifier) {
#if defined(__SSE2__)
    case steps::Classifier::Sse2:
        return RunStepsSse2;
#endif
#if defined(TOLVERN_HAS_AVX2_PATH)
    case steps::Classifier::Avx2:
        return RunStepsAvx2;
    case steps::Classifier::Avx512:
        return RunStepsAvx512;
    case steps::Classifier::Avx512Vbmi2:
        return RunStepsAvx512Vbmi2;
#endif
    default:
        return RunStepsPortable;
    }
}

}  // namespace

WrapCore::WrapCore(const WrapSettings& settings) : WrapCore(settings, steps::BestClassifier()) {}

WrapCore::WrapCore(const WrapSettings& settings, steps::Classifier classifier)
    : settings_(settings), classifier_(steps::CanRun(classifier) ? classifier : steps::Classifier::Portable)
{
}

char* WrapCore::Feed(const unsigned char* in, std::size_t n, char* out)
{
    if (n == 0) return out;
    Machine machine(settings_, line_);
    const unsigned char* at = in;
    const unsigned char* const end = in + n;
    if (hasHeld_) {
        // The pair that spans the two blocks. After a single byte, in[0] is pending:
        // it is the first byte of the next pair.
        hasHeld_ = false;
        out = machine.CountedStep(held_, in[0], out);
        if (machine.line().pairLast) ++at;
    }
    const StepsRun run = StepsFor(classifier_)(settings_, machine.line(), at, end, out);
    if (run.at < end) {
        held_ = *run.at;
        hasHeld_ = true;
    }
    line_ = run.line;
    loneLineEnds_ += machine.loneLineEnds() + run.loneLineEnds;
    return run.out;
}

char* WrapCore::Finish(char* out)
{
    if (!hasHeld_) return out;
    hasHeld_ = false;
    if (!line_.pairLast) {
        // The pending byte: written as it is, not counted, not tested.
        loneLineEnds_ += held_ == kCR || held_ == kLF;
        *out++ = static_cast<char>(held_);
        return out;
    }
    // In state 0 the last byte still takes a step, with the end as its second.
    Machine machine(settings_, line_);
    out = machine.CountedStep(held_, -1, out);
    line_ = machine.line();
    loneLineEnds_ += machine.loneLineEnds();
    return out;
}

}  // namespace tolvern
