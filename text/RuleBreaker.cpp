#include "text/RuleBreaker.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/WrapRules.h"
#include "text/AsciiRun.h"
#include "text/LineEnds.h"

namespace tolvern::text {
namespace {

// The fields of a CharInfo read as one word.
constexpr std::uint32_t InfoFlags(std::uint8_t flags)
{
    return std::bit_cast<std::uint32_t>(CharInfo{0, 0, flags});
}
constexpr std::int32_t InfoWidth(std::uint32_t info)
{
    constexpr std::uint32_t kAll = std::bit_cast<std::uint32_t>(CharInfo{0, 0xFF, 0});
    return static_cast<std::int32_t>((info & kAll) >> std::countr_zero(kAll));
}
constexpr std::uint16_t InfoCode(std::uint32_t info)
{
    constexpr std::uint32_t kAll = std::bit_cast<std::uint32_t>(CharInfo{0xFFFF, 0, 0});
    return static_cast<std::uint16_t>((info & kAll) >> std::countr_zero(kAll));
}

}  // namespace

RuleBreaker::RuleBreaker(const WrapSettings& wrap, const LineRules& rules, OutputEncoding output, bool anyLineEnd,
                         Encoder& encoder, bool fastPaths)
    : wrap_(wrap),
      rules_(rules),
      breaks_(rules),
      encoder_(encoder),
      utf8Out_(output == OutputEncoding::Utf8),
      anyLineEnd_(anyLineEnd),
      fastPaths_(fastPaths)
{
}

void RuleBreaker::Attach()
{
    char* out = encoder_.cursor();
    if (!detached_.empty()) std::memcpy(out, detached_.data(), detached_.size());
    // The held characters' ends move with their bytes (from where they were detached).
    MoveHeldEnds(Held::EndOf(out) - Held::EndOf(lineStart_));
    lineStart_ = out;
    encoder_.Start(out + detached_.size());
    detached_.clear();
}

void RuleBreaker::Detach()
{
    detached_.assign(lineStart_, encoder_.cursor());
    encoder_.Start(lineStart_);
}

void RuleBreaker::Take(const Cluster& c)
{
    switch (c.kind) {
    case CharKind::Tab: break;  // dropped, as the plain breaker does
    case CharKind::LineEnd: TakeLineEnd(); break;
    case CharKind::Text:
        TakeText(c.cps[0], c.length > 1, Measure(c.width, wrap_), [&] { encoder_.Character(c); });
        break;
    }
}

void RuleBreaker::TakeSingle(char32_t cp, const CharInfo& info, const InputPlace& at)
{
    TakeText(cp, false, Measure(info.width, wrap_), [&] { encoder_.Single(cp, info, at); });
}

const char32_t* RuleBreaker::TakeQuietRun(const char32_t* p, const char32_t* end, char32_t& previous,
                                          CharInfo& previousInfo, InputPlace& place)
{
    if (!fastPaths_ || lineEndPending_ || fullStopBreak_ || wrap_.limit <= 0 || previous >= 0x10000) return p;
    const CharInfo* const table = BmpCharTable();
    for (;;) {
        // What keeps a character out of the run: 。 when a break follows it, and no 932
        // form while the report keeps the places of such characters.
        const std::uint8_t unquiet = (BreaksAfter(true, wrap_) ? CharInfo::kFullStop : 0) |
                                     (!utf8Out_ && encoder_.UnwritablePlaceWanted() ? CharInfo::kNo932 : 0);
        const char32_t* const from = p;
        const QuietEnd e = QuietRun(p, end, previous, previousInfo, unquiet);
        p = e.stop;
        if (e.crossed > 0) {
            place.NewLines(e.crossed);
            place.Skip(static_cast<std::uint64_t>(p - e.lineStart - 1));  // the open character is p[-1]
        } else {
            place.Skip(static_cast<std::uint64_t>(p - from));
        }
        // The open character, whole when a character of one code point comes next (after
        // line ends or not), is taken as TakeSingle takes it: one without a 932 form as
        // "?" with a note in the report, one that does not fit through Fit. Then that
        // character is the open one, and settles what the line ends mean.
        if (p == end) return p;
        SingleStep step(p, end, anyLineEnd_, table, place);
        if (!step.Ahead()) return p;
        TakeSingleAt(previous, previousInfo, place);
        while (step.PassLineEnd()) TakeLineEnd();
        p = step.Open(previous, previousInfo);
        SettleLineEnd(previous);
        // An astral or ill-formed one goes to the pipeline's loop, and so does the
        // character after 。 where a break may follow it.
        if (previous >= 0x10000 || fullStopBreak_) return p;
    }
}

RuleBreaker::QuietEnd RuleBreaker::QuietRun(const char32_t* p, const char32_t* end, char32_t& previous,
                                            CharInfo& previousInfo, std::uint8_t unquiet)
{
    if (utf8Out_)
        return wrap_.countHalfWidth ? QuietRunFor<true, true>(p, end, previous, previousInfo, unquiet)
                                    : QuietRunFor<true, false>(p, end, previous, previousInfo, unquiet);
    return wrap_.countHalfWidth ? QuietRunFor<false, true>(p, end, previous, previousInfo, unquiet)
                                : QuietRunFor<false, false>(p, end, previous, previousInfo, unquiet);
}

// The quiet run's line is full before `done`. In the common ways on, it is settled
// here as Fit and ChooseBreak would settle it: `done` hangs past the end, or the line
// ends just before `done` (after a character that hangs, too), or in the word that
// `done` would split. The other ways are Fit's: false.
[[gnu::always_inline]] inline bool RuleBreaker::SettleFullLine(char32_t done, Held*& held, char*& out,
                                                               std::int64_t& left, bool crlf)
{
    Held* const first = &held_[0];
    if (held == first) return false;
    const BreakFacts facts = FactsOf(breakBits_, done, true);
    const BreakFacts before = Facts(held[-1]);
    const bool fits = left >= 0;  // the line up to `done`
    const bool afterHanging = rules_.hang && before.hangs && left + held[-1].measure() >= 0;
    if (fits && rules_.hang && facts.hangs) return true;  // taken past the end
    const Held* at = nullptr;  // the held character the next line starts with; `held` for `done`
    if ((fits || afterHanging) && breaks_.May(before, facts))
        at = held;
    else if (fits && rules_.wholeWords && before.word && facts.word)
        at = BreakInWord(held);
    if (at == nullptr) return false;
    if (at == held) {
        out = WriteLineEnd(out, crlf);
        held = LineEnded(out, before, left);
        return true;
    }
    // The word goes on the next line.
    held_.Resize(static_cast<std::size_t>(held - first));
    heldMeasure_ = wrap_.limit - left - written_;
    encoder_.Start(out);
    EndLine(static_cast<std::size_t>(at - first));
    held = held_.end();
    out = encoder_.cursor();
    left = wrap_.limit - heldMeasure_;
    return true;
}

// Passes over the line ends from p, after `done` (taken) and before a character of
// one code point; returns where they end. Line ends that only join this line to the
// next are passed over. The others (kept, or at the end of a paragraph) each end a
// line: the first after all that is held, the others an empty one, as TakeLineEnd
// and SettleLineEnd would end them.
[[gnu::always_inline]] inline const char32_t* RuleBreaker::PassLineEnds(const char32_t* p, const char32_t* end,
                                                                        const CharInfo* table, char32_t done,
                                                                        Held*& held, char*& out, std::int64_t& left,
                                                                        std::uint64_t& crossed, bool crlf)
{
    const char32_t* const next = LineEndsBeforeASingle(p, end, anyLineEnd_, table);
    const bool joins = JoinsLines(p, next, end);
    for (; p < next; p += LineEndAt(p, end, anyLineEnd_)) {
        ++crossed;
        if (!joins) out = WriteLineEnd(out, crlf);
    }
    if (!joins) held = LineEnded(out, FactsOf(breakBits_, done, true), left);
    return next;
}

// The quiet run has ended the line after all that is held, with `last`; the next one
// starts at `out`. Returns the held characters' new end.
[[gnu::always_inline]] inline RuleBreaker::Held* RuleBreaker::LineEnded(char* out, const BreakFacts& last,
                                                                        std::int64_t& left)
{
    lastWritten_ = last;
    lineStart_ = out;
    written_ = 0;
    left = wrap_.limit;
    return &held_[0];
}

// TakeQuietRun's run of characters, for one output encoding and one way of counting
// so that the loop tests neither. It stops where the open character is whole and
// either cannot go quietly or does not fit in a way the run settles.
template <bool kUtf8Out, bool kHalfWidth>
RuleBreaker::QuietEnd RuleBreaker::QuietRunFor(const char32_t* p, const char32_t* end, char32_t& previous,
                                               CharInfo& previousInfo, std::uint8_t unquiet)
{
    // The state of the loop in locals, few enough to stay in registers: the stores of
    // the output bytes could touch any member. A CharInfo is kept as one word.
    const CharInfo* const table = BmpCharTable();
    char* out = encoder_.cursor();
    char* const start = out;
    Held* held = held_.end();
    const char32_t* const stop = p + std::min<std::size_t>(end - p, kMaxHeld - std::min(kMaxHeld, held_.size()));
    const bool crlf = encoder_.LineEndBytes() == 2;
    std::int64_t left = wrap_.limit - (written_ + heldMeasure_);  // the measure the line has room for
    const std::uint32_t mask = InfoFlags(unquiet | CharInfo::kSimple), quiet = InfoFlags(CharInfo::kSimple);
    std::uint64_t unwritable = 0;  // written as "?", places not kept
    bool lineEnds = false;  // line ends come after `done`, and a character of one code point
    std::uint64_t crossed = 0;  // input line ends passed over
    const char32_t* lineStart = nullptr;  // where the last of them ended
    char32_t done = previous;
    std::uint32_t doneInfo = std::bit_cast<std::uint32_t>(previousInfo);
    for (; p < stop; ++p) {
        if (IsPrintableAscii(done) && left > 0) {
            // `done` and the printable ASCII after it, a measure of 1 each, as far as
            // the line has room: all but the last are taken at once. The last one's
            // byte is copied too, past the cursor.
            const auto run = CopyPrintableAscii(p, std::min<std::size_t>(stop - p, left), out + 1);
            if (run > 0) {
                *out = static_cast<char>(done);
                held = HoldAsciiRun(held, done, p, run, out);
                out += run;
                left -= static_cast<std::int64_t>(run);
                p += run;
                done = p[-1];
                doneInfo = std::bit_cast<std::uint32_t>(table[done]);
                if (p == stop) break;
            }
        }
        const char32_t cp = *p;
        if (cp >= 0x10000) break;
        const auto info = std::bit_cast<std::uint32_t>(table[cp]);
        if ((doneInfo & mask) != quiet) break;
        if ((info & quiet) == 0) [[unlikely]] {
            if ((cp != U'\r' && cp != U'\n') || LineEndsBeforeASingle(p, end, anyLineEnd_, table) == p) break;
            lineEnds = true;  // `done` is taken before them
        }
        const std::int32_t measure = kHalfWidth ? InfoWidth(doneInfo) : 1;
        if (measure > left && !SettleFullLine(done, held, out, left, crlf)) [[unlikely]]
            break;
        if (done < 0x80)
            *out++ = static_cast<char>(done);
        else if (kUtf8Out)
            out = WriteUtf8(out, done);
        else if ((doneInfo & InfoFlags(CharInfo::kNo932)) == 0)
            out = cp932::WriteCode(out, InfoCode(doneInfo));
        else {
            out = WriteCp932OrQuestionMark(out, kNoCode);
            ++unwritable;
        }
        *held++ = Held{Held::Pack(done, false, measure), Held::EndOf(out)};
        left -= measure;
        if (lineEnds) [[unlikely]] {
            p = PassLineEnds(p, end, table, done, held, out, left, crossed, crlf);
            lineStart = p;
            lineEnds = false;
            done = *p;  // the loop goes on after them
            doneInfo = std::bit_cast<std::uint32_t>(table[done]);
            continue;
        }
        done = cp;
        doneInfo = info;
    }
    encoder_.Start(out);
    encoder_.CountUnwritable(unwritable);
    held_.Resize(static_cast<std::size_t>(held - &held_[0]));
    heldMeasure_ = wrap_.limit - left - written_;
    if (out != start) inputLineEmpty_ = false;
    previous = done;
    previousInfo = std::bit_cast<CharInfo>(doneInfo);
    return QuietEnd{p, crossed, lineStart};
}

std::int64_t RuleBreaker::HeldList::EraseFront(std::size_t n, std::uint32_t by, bool fastPaths)
{
    const Held* from = items_.get() + n;
    const Held* const to = items_.get() + size_;
    Held* front = items_.get();
    std::int64_t kept = 0;
#if defined(__SSE2__)
    // Two at a time (the front never passes the characters still to move), summing
    // the measures in the lanes of the code points.
    static_assert(sizeof(Held) == 8 && offsetof(Held, bits) == 0 && offsetof(Held, end) == 4, "the layout moved");
    const __m128i ends = _mm_setr_epi32(0, static_cast<int>(by), 0, static_cast<int>(by));
    const __m128i bitsLanes = _mm_setr_epi32(-1, 0, -1, 0);
    __m128i measures = _mm_setzero_si128();
    for (; fastPaths && to - from >= 2; from += 2, front += 2) {
        const __m128i two = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(front), _mm_add_epi32(two, ends));
        measures = _mm_add_epi32(measures, _mm_and_si128(_mm_srli_epi32(two, Held::kMeasureShift), bitsLanes));
    }
    kept = _mm_cvtsi128_si32(measures) + _mm_cvtsi128_si32(_mm_srli_si128(measures, 8));
#endif
    for (; from < to; ++from, ++front) {
        *front = Held{from->bits, from->end + by};
        kept += from->measure();
    }
    size_ -= n;
    return kept;
}

