// The line breaker of the second pipeline when Japanese line-breaking rules are asked
// for. Unlike the plain breaker it cannot decide at each character: the current
// line is held back until the character that no longer fits shows where the line
// may legally end. Held: at most one line's characters (and the one past its end),
// so memory stays flat.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "engine/WrapSettings.h"
#include "text/CharTable.h"
#include "text/Encoder.h"
#include "text/Graphemes.h"
#include "text/LineRules.h"

namespace tolvern::text {

class RuleBreaker {
public:
    // Longer lines are written out from their start while they grow: their breaks
    // are then chosen among the last kMaxHeld characters only.
    static constexpr std::size_t kMaxHeld = 4096;
    // The most bytes the held characters and their line ends can take.
    static constexpr std::size_t kMaxHeldBytes =
        (kMaxHeld + 2) * (Encoder::kMaxCharacterBytes + Encoder::kMaxLineEndBytes) + 2 * Encoder::kMaxLineEndBytes;

    RuleBreaker(const WrapSettings& wrap, const LineRules& rules, OutputEncoding output, Encoder& encoder);

    // Takes the next character (classified); writes through the encoder what is decided.
    void Take(const Cluster& c);
    // The same for a character of one code point of the grapheme class "Other"
    // (never a line end or a TAB), standing at `line` and `column` of the input.
    void TakeSingle(char32_t cp, const CharInfo& info, std::uint32_t line, std::uint32_t column)
    {
        const std::int32_t measure = wrap_.countHalfWidth ? info.width : 1;
        if (lineEndPending_ || fullStopBreak_ || cp == U'。' || held_.size() >= kMaxHeld) {
            Held h{cp, line, column, FactsOf(cp, true), measure, false, {}, 0};
            Encode(h, info);
            TakeText(h);
            return;
        }
        // The common case: nothing waits for this character. It is built where it is
        // kept, field by field (a copy from the stack would read back bytes just stored).
        Held& h = held_.emplace_back();
        h.cp = cp;
        h.line = line;
        h.column = column;
        h.facts.first = cp;  // as FactsOf(cp, true), a field at a time
        h.facts.cls = ClassOf(cp);
        h.facts.word = IsWordPart(cp);
        h.facts.hangs = Hangs(cp);
        h.measure = measure;
        h.whole = false;
        Encode(h, info);
        inputLineEmpty_ = false;
        heldMeasure_ += measure;
        if (written_ + heldMeasure_ > wrap_.limit && wrap_.limit > 0) Fit();
    }
    // The text has ended: writes the rest.
    void Finish();

private:
    // A held character: its code point, or (`whole`) the next of clusters_; `bytes`
    // its output form when it has a plain one (`size` > 0).
    struct Held {
        char32_t cp;
        std::uint32_t line, column;
        BreakFacts facts;
        std::int32_t measure;
        bool whole;
        char bytes[4];
        std::uint8_t size;
    };

    void Encode(Held& h, const CharInfo& info) const
    {
        char* end = h.bytes;
        if (h.cp < 0x80)
            *end++ = static_cast<char>(h.cp);
        else if (utf8Out_)
            end = WriteUtf8(end, h.cp);
        else if (info.code != kNoCode && h.cp != kInvalid)
            end = WriteCp932(end, info.code);
        h.size = static_cast<std::uint8_t>(end - h.bytes);
    }

    void TakeLineEnd();
    void TakeText(const Held& h);
    void Fit();
    std::size_t ChooseBreak() const;
    void WriteHeld(std::size_t n);
    void EndLine(std::size_t n);
    void HardBreak();

    WrapSettings wrap_;
    LineRules rules_;
    Encoder& encoder_;
    bool utf8Out_;
    std::vector<Held> held_;  // the current line's characters not yet written
    std::deque<Cluster> clusters_;  // those of several code points, in order
    std::int64_t written_ = 0;  // the measure of the current line's characters written already
    std::int64_t heldMeasure_ = 0;
    BreakFacts lastWritten_{};  // the last character written on the current line, if written_ > 0
    bool fullStopBreak_ = false;  // a break after 。 waits for a character that may start a line
    bool lineEndPending_ = false;  // a dropped-or-kept line end waits for the next line's start
    bool lineEndAfterEmpty_ = false;  // ... and it ended an empty line
    bool inputLineEmpty_ = true;
};

}  // namespace tolvern::text
