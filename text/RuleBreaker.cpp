#include "text/RuleBreaker.h"

#include <cstring>

namespace tolvern::text {

RuleBreaker::RuleBreaker(const WrapSettings& wrap, const LineRules& rules, OutputEncoding output, Encoder& encoder)
    : wrap_(wrap), rules_(rules), encoder_(encoder), utf8Out_(output == OutputEncoding::Utf8)
{
    held_.reserve(kMaxHeld + 1);
}

void RuleBreaker::Take(const Cluster& c)
{
    switch (c.kind) {
    case CharKind::Tab: break;  // dropped, as the plain breaker does
    case CharKind::LineEnd: TakeLineEnd(); break;
    case CharKind::Text:
        if (c.length > 1) clusters_.push_back(c);
        TakeText(Held{c.cps[0], c.line, c.column, FactsOf(c.cps[0], c.length == 1), wrap_.countHalfWidth ? c.width : 1,
                      c.length > 1, {}, 0});
        break;
    }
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

void RuleBreaker::TakeText(const Held& h)
{
    const BreakFacts& facts = h.facts;
    if (lineEndPending_) {
        lineEndPending_ = false;
        if (lineEndAfterEmpty_ || StartsParagraph(h.cp)) HardBreak();
    }
    inputLineEmpty_ = false;
    if (fullStopBreak_) {
        const BreakFacts& last = held_.empty() ? lastWritten_ : held_.back().facts;
        if (MayBreakBetween(last, facts, rules_)) HardBreak();
    }
    held_.push_back(h);
    heldMeasure_ += h.measure;
    if (wrap_.breakAtFullStop && h.cp == U'。' && !h.whole) fullStopBreak_ = true;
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
        const Held& last = held_.back();
        if (rules_.hang && last.facts.hangs && total - last.measure <= limit) return;
        EndLine(ChooseBreak());
    }
}

// The held characters overflow: the line ends before held_[q] for the largest q
// where the line fits and the rules allow a break; with none, as many as fit.
std::size_t RuleBreaker::ChooseBreak() const
{
    const std::int64_t limit = wrap_.limit;
    std::int64_t width = written_ + heldMeasure_;
    for (std::size_t q = held_.size(); q-- > 0;) {
        width -= held_[q].measure;  // the line's measure up to held_[q]
        if (q == 0 && written_ == 0) break;
        const BreakFacts& before = q > 0 ? held_[q - 1].facts : lastWritten_;
        const bool hangs = q > 0 && rules_.hang && before.hangs && width - held_[q - 1].measure <= limit;
        if ((width <= limit || hangs) && MayBreakBetween(before, held_[q].facts, rules_)) return q;
    }
    std::size_t q = 0;
    for (std::int64_t w = written_; q < held_.size() && w + held_[q].measure <= limit; ++q) w += held_[q].measure;
    return q == 0 && written_ == 0 ? 1 : q;
}

void RuleBreaker::WriteHeld(std::size_t n)
{
    if (n == 0) return;
    char* out = encoder_.cursor();
    std::int64_t measure = 0;  // summed here, stored once
    for (std::size_t i = 0; i < n; ++i) {
        const Held& h = held_[i];
        measure += h.measure;
        if (h.size > 0) {
            std::memcpy(out, h.bytes, sizeof h.bytes);  // room for a whole character is there
            out += h.size;
            continue;
        }
        encoder_.Start(out);
        if (h.whole) {
            encoder_.Character(clusters_.front());
            clusters_.pop_front();
        } else {
            encoder_.Single(h.cp, LookUpChar(h.cp), h.line, h.column);
        }
        out = encoder_.cursor();
    }
    heldMeasure_ -= measure;
    written_ += measure;
    encoder_.Start(out);
    lastWritten_ = held_[n - 1].facts;
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(n));
}

void RuleBreaker::EndLine(std::size_t n)
{
    WriteHeld(n);
    encoder_.LineEnd();
    written_ = 0;
}

void RuleBreaker::HardBreak()
{
    EndLine(held_.size());
    fullStopBreak_ = false;
}

}  // namespace tolvern::text