// Where the line that is full within a word, held up to `held`, may end: before the
// word's first character where the rules allow a break there (the word goes on the
// next line); where the line is full (`held`) when the word began the line, longer
// than a line, and nothing of the line was written before it; else nowhere (null).
const RuleBreaker::Held* RuleBreaker::BreakInWord(const Held* held) const
{
    const Held* const first = &held_[0];
    const Held* word = held - 1;
    while (word > first && IsSingleWordPart(word[-1])) --word;
    if (word != first) return breaks_.May(Facts(word[-1]), Facts(*word)) ? word : nullptr;
    return written_ == 0 ? held : nullptr;
}

// Holds a run of printable ASCII written at `out`: `first`, then the n - 1 code points
// at p. Returns the end of the held characters.
RuleBreaker::Held* RuleBreaker::HoldAsciiRun(Held* held, char32_t first, const char32_t* p, std::size_t n,
                                             const char* out)
{
    const std::uint32_t end = Held::EndOf(out);
    held[0] = Held{Held::Pack(first, false, 1), end + 1};
    std::size_t i = 1;
#if defined(__SSE2__)
    // Four at a time: the code points with their measure of 1, beside their ends.
    static_assert(sizeof(Held) == 8 && offsetof(Held, bits) == 0 && offsetof(Held, end) == 4, "the layout stored");
    const __m128i measure = _mm_set1_epi32(static_cast<int>(Held::Pack(0, false, 1)));
    __m128i ends = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(end)), _mm_setr_epi32(2, 3, 4, 5));
    for (; i + 4 <= n; i += 4) {
        const __m128i bits = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i - 1)), measure);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(held + i), _mm_unpacklo_epi32(bits, ends));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(held + i + 2), _mm_unpackhi_epi32(bits, ends));
        ends = _mm_add_epi32(ends, _mm_set1_epi32(4));
    }
