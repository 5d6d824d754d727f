#include "text/RuleBreaker.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tolvern::text {

RuleBreaker::RuleBreaker(const WrapSettings& wrap, const LineRules& rules, OutputEncoding output, Encoder& encoder)
    : wrap_(wrap), rules_(rules), encoder_(encoder), utf8Out_(output == OutputEncoding::Utf8)
{
}

void RuleBreaker::Attach()
{
    char* out = encoder_.cursor();
    if (!detached_.empty()) std::memcpy(out, detached_.data(), detached_.size());
    // The held characters' ends move with their bytes (from where they were detached).
    MoveHeldEnds(reinterpret_cast<std::uintptr_t>(out) - reinterpret_cast<std::uintptr_t>(lineStart_));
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
        TakeText(c.cps[0], c.length > 1, wrap_.countHalfWidth ? c.width : 1, [&] { encoder_.Character(c); });
        break;
    }
}

void RuleBreaker::TakeSingle(char32_t cp, const CharInfo& info, std::uint32_t line, std::uint32_t column)
{
    TakeText(cp, false, wrap_.countHalfWidth ? info.width : 1, [&] { encoder_.Single(cp, info, line, column); });
}

const char32_t* RuleBreaker::TakeQuietRun(const char32_t* p, const char32_t* end, char32_t& previous,
                                          CharInfo previousInfo)
{
    if (lineEndPending_ || fullStopBreak_ || wrap_.limit <= 0) return p;
    if (utf8Out_)
        return wrap_.countHalfWidth ? QuietRun<true, true>(p, end, previous, previousInfo)
                                    : QuietRun<true, false>(p, end, previous, previousInfo);
    return wrap_.countHalfWidth ? QuietRun<false, true>(p, end, previous, previousInfo)
                                : QuietRun<false, false>(p, end, previous, previousInfo);
}

// TakeQuietRun for one output encoding and one way of counting, so that the loop
// tests neither.
template <bool kUtf8Out, bool kHalfWidth>
const char32_t* RuleBreaker::QuietRun(const char32_t* p, const char32_t* end, char32_t& previous,
                                      CharInfo previousInfo)
{
    // The state of the loop in locals: the stores of the output bytes could touch any
    // member. Few of them, so that all stay in registers; what only a line's end
    // needs stays in the members.
    const CharInfo* const table = BmpCharTable();
    char* out = encoder_.cursor();
    Held* held = held_.end();
    const std::size_t room = kMaxHeld - std::min(kMaxHeld, held_.size());
    const char32_t* const stop = static_cast<std::size_t>(end - p) < room ? end : p + room;
    std::int64_t left = wrap_.limit - (written_ + heldMeasure_);  // the measure the line still has room for
    const char32_t* const start = p;
    char32_t done = previous;
    std::uint16_t doneCode = previousInfo.code;
    std::uint8_t doneWidth = previousInfo.width;
    for (; p < stop; ++p) {
        const char32_t cp = *p;
        if (cp >= 0x10000) break;
        const CharInfo info = table[cp];
        // `done` is whole now. What waits, what may bring a break and what goes into
        // the report are for TakeSingle.
        if (!info.simple() || done >= 0x10000 || done == U'。') break;
        if (!kUtf8Out && done >= 0x80 && doneCode == kNoCode) break;  // a "?", noted in the report
        const std::int32_t measure = kHalfWidth ? doneWidth : 1;
        if (measure > left) [[unlikely]] {
            char* const next = EndLineBefore(done, held, left, out);
            if (next == nullptr) break;
            if (next != out) {  // the line that `done` begins is empty
                out = next;
                held = &held_[0];
                left = wrap_.limit;
            }
        }
        if constexpr (kUtf8Out)
            out = PutUtf8BmpWord(out, done);
        else
            out = PutCp932Word(out, doneCode);  // for ASCII the code is the code point
        *held++ = Held{Held::Pack(done, false, measure), reinterpret_cast<std::uintptr_t>(out)};
        left -= measure;
        done = cp;
        doneCode = info.code;
        doneWidth = info.width;
    }
    if (p == start) return p;
    encoder_.Start(out);
    held_.Resize(static_cast<std::size_t>(held - &held_[0]));
    heldMeasure_ = wrap_.limit - left - written_;
    inputLineEmpty_ = false;
    previous = done;
    return p;
}

