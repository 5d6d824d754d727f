#include "text/RuleBreaker.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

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

// Joining lines: a dropped line end between a character that may end a word or a
// sentence and one that may start a word becomes a space. Both are half-width.
constexpr bool IsLatinLetterOrDigit(char32_t cp)
{
    return (cp < 0x80 && ((cp | 0x20) - 'a' < 26 || cp - '0' < 10)) ||
           (cp >= 0xC0 && cp <= 0x24F && cp != 0xD7 && cp != 0xF7);
}
constexpr bool JoinsAfter(char32_t cp)
{
    return IsLatinLetterOrDigit(cp) || std::u32string_view(U".,;:!?)]}\"'%").find(cp) != std::u32string_view::npos;
}
constexpr bool JoinsBefore(char32_t cp)
{
    return IsLatinLetterOrDigit(cp) || std::u32string_view(U"([{\"'").find(cp) != std::u32string_view::npos;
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

void RuleBreaker::TakeMarked(const Cluster& c, char32_t standIn, bool counted, bool joined, bool beginsPhrase)
{
    if (c.kind != CharKind::Text) {
        Take(c);
        return;
    }
    TakeMarkedText(standIn, c.length > 1, Measure(c.width, wrap_), counted, joined, beginsPhrase,
                   [&] { encoder_.Character(c); });
}

void RuleBreaker::TakeMarkedSingleApart(char32_t cp, const CharInfo& info, const InputPlace& at, char32_t standIn,
                                        bool counted, bool joined)
{
    TakeMarkedText(standIn, false, Measure(info.width, wrap_), counted, joined, false,
                   [&] { encoder_.Single(cp, info, at); });
}

template <typename Write>
void RuleBreaker::TakeMarkedText(char32_t standIn, bool several, std::int32_t measure, bool counted, bool joined,
                                 bool beginsPhrase, Write write)
{
    if (counted) {
        joined_ = joined ? Held::kJoined : 0;
        phraseStart_ = beginsPhrase ? Held::kPhraseStart : 0;
        TakeText(standIn, several, measure, write);
        joined_ = phraseStart_ = 0;
        return;
    }
    // Its bytes go out after those of the last held character, or before the next one.
    if (!joined) {
        SettleLineEnd(standIn);
        if (fullStopBreak_) {
            const BreakFacts last = held_.empty() ? lastWritten_ : FactsAt(held_.size() - 1);
            if (breaks_.May(last, FactsOf(breakBits_, standIn, true))) HardBreak();
        }
    }
    write();
    if (joined) JoinBytes();
}

void RuleBreaker::EndLineHere()
{
    if (lineEndPending_) {
        lineEndPending_ = false;
        if (lineEndAfterEmpty_) HardBreak();  // the blank line before stays
    }
    if (!held_.empty() || written_ > 0 || encoder_.cursor() != lineStart_) HardBreak();
    fullStopBreak_ = false;
    inputLineEmpty_ = true;
}

const char32_t* RuleBreaker::TakeQuietRun(const char32_t* p, const char32_t* end, char32_t& previous,
                                          CharInfo& previousInfo, InputPlace& place, const MarksAhead* marks,
                                          bool& previousBegins, bool illFormedQuiet)
{
    QuietLimits limits = LimitsOfQuiet();
    limits.marks = marks;
    limits.astral = true;
    limits.illFormed = illFormedQuiet;
    if (!QuietRunMayStart() || !limits.Takes(previous)) return p;
    const CharInfo* const table = BmpCharTable();
    for (;;) {
        const char32_t* const from = p;
        QuietEnd e{p, 0, nullptr, previousBegins};
        QuietRun<false>(p, end, previous, previousInfo, limits, e);
        p = e.stop;
        previousBegins = e.openBegins;
        SkipRun(place, from, e);
        // The open character, whole when a character of one code point comes next (after
        // line ends or not), is taken as TakeSingle takes it: one without a 932 form as
        // "?" with a note in the report, one that does not fit through Fit. Then that
        // character is the open one, and settles what the line ends mean.
        if (p == end) return p;
        SingleStep step(p, end, anyLineEnd_, table, place);
        if (!step.Ahead()) return p;
        TakeSinglePhrased(previous, previousInfo, step.Take(previous), previousBegins);
        while (step.PassLineEnd()) TakeLineEnd();
        p = step.Open(previous, previousInfo);
        previousBegins = marks != nullptr && marks->At(p - 1);
        // A space that joins two words goes with the character after it, phrase start and all.
        phraseStart_ = previousBegins ? Held::kPhraseStart : 0;
        SettleLineEnd(previous);
        phraseStart_ = 0;
        // An ill-formed one whose place is wanted goes to the pipeline's loop, and so
        // does the character after 。 where a break may follow it, or after a break
        // whose spaces are dropped.
        if (!limits.Takes(previous) || fullStopBreak_ || dropSpaces_) return p;
    }
}

const char32_t* RuleBreaker::TakeQuietRunAmidPhrases(const char32_t* p, const char32_t* end, char32_t& previous,
                                                     CharInfo& previousInfo, InputPlace& place,
                                                     PhraseRunScorer& phrases, bool illFormedQuiet)
{
    QuietLimits limits = LimitsOfQuiet();
    limits.roomKept = phraseSlack_;
    limits.crossLineEnds = !wrap_.keepLineEnds;  // a kept one ends the text phrases are found on
    limits.phrases = &phrases;
    limits.astral = true;
    limits.illFormed = illFormedQuiet;
    if (!QuietRunMayStart() || !limits.Takes(previous) || phraseSlack_ < 0) return p;
    QuietEnd e{p, 0, nullptr, false};
    QuietRun<true>(p, end, previous, previousInfo, limits, e);
    SkipRun(place, p, e);
    return e.stop;
}

// Whether the phrase run may pass the line ends from p to `next` after `done`: one
// line end, dropped, which joins the lines as they are for phrases and for the
// breaker (no space that --whole-words puts between two words).
bool RuleBreaker::PhrasesJoinAcross(char32_t done, const char32_t* p, const char32_t* next,
                                    const char32_t* end) const
{
    return next == p + LineEndAt(p, end, anyLineEnd_) && !(rules_.wholeWords && JoinsAfter(done));
}

// The place moves past a quiet run that began at `from`.
void RuleBreaker::SkipRun(InputPlace& place, const char32_t* from, const QuietEnd& e)
{
    if (e.crossed > 0) {
        place.NewLines(e.crossed);
        place.Skip(static_cast<std::uint64_t>(e.stop - e.lineStart - 1));  // the open character is e.stop[-1]
    } else {
        place.Skip(static_cast<std::uint64_t>(e.stop - from));
    }
}

// Where the text phrases are found on goes on after the one dropped line end at q,
// with a character of one code point; null when it does not or it is not at hand.
const char32_t* RuleBreaker::PhraseTextAfterLineEnd(const char32_t* q, const char32_t* end) const
{
    if (q == end || wrap_.keepLineEnds) return nullptr;
    const char32_t* const after = LineEndsBeforeASingle(q, end, anyLineEnd_, BmpCharTable());
    return after != q && after == q + LineEndAt(q, end, anyLineEnd_) ? after : nullptr;
}

// Whether a quiet run may begin: with fast paths, in a line of a limit, when no line
// end, break after 。, join or dropped spaces is pending.
bool RuleBreaker::QuietRunMayStart() const
{
    return fastPaths_ && !lineEndPending_ && !fullStopBreak_ && !joinAfter_ && !dropSpaces_ && wrap_.limit > 0;
}

// What keeps a character out of the run: 。 when a break follows it, and no 932 form
// while the report keeps the places of such characters.
RuleBreaker::QuietLimits RuleBreaker::LimitsOfQuiet() const
{
    const std::uint8_t unquiet = (BreaksAfter(true, wrap_) ? CharInfo::kFullStop : 0) |
                                 (!utf8Out_ && encoder_.UnwritablePlaceWanted() ? CharInfo::kNo932 : 0);
    return QuietLimits{unquiet, INT64_MIN, true, nullptr, nullptr, false, false};
}

template <bool kPhrases>
void RuleBreaker::QuietRun(const char32_t* p, const char32_t* end, char32_t& previous, CharInfo& previousInfo,
                           const QuietLimits& limits, QuietEnd& e)
{
    if constexpr (!kPhrases)
        if (limits.marks != nullptr) return QuietRunAs<false, true>(p, end, previous, previousInfo, limits, e);
    QuietRunAs<kPhrases, false>(p, end, previous, previousInfo, limits, e);
}

template <bool kPhrases, bool kMarked>
void RuleBreaker::QuietRunAs(const char32_t* p, const char32_t* end, char32_t& previous, CharInfo& previousInfo,
                             const QuietLimits& limits, QuietEnd& e)
{
    if (utf8Out_)
        return wrap_.countHalfWidth ? QuietRunFor<true, true, kPhrases, kMarked>(p, end, previous, previousInfo, limits, e)
                                    : QuietRunFor<true, false, kPhrases, kMarked>(p, end, previous, previousInfo, limits, e);
    return wrap_.countHalfWidth ? QuietRunFor<false, true, kPhrases, kMarked>(p, end, previous, previousInfo, limits, e)
                                : QuietRunFor<false, false, kPhrases, kMarked>(p, end, previous, previousInfo, limits, e);
}

// The quiet run's hold on the breaker: the output's end, the held characters' end and
// the room left on the line, in locals that stay in registers while the run stores
// output bytes (which could alias any member). Store brings the breaker up to date
// before any of its functions runs, Load reads it again: the one way between the two.
class RuleBreaker::QuietLine {
public:
    explicit QuietLine(RuleBreaker& breaker) : b_(breaker) { Load(); }
    QuietLine(const QuietLine&) = delete;
    QuietLine& operator=(const QuietLine&) = delete;

    char* out;
    std::int64_t left;  // the measure the line has room for

    [[gnu::always_inline]] void Load()
    {
        out = lineOut_ = b_.encoder_.cursor();
        held_ = b_.held_.end();
        left = b_.wrap_.limit - (b_.written_ + b_.heldMeasure_);
    }
    [[gnu::always_inline]] void Store()
    {
        b_.encoder_.Start(out);
        b_.held_.Resize(static_cast<std::size_t>(held_ - &b_.held_[0]));
        b_.heldMeasure_ = b_.wrap_.limit - left - b_.written_;
        if (out != lineOut_) b_.inputLineEmpty_ = false;
    }
    // Writes and holds `cp`, of one code point; `phraseStart` is Held::kPhraseStart
    // when a phrase begins at it.
    template <bool kUtf8Out>
    [[gnu::always_inline]] void Take(char32_t cp, std::uint32_t info, std::int32_t measure,
                                     std::uint32_t phraseStart = 0)
    {
        if (cp < 0x80)
            *out++ = static_cast<char>(cp);
        else if (kUtf8Out)
            out = WriteUtf8(out, cp);
        else if ((info & InfoFlags(CharInfo::kNo932)) == 0)
            out = cp932::WriteCode(out, InfoCode(info));
        else {
            out = WriteCp932OrQuestionMark(out, kNoCode);
            b_.encoder_.CountUnwritable(1);  // written as "?", its place not kept
        }
        *held_++ = Held{Held::Pack(cp, false, measure) | phraseStart, Held::EndOf(out)};
        left -= measure;
    }
    // Holds `first` and the n - 1 printable ASCII code points at p, whose bytes are
    // copied at out + 1 already; with `marks` (at p), where phrases begin among them,
    // `firstBegins` saying it of `first`.
    [[gnu::always_inline]] void HoldAscii(char32_t first, const char32_t* p, std::size_t n,
                                          std::uint32_t firstBegins = 0, const std::uint8_t* marks = nullptr)
    {
        *out = static_cast<char>(first);
        held_ = HoldAsciiRun(held_, first, p, n, out, firstBegins, marks);
        out += n;
        left -= static_cast<std::int64_t>(n);
    }
    // Takes `cp`, which does not fit on the line: the line ends where the breaker's
    // BreakDue chooses, with `cp` held after the others (unless it is a space the
    // break drops). True when spaces after the break are still to be dropped.
    template <bool kUtf8Out>
    [[gnu::always_inline]] bool TakeOverLimit(char32_t cp, std::uint32_t info, std::int32_t measure,
                                              std::uint32_t phraseStart)
    {
        *held_ = Held{Held::Pack(cp, false, measure) | phraseStart, 0};  // its end is not needed to choose
        const auto size = static_cast<std::size_t>(held_ - &b_.held_[0]);
        const std::size_t n = b_.BreakDue(size + 1, b_.wrap_.limit - left + measure);
        if (n == size) BreakLine(n);  // before `cp`
        if (b_.dropSpaces_ && cp == U' ') {
            b_.inputLineEmpty_ = false;  // as TakeText has it: a dropped space is on the line still
            return true;
        }
        b_.dropSpaces_ = false;
        Take<kUtf8Out>(cp, info, measure, phraseStart);
        if (n != size && n != kNoBreak) {
            Store();
            b_.BreakLine(n);
            b_.Fit();
            Load();
        }
        return b_.dropSpaces_;
    }
    [[gnu::always_inline]] void BreakLine(std::size_t n)
    {
        Store();
        b_.BreakLine(n);
        Load();
    }
    // The line ends from p, after the character just taken and before one of one code
    // point, each as the breaker takes a line end; that character settles what they
    // mean. Returns where they end.
    [[gnu::always_inline]] const char32_t* PassLineEnds(const char32_t* p, const char32_t* end, QuietEnd& e)
    {
        const char32_t* const next = LineEndsBeforeASingle(p, end, b_.anyLineEnd_, BmpCharTable());
        Store();
        for (; p < next; p += LineEndAt(p, end, b_.anyLineEnd_)) {
            ++e.crossed;
            b_.TakeLineEnd();
        }
        b_.SettleLineEnd(*next);
        Load();
        e.lineStart = next;
        return next;
    }

private:
    RuleBreaker& b_;
    Held* held_;
    char* lineOut_;  // the output's end when last loaded
};

// TakeQuietRun's run of characters (and TakeQuietRunAmidPhrases's, kPhrases), for one
// output encoding and one way of counting so that the loop tests neither. It only
// gathers characters: when the line overflows it hands the choice to Fit, and line
// ends to TakeLineEnd and SettleLineEnd. It stops where the open character is whole
// and cannot go quietly.
template <bool kUtf8Out, bool kHalfWidth, bool kPhrases, bool kMarked>
void RuleBreaker::QuietRunFor(const char32_t* p, const char32_t* end, char32_t& previous, CharInfo& previousInfo,
                              const QuietLimits& limits, QuietEnd& e)
{
    const CharInfo* const table = BmpCharTable();
    QuietLine line(*this);
    const char32_t* const stop = p + std::min<std::size_t>(end - p, kMaxHeld - std::min(kMaxHeld, held_.size()));
    const std::uint32_t mask = InfoFlags(limits.unquiet | CharInfo::kSimple), quiet = InfoFlags(CharInfo::kSimple);
    const std::int64_t kept = limits.roomKept, asciiKept = std::max<std::int64_t>(kept, 0);
    char32_t done = previous;
    std::uint32_t doneInfo = std::bit_cast<std::uint32_t>(previousInfo);
    // With phrase starts marked ahead: Held::kPhraseStart when one begins at `done`.
    std::uint32_t doneBegins = kMarked && e.openBegins ? Held::kPhraseStart : 0;
    const MarksAhead marks = kMarked ? *limits.marks : MarksAhead{};  // a copy: the loop's stores may touch limits
    const auto beginsAt = [marks](const char32_t* q) -> std::uint32_t {
        return kMarked && marks.At(q) ? Held::kPhraseStart : 0;
    };
    // A lone CR or LF that is a character (a run's open character is never a line
    // end) goes as one of the class "Other" does, but the input's line ends after it.
    if (IsLineEndPoint(done)) [[unlikely]] {
        doneInfo |= quiet;
        e.OpenCharacterLineEnd(p);
    }
    for (; p < stop; ++p) {
        // Printable ASCII goes on in bulk while no phrase start among it can end the
        // line, or, near the line's end, while it begins no phrase: where the model
        // knows none of it.
        if (IsPrintableAscii(done) && (line.left > asciiKept || (kPhrases && line.left > 0))) {
            std::int64_t room = line.left - asciiKept;
            if constexpr (kPhrases)
                if (room <= 0)
                    room = std::min<std::int64_t>(line.left, limits.phrases->JoiningUnknowns(p, end, line.left));
            const auto run = CopyPrintableAscii(p, std::min<std::size_t>(stop - p, room), line.out + 1);
            if (run > 0) {
                if constexpr (kMarked)
                    line.HoldAscii(done, p, run, doneBegins, &marks.marks[p - marks.points]);
                else
                    line.HoldAscii(done, p, run);
                p += run;
                done = p[-1];
                doneBegins = beginsAt(p - 1);
                doneInfo = std::bit_cast<std::uint32_t>(table[done]);
                if (p == stop) break;
            }
        }
        const char32_t cp = *p;
        if (!limits.Takes(cp)) break;
        const auto info = std::bit_cast<std::uint32_t>(cp < 0x10000 ? table[cp] : LookUpChar(cp));
        if ((doneInfo & mask) != quiet) break;
        // Line ends, then a character of one code point; or a lone CR or LF that is a
        // character, the text going on there (next == p).
        const bool lineEnds = (info & quiet) == 0;
        const char32_t* next = p;  // where the text goes on
        if (lineEnds && !IsCharacterLineEndAt(p, end, anyLineEnd_)) [[unlikely]] {
            if (!limits.crossLineEnds || (next = LineEndsBeforeASingle(p, end, anyLineEnd_, table)) == p) break;
            if (kPhrases && !PhrasesJoinAcross(done, p, next, end)) break;
            // A space that --whole-words puts between two words goes with the character
            // after it, and the pipeline's loop gives it that one's phrase start.
            if (kMarked && rules_.wholeWords && JoinsAfter(done)) break;
        }
        std::uint32_t phraseStart = doneBegins;
        if (line.left <= kept) [[unlikely]] {
            // Where a phrase may end the line: scored while the text after it is at hand.
            if (!kPhrases) break;
            const char32_t* after = next + 1;
            if (after == end || !((*after < 0x10000 ? table[*after] : LookUpChar(*after)).simple() ||
                                  IsCharacterLineEndAt(after, end, anyLineEnd_))) [[unlikely]]
                if ((after = PhraseTextAfterLineEnd(after, end)) == nullptr) break;
            phraseStart = limits.phrases->BeginsBefore(p, next, after) ? Held::kPhraseStart : 0;
        }
        const std::int32_t measure = kHalfWidth ? InfoWidth(doneInfo) : 1;
        bool dropping = false;  // spaces after a break: TakeText drops them
        if (measure > line.left) [[unlikely]]
            dropping = line.TakeOverLimit<kUtf8Out>(done, doneInfo, measure, phraseStart);
        else
            line.Take<kUtf8Out>(done, doneInfo, measure, phraseStart);
        if (lineEnds && next == p) [[unlikely]] {
            done = cp;
            doneInfo = info | quiet;
            doneBegins = beginsAt(p);
            e.OpenCharacterLineEnd(p + 1);
            if (dropping) {
                ++p;
                break;
            }
            continue;
        }
        if (lineEnds) [[unlikely]] {
            if (kPhrases) limits.phrases->CrossLineEnd(p, next);
            p = line.PassLineEnds(p, end, e);
            done = *p;  // the loop goes on after them
            doneInfo = std::bit_cast<std::uint32_t>(table[done]);
            doneBegins = beginsAt(p);
            if (dropSpaces_) {
                ++p;
                break;
            }
            continue;
        }
        done = cp;
        doneInfo = info;
        doneBegins = beginsAt(p);
        if (dropping) [[unlikely]] {
            ++p;
            break;
        }
    }
    line.Store();
    if (IsLineEndPoint(done)) [[unlikely]] {
        e.KeepLineEndOpen();
        doneInfo = std::bit_cast<std::uint32_t>(table[done]);
    }
    previous = done;
    previousInfo = std::bit_cast<CharInfo>(doneInfo);
    e.openBegins = doneBegins != 0;
    e.stop = p;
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
    const __m128i bitsLanes = _mm_setr_epi32(Held::kMeasureBits, 0, Held::kMeasureBits, 0);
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

// Holds a run of printable ASCII written at `out`: `first`, then the n - 1 code points
// at p. Returns the end of the held characters.
RuleBreaker::Held* RuleBreaker::HoldAsciiRun(Held* held, char32_t first, const char32_t* p, std::size_t n,
                                             const char* out, std::uint32_t firstBegins, const std::uint8_t* marks)
{
    const std::uint32_t end = Held::EndOf(out);
    held[0] = Held{Held::Pack(first, false, 1) | firstBegins, end + 1};
    std::size_t i = 1;
#if defined(__SSE2__)
    // Four at a time: the code points with their measure of 1, beside their ends.
    static_assert(sizeof(Held) == 8 && offsetof(Held, bits) == 0 && offsetof(Held, end) == 4, "the layout stored");
    const __m128i measure = _mm_set1_epi32(static_cast<int>(Held::Pack(0, false, 1)));
    __m128i ends = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(end)), _mm_setr_epi32(2, 3, 4, 5));
    for (; i + 4 <= n; i += 4) {
        __m128i bits = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i - 1)), measure);
        if (marks != nullptr) {  // four marks, a byte each, to the phrase bit of four words
            std::uint32_t four;
            std::memcpy(&four, marks + i - 1, sizeof four);
            const __m128i zero = _mm_setzero_si128();
            const __m128i words = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(four)), zero), zero);
            bits = _mm_or_si128(bits, _mm_slli_epi32(words, 31));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(held + i), _mm_unpacklo_epi32(bits, ends));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(held + i + 2), _mm_unpackhi_epi32(bits, ends));
        ends = _mm_add_epi32(ends, _mm_set1_epi32(4));
    }