#endif
    for (; i < n; ++i) held[i] = Held{Held::Pack(p[i - 1], false, 1), end + static_cast<std::uint32_t>(i + 1)};
    return held + n;
}

// Whether the line ends from p to `next`, between two characters of one code point,
// only join the lines: dropped, and no paragraph ends there.
bool RuleBreaker::JoinsLines(const char32_t* p, const char32_t* next, const char32_t* end) const
{
    if (wrap_.keepLineEnds) return false;
    return !rules_.paragraphs || (p + LineEndAt(p, end, anyLineEnd_) == next && !StartsParagraph(*next));
}

void RuleBreaker::Finish()
{
    if (lineEndPending_ || fullStopBreak_)
        HardBreak();
    else
        WriteHeld(held_.size());
}

// Kept line ends end the line; dropped ones join the lines. A paragraph's line end
// is decided by the start of the next line: a blank line, 　 or an opening bracket.
void RuleBreaker::TakeLineEnd()
{
    if (wrap_.keepLineEnds) {
        HardBreak();
        return;
    }
    if (!rules_.paragraphs) return;
    if (lineEndPending_) HardBreak();  // the next line is blank
    lineEndPending_ = true;
    lineEndAfterEmpty_ = inputLineEmpty_;
    inputLineEmpty_ = true;
}

