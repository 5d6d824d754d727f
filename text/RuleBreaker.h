// The line breaker of the second pipeline when Japanese line-breaking rules are asked
// for. Unlike the plain breaker it cannot decide at each character: the current
// line is held back until the character that no longer fits shows where the line
// may legally end. Held: at most one line's characters (and the one past its end),
// so memory stays flat.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/WrapSettings.h"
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

    RuleBreaker(const WrapSettings& wrap, const LineRules& rules, Encoder& encoder);

    // Takes the next character (classified); writes through the encoder what is decided.
    void Take(const Cluster& c);
    // The text has ended: writes the rest.
    void Finish();

private:
    struct Held {
        Cluster c;
        BreakFacts facts;
        std::int32_t measure;
    };

    void TakeLineEnd();
    void TakeText(const Cluster& c);
    void Fit();
    std::size_t ChooseBreak() const;
    void WriteHeld(std::size_t n);
    void EndLine(std::size_t n);
    void HardBreak();

    WrapSettings wrap_;
    LineRules rules_;
    Encoder& encoder_;
    std::vector<Held> held_;  // the current line's characters not yet written
    std::size_t first_ = 0;   // held_[first_] is the first one still held
    std::int64_t written_ = 0;  // the measure of the current line's characters written already
    std::int64_t heldMeasure_ = 0;
    BreakFacts lastWritten_{};  // the last character written on the current line, if written_ > 0
    bool fullStopBreak_ = false;  // a break after 。 waits for a character that may start a line
    bool lineEndPending_ = false;  // a dropped-or-kept line end waits for the next line's start
    bool lineEndAfterEmpty_ = false;  // ... and it ended an empty line
    bool inputLineEmpty_ = true;
};

}  // namespace tolvern::text