#endif
    for (; i < n; ++i)
        held[i] = Held{Held::Pack(p[i - 1], false, 1) | (marks != nullptr && marks[i - 1] != 0 ? Held::kPhraseStart : 0),
                       end + static_cast<std::uint32_t>(i + 1)};
    return held + n;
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
    if (rules_.paragraphs) {
        if (lineEndPending_) HardBreak();  // the next line is blank
        lineEndPending_ = true;
        lineEndAfterEmpty_ = inputLineEmpty_;
        inputLineEmpty_ = true;
    }
    if (rules_.wholeWords && !held_.empty() && !held_.back().several() && JoinsAfter(held_.back().cp()))
        joinAfter_ = true;
}

// A character that may have to wait for a decision before it: the breaks waiting
// are settled first, then `write()` puts its bytes at the cursor.
template <typename Write>
void RuleBreaker::TakeText(char32_t first, bool several, std::int32_t measure, Write write)
{
    SettleLineEnd(first);
    inputLineEmpty_ = false;
    if (dropSpaces_) {
        if (first == U' ' && !several) return;
        dropSpaces_ = false;
    }
    if (fullStopBreak_) {
        const BreakFacts last = held_.empty() ? lastWritten_ : FactsAt(held_.size() - 1);
        if (breaks_.May(last, FactsOf(breakBits_, first, !several))) HardBreak();
    }
    write();
    held_.push_back(
        Held{Held::Pack(first, several, measure) | phraseStart_ | joined_, Held::EndOf(encoder_.cursor())});
    heldMeasure_ += measure;
    if (BreaksAfter(first == U'。' && !several, wrap_)) fullStopBreak_ = true;
    if (held_.size() > kMaxHeld) WriteHeld(kMaxHeld / 2);
    Fit();
}