// A character that may have to wait for a decision before it: the breaks waiting
// are settled first, then `write()` puts its bytes at the cursor.
template <typename Write>
void RuleBreaker::TakeText(char32_t first, bool several, std::int32_t measure, Write write)
{
    SettleLineEnd(first);
    inputLineEmpty_ = false;
    if (fullStopBreak_) {
        const BreakFacts last = held_.empty() ? lastWritten_ : FactsAt(held_.size() - 1);
        if (breaks_.May(last, FactsOf(breakBits_, first, !several))) HardBreak();
    }
    write();
    held_.push_back(Held{Held::Pack(first, several, measure), Held::EndOf(encoder_.cursor())});
    heldMeasure_ += measure;
    if (BreaksAfter(first == U'。' && !several, wrap_)) fullStopBreak_ = true;
    if (held_.size() > kMaxHeld) WriteHeld(kMaxHeld / 2);
    Fit();
}

// A line end waits for the first character of the next line: it ends a paragraph
// after an empty line, or before 　 or an opening bracket.
void RuleBreaker::SettleLineEnd(char32_t first)
{
    if (!lineEndPending_) return;
    lineEndPending_ = false;
    if (lineEndAfterEmpty_ || StartsParagraph(first)) HardBreak();
}

// Ends lines while the held characters do not fit: more than N, or N and one that
// hangs.
void RuleBreaker::Fit()
{
    const std::int64_t limit = wrap_.limit;
    if (limit <= 0) return;  // no length breaks
    while (held_.size() > (written_ == 0 ? 1u : 0u)) {  // one character wider than a line waits
        const std::int64_t total = written_ + heldMeasure_;
        if (total <= limit) return;
        const std::size_t last = held_.size() - 1;
        if (rules_.hang && FactsAt(last).hangs && total - MeasureAt(last) <= limit) return;
        EndLine(ChooseBreak());
    }
}

