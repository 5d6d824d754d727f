// Characters in, each with whether a phrase begins at it out, in the same order. A
// character's verdict is that of its first code point, which the segmenter gives two
// code points later: the few characters in between wait here (at most three, and the
// line end that may come among them).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "text/Graphemes.h"
#include "text/InputPlace.h"
#include "text/PhraseSegmenter.h"

namespace tolvern::text {

class PhraseFinder {
public:
    explicit PhraseFinder(const PhraseModel& model, bool fastPaths = true) : segmenter_(model, fastPaths) {}

    // A character as it waits: one of one "Other" code point, or any cluster.
    struct Item {
        bool single;
        char32_t cp;  // when single
        CharInfo info;
        InputPlace at;
        Cluster cluster;  // when not
    };

    // Takes a character of the text (not a line end). `emit(const Item&, bool begins,
    // int lineEndsAfter)` receives each character whose verdict is known.
    template <typename Emit>
    void Take(const Cluster& c, Emit emit)
    {
        Waiting& w = Add();
        w.item.single = false;
        w.item.cluster = c;
        for (int k = 0; k < c.length; ++k) Push(c.cps[k]);
        EmitDecided(emit);
    }
    // The same for a character of one "Other" code point standing at `at`.
    template <typename Emit>
    [[gnu::always_inline]] void TakeSingle(char32_t cp, const CharInfo& info, const InputPlace& at, Emit emit)
    {
        Waiting& w = Add();
        w.item.single = true;
        w.item.cp = cp;
        w.item.info = info;
        w.item.at = at;
        Push(cp);
        EmitDecided(emit);
    }

    // A line end in the text, which joins the lines around it: it goes out after the
    // character before it when that one waits, or at once. Two in a row (a blank line)
    // end the text.
    enum class LineEnd : std::uint8_t { Waits, TakeNow, EndsText };
    LineEnd AddLineEnd()
    {
        if (++lineEndRun_ >= 2) return LineEnd::EndsText;
        if (size_ == 0) return LineEnd::TakeNow;
        ++queue_[(head_ + size_ - 1) & kMask].lineEnds;
        return LineEnd::Waits;
    }

    // The text ends (or a line end that starts a new text comes): every character
    // still waiting gets its verdict and goes out.
    template <typename Emit>
    void EndText(Emit emit)
    {
        segmenter_.Finish([this](bool begins) { Decide(begins); });
        EmitDecided(emit);
        segmenter_.Start();
        pushed_ = decided_ = 0;
    }

private:
    static constexpr std::size_t kQueue = 4;
    static constexpr std::size_t kMask = kQueue - 1;

    struct Waiting {
        Item item;
        std::uint64_t first;  // index of its first code point in the text
        bool begins;
        int lineEnds;
    };

    Waiting& Add()
    {
        Waiting& w = queue_[(head_ + size_++) & kMask];
        w.first = pushed_;
        w.begins = false;
        w.lineEnds = 0;
        lineEndRun_ = 0;
        return w;
    }
    void Push(char32_t cp)
    {
        ++pushed_;
        const auto verdict = segmenter_.Push(cp);
        if (verdict != PhraseSegmenter::Verdict::Undecided) Decide(verdict == PhraseSegmenter::Verdict::Begins);
    }

    // The verdict of the next code point in order; only a character's first counts.
    void Decide(bool begins)
    {
        const std::uint64_t at = decided_++;
        for (std::size_t i = 0; i < size_; ++i) {
            Waiting& w = queue_[(head_ + i) & kMask];
            if (w.first == at) w.begins = begins;
            if (w.first >= at) break;
        }
    }

    template <typename Emit>
    void EmitDecided(Emit& emit)
    {
        while (size_ > 0 && queue_[head_].first < decided_) {
            const Waiting& w = queue_[head_];
            head_ = (head_ + 1) & kMask;
            --size_;
            emit(w.item, w.begins, w.lineEnds);
        }
    }

    PhraseSegmenter segmenter_;
    std::array<Waiting, kQueue> queue_{};
    std::size_t head_ = 0;
    std::size_t size_ = 0;
    std::uint64_t pushed_ = 0;
    std::uint64_t decided_ = 0;
    int lineEndRun_ = 0;  // line ends since the last character
};

}  // namespace tolvern::text