// A line end waits for the first character of the next line: it ends a paragraph
// after an empty line, or before 　 or an opening bracket; or, dropped between two
// words, it becomes a space.
void RuleBreaker::SettleLineEnd(char32_t first)
{
    if (lineEndPending_) {
        lineEndPending_ = false;
        if (lineEndAfterEmpty_ || StartsParagraph(first)) HardBreak();
    }
    if (!joinAfter_) return;
    joinAfter_ = false;
    if (JoinsBefore(first)) TakeText(U' ', false, Measure(1, wrap_), [this] { encoder_.Byte(' '); });
}

// Ends lines while the held characters do not fit.
[[gnu::always_inline]] inline void RuleBreaker::Fit()
{
    for (std::size_t n; (n = BreakDue(held_.size(), written_ + heldMeasure_)) != kNoBreak;) BreakLine(n);
}

// May the line end between `before` and `after` = held_[q], its measure up to there
// being `width`? It must fit, or end with 。、，． hanging past N.
[[gnu::always_inline]] inline bool RuleBreaker::MayEndBefore(std::size_t q, std::int64_t width,
                                                             const BreakFacts& before, const BreakFacts& after) const
{
    const std::int64_t limit = wrap_.limit;
    const bool hangs = q > 0 && rules_.hang && before.hangs && width - MeasureAt(q - 1) <= limit;
    return (width <= limit || hangs) && !held_[q].joined() && breaks_.May(before, after);
}