// The quiet run's character `done` (one code point) does not fit on the line, which
// has `left` room and ends with the held characters before `held`; the output is at
// `out`. Takes the two common ways on as Fit and ChooseBreak would: `done` hangs past
// the end (returns `out`), or the line may end just before it (writes the line end,
// and returns where the next line begins). Every other way is TakeSingle's: nullptr,
// with nothing changed.
char* RuleBreaker::EndLineBefore(char32_t done, const Held* held, std::int64_t left, char* out)
{
    const BreakFacts facts = FactsOf(done, true);
    if (rules_.hang && facts.hangs && left >= 0) return out;
    if (held == &held_[0]) return nullptr;
    const Held& last = held[-1];
    const BreakFacts before = FactsOf(last.cp(), !last.whole());
    const bool fits = left >= 0 || (rules_.hang && before.hangs && left + last.measure() >= 0);
    if (!fits || !MayBreakBetween(before, facts, rules_)) return nullptr;
    // The held characters are written for good.
    lastWritten_ = before;
    encoder_.Start(out);
    encoder_.LineEnd();
    lineStart_ = encoder_.cursor();
    written_ = 0;
    return lineStart_;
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
void RuleBreaker::TakeText(char32_t first, bool whole, std::int32_t measure, Write write)
{
    if (lineEndPending_) {
        lineEndPending_ = false;
        if (lineEndAfterEmpty_ || StartsParagraph(first)) HardBreak();
    }
    inputLineEmpty_ = false;
    if (fullStopBreak_) {
        const BreakFacts last = held_.empty() ? lastWritten_ : FactsAt(held_.size() - 1);
        if (MayBreakBetween(last, FactsOf(first, !whole), rules_)) HardBreak();
    }
    write();
    held_.push_back(Held{Held::Pack(first, whole, measure), reinterpret_cast<std::uintptr_t>(encoder_.cursor())});
    heldMeasure_ += measure;
    if (wrap_.breakAtFullStop && first == U'。' && !whole) fullStopBreak_ = true;
    if (held_.size() > kMaxHeld) WriteHeld(kMaxHeld / 2);
    Fit();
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
    BreakFacts after = FactsAt(held_.size() - 1);
    for (std::size_t q = held_.size(); q-- > 0;) {
        width -= MeasureAt(q);  // the line's measure up to held_[q]
        if (q == 0 && written_ == 0) break;
        const BreakFacts before = q > 0 ? FactsAt(q - 1) : lastWritten_;
        const bool hangs = q > 0 && rules_.hang && before.hangs && width - MeasureAt(q - 1) <= limit;
        if ((width <= limit || hangs) && MayBreakBetween(before, after, rules_)) return q;
        if (rules_.wholeWords && before.word && after.word) {
            // No break falls inside a run of word parts: on from the run's first.
            while (q > 1 && IsWordPart(held_[q - 2].cp()) && !held_[q - 2].whole()) {
                --q;
                width -= MeasureAt(q);
            }
            after = FactsAt(q - 1);
        } else {
            after = before;
        }
    }
    std::size_t q = 0;
    for (std::int64_t w = written_; q < held_.size() && w + MeasureAt(q) <= limit; ++q) w += MeasureAt(q);
    return q == 0 && written_ == 0 ? 1 : q;
}

// The first n held characters are written for good: the line goes on after them.
void RuleBreaker::WriteHeld(std::size_t n)
{
    if (n == 0) return;
    std::int64_t measure = 0;
    for (std::size_t i = 0; i < n; ++i) measure += held_[i].measure();
    heldMeasure_ -= measure;
    written_ += measure;
    lastWritten_ = FactsAt(n - 1);
    lineStart_ = At(held_[n - 1].end);
    held_.EraseFront(n);
}

// Ends the line after the first n held characters: their line end goes in before the
// bytes of those after them.
void RuleBreaker::EndLine(std::size_t n)
{
    WriteHeld(n);
    char* const at = lineStart_;
    char* const end = encoder_.cursor();
    const std::size_t lineEnd = encoder_.LineEndBytes();
    std::memmove(at + lineEnd, at, static_cast<std::size_t>(end - at));
    MoveHeldEnds(lineEnd);
    encoder_.Start(at);
    encoder_.LineEnd();
    lineStart_ = encoder_.cursor();
    encoder_.Start(end + lineEnd);
    written_ = 0;
}

// The held characters' bytes have moved `by` bytes (a count that wraps round).
void RuleBreaker::MoveHeldEnds(std::uintptr_t by)
{
    for (std::size_t i = 0; i < held_.size(); ++i) held_[i].end += by;
}

void RuleBreaker::HardBreak()
{
    EndLine(held_.size());
    fullStopBreak_ = false;
}

}  // namespace tolvern::text