// The held characters overflow: the line ends before held_[q] for the largest q
// where the line fits and the rules allow a break; with none, as many as fit.
std::size_t RuleBreaker::ChooseBreak() const
{
    const std::int64_t limit = wrap_.limit;
    std::int64_t width = written_ + heldMeasure_;
    // Without a legal break: as many as fit, the largest q where the line up to
    // held_[q] fits, found on the way back.
    constexpr std::size_t kNotFound = SIZE_MAX;
    std::size_t fit = width <= limit ? held_.size() : kNotFound;
    BreakFacts after = FactsAt(held_.size() - 1);
    for (std::size_t q = held_.size(); q-- > 0;) {
        width -= MeasureAt(q);  // the line's measure up to held_[q]
        if (fit == kNotFound && width <= limit) fit = q;
        if (q == 0 && written_ == 0) break;
        const BreakFacts before = q > 0 ? FactsAt(q - 1) : lastWritten_;
        const bool hangs = q > 0 && rules_.hang && before.hangs && width - MeasureAt(q - 1) <= limit;
        if ((width <= limit || hangs) && breaks_.May(before, after)) return q;
        if (rules_.wholeWords && before.word && after.word) {
            // No break falls inside a run of word parts: on from the run's first.
            const Held* const held = &held_[0];
            const std::size_t from = q;
            while (q > 1 && IsSingleWordPart(held[q - 2])) --q;
            // Word parts are printable ASCII: a measure of 1 each.
            const auto steps = static_cast<std::int64_t>(from - q);
            if (fit == kNotFound && width - steps <= limit)
                fit = from - static_cast<std::size_t>(std::max<std::int64_t>(1, width - limit));
            width -= steps;
            after = FactsAt(q - 1);
        } else {
            after = before;
        }
    }
    if (fit == kNotFound) fit = 0;  // not even the line written so far fits
    return fit == 0 && written_ == 0 ? 1 : fit;  // a line holds one character at least
}

// The first n held characters are written for good: the line goes on after them.
// The bytes of those after them are about to move `moveBy` bytes.
void RuleBreaker::WriteHeld(std::size_t n, std::uint32_t moveBy)
{
    if (n > 0) {
        lastWritten_ = FactsAt(n - 1);
        lineStart_ = At(held_[n - 1].end);
    }
    const std::int64_t kept = held_.EraseFront(n, moveBy, fastPaths_);
    written_ += heldMeasure_ - kept;
    heldMeasure_ = kept;
}

// Ends the line after the first n held characters: their line end goes in before the
// bytes of those after them.
void RuleBreaker::EndLine(std::size_t n)
{
    const std::size_t lineEnd = encoder_.LineEndBytes();
    WriteHeld(n, static_cast<std::uint32_t>(lineEnd));
    char* const at = lineStart_;
    char* const end = encoder_.cursor();
    std::memmove(at + lineEnd, at, static_cast<std::size_t>(end - at));
    encoder_.Start(at);
    encoder_.LineEnd();
    lineStart_ = encoder_.cursor();
    encoder_.Start(end + lineEnd);
    written_ = 0;
}

// The held characters' bytes have moved `by` bytes (a count that wraps round).
void RuleBreaker::MoveHeldEnds(std::uint32_t by)
{
    for (std::size_t i = 0; i < held_.size(); ++i) held_[i].end += by;
}

void RuleBreaker::HardBreak()
{
    EndLine(held_.size());
    fullStopBreak_ = false;
}

}  // namespace tolvern::text