// Where the line must end, over the first `size` held characters, `total` in all with
// those written: kNoBreak while they fit (N at most, or N and one that hangs), or
// while a character wider than a line waits alone. The one place a break is chosen;
// the common choice, before the last one, is tried first.
[[gnu::always_inline]] inline std::size_t RuleBreaker::BreakDue(std::size_t size, std::int64_t total) const
{
    const std::int64_t limit = wrap_.limit;
    if (limit <= 0 || size <= (written_ == 0 ? 1u : 0u) || total <= limit) return kNoBreak;
    const std::size_t last = size - 1;
    const BreakFacts lastFacts = FactsAt(last);
    const std::int64_t widthBefore = total - MeasureAt(last);
    if (rules_.hang && lastFacts.hangs && widthBefore <= limit) return kNoBreak;
    if (phraseSlack_ >= 0)
        if (const std::size_t q = PhraseBreak(size, total); q != kNoBreak) return q;
    if (last > 0 && MayEndBefore(last, widthBefore, FactsAt(last - 1), lastFacts)) return last;
    return ChooseBreak(size, total);
}

// The first `size` held characters overflow: the line ends before held_[q] for the
// largest q where the line fits and the rules allow a break; with none, as many as fit.
std::size_t RuleBreaker::ChooseBreak(std::size_t size, std::int64_t total) const
{
    const std::int64_t limit = wrap_.limit;
    std::int64_t width = total;
    // Without a legal break: as many as fit, the largest q where the line up to
    // held_[q] fits, found on the way back.
    constexpr std::size_t kNotFound = SIZE_MAX;
    std::size_t fit = width <= limit ? size : kNotFound;
    BreakFacts after = FactsAt(size - 1);
    for (std::size_t q = size; q-- > 0;) {
        width -= MeasureAt(q);  // the line's measure up to held_[q]
        if (fit == kNotFound && width <= limit && !held_[q].joined()) fit = q;
        if (q == 0 && written_ == 0) break;
        const BreakFacts before = q > 0 ? FactsAt(q - 1) : lastWritten_;
        if (MayEndBefore(q, width, before, after)) return q;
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
    if (fit > 0 || written_ > 0) return fit;
    // A line holds one character at least, and what may not be parted from it.
    for (std::size_t q = 1; q < size; ++q)
        if (!held_[q].joined()) return q;
    return kNoBreak;
}

// The last held character where a phrase begins and the line may end before it,
// the line then at least N - slack long; kNoBreak if none.
std::size_t RuleBreaker::PhraseBreak(std::size_t size, std::int64_t total) const
{
    const std::int64_t shortest = std::int64_t{wrap_.limit} - phraseSlack_;
    std::int64_t width = total;
    for (std::size_t q = size; q-- > (written_ == 0 ? 1u : 0u);) {
        width -= MeasureAt(q);
        if (width < shortest) break;
        if (held_[q].beginsPhrase() && MayEndBefore(q, width, q > 0 ? FactsAt(q - 1) : lastWritten_, FactsAt(q)))
            return q;
    }
    return kNoBreak;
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

// A break the breaker chose, after the first n held characters. With --whole-words
// the spaces there go: those before it (unless the line is nothing else) and those
// after it, and any that come while the next line has nothing else.
void RuleBreaker::BreakLine(std::size_t n)
{
    if (!rules_.wholeWords) {
        EndLine(n);
        return;
    }
    std::size_t last = n;
    while (last > 0 && IsSpace(held_[last - 1])) --last;
    if (last < n && (last > 0 || written_ > 0)) {
        EraseHeld(last, n);
        n = last;
    }
    EndLine(n);
    std::size_t spaces = 0;
    while (spaces < held_.size() && IsSpace(held_[spaces])) ++spaces;
    if (spaces > 0) EraseHeld(0, spaces);
    dropSpaces_ = held_.empty();
}

// Takes the held characters [from, to) out of the line and out of the output.
void RuleBreaker::EraseHeld(std::size_t from, std::size_t to)
{
    char* const start = from == 0 ? lineStart_ : At(held_[from - 1].end);
    char* const stop = At(held_[to - 1].end);
    char* const end = encoder_.cursor();
    const auto removed = static_cast<std::uint32_t>(stop - start);
    std::memmove(start, stop, static_cast<std::size_t>(end - stop));
    encoder_.Start(end - removed);
    for (std::size_t i = from; i < to; ++i) heldMeasure_ -= MeasureAt(i);
    for (std::size_t i = to; i < held_.size(); ++i) held_[i - (to - from)] = Held{held_[i].bits, held_[i].end - removed};
    held_.Resize(held_.size() - (to - from));
}

// Ends the line after the first n held characters: their line end goes in before the
// bytes of those after them.
[[gnu::always_inline]] inline void RuleBreaker::EndLine(std::size_t n)
{
    if (n != held_.size()) {
        EndLineAmongHeld(n);
        return;
    }
    // After all that is held: nothing moves.
    if (n > 0) lastWritten_ = FactsAt(n - 1);
    held_.Resize(0);
    heldMeasure_ = written_ = 0;
    encoder_.LineEnd();
    lineStart_ = encoder_.cursor();
}

// The same when held characters follow the line end: their bytes move.
void RuleBreaker::EndLineAmongHeld(std::size_t n)
{
    const std::size_t lineEnd = encoder_.LineEndBytes();
    WriteHeld(n, static_cast<std::uint32_t>(lineEnd));
    char* const at = lineStart_;
    char* const end = encoder_.cursor();
    if (end != at) std::memmove(at + lineEnd, at, static_cast<std::size_t>(end - at));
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
    // Only dropped spaces since the breaker's own break: that break ended the line.
    if (!(dropSpaces_ && held_.empty() && written_ == 0)) EndLine(held_.size());
    fullStopBreak_ = false;
    joinAfter_ = false;
    dropSpaces_ = false;
}

}  // namespace tolvern::text
