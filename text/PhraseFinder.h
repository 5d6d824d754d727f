// Characters in, each with whether a phrase begins at it out, in the same order. A
// character's verdict is that of its first code point, which the segmenter can give
// two code points later: the few characters in between wait here (at most three, and
// the line end that may come among them). Every character before one goes out before
// its verdict is asked for, and a verdict the receiver says it does not want is not
// scored (it goes out as joining); the code points after a character's first are
// never scored.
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
    // Without `fastPaths` every verdict is scored (for tests).
    explicit PhraseFinder(const PhraseModel& model, bool fastPaths = true)
        : segmenter_(model, fastPaths), fast_(fastPaths)
    {
    }

    // A character as it waits: one of one "Other" code point, or any cluster.
    struct Item {
        bool single;
        char32_t cp;  // when single
        CharInfo info;
        InputPlace at;
        Cluster cluster;  // when not
    };

    // Takes a character of the text (not a line end). The receiver `sink` has
    // `Emit(const Item&, bool begins, int lineEndsAfter)`, which receives each
    // character whose verdict is known, and `bool WantsVerdict()`, asked when every
    // character before the next one has gone out: false when that one's verdict
    // cannot matter.
    template <typename Sink>
    void Take(const Cluster& c, Sink& sink)
    {
        if (PassesUnscored(sink)) {
            Waiting& w = queue_[head_];
            w.item.single = false;
            w.item.cluster = c;
            for (int k = 0; k < c.length; ++k) Pass(c.cps[k]);
            sink.Emit(w.item, false, 0);
            return;
        }
        Waiting& w = Add();
        w.item.single = false;
        w.item.cluster = c;
        for (int k = 0; k < c.length; ++k) Push(c.cps[k], sink);
        EmitSettled(sink);
    }
    // The same for a character of one "Other" code point standing at `at`.
    template <typename Sink>
    [[gnu::always_inline]] void TakeSingle(char32_t cp, const CharInfo& info, const InputPlace& at, Sink& sink)
    {
        Waiting& w = PassesUnscored(sink) ? queue_[head_] : Add();
        w.item.single = true;
        w.item.cp = cp;
        w.item.info = info;
        w.item.at = at;
        if (size_ == 0) {
            Pass(cp);
            sink.Emit(w.item, false, 0);
            return;
        }
        Push(cp, sink);
        EmitSettled(sink);
    }

    // Whether no character waits, so that the verdict of the next may be asked for.
    bool Idle() const { return size_ == 0; }
    // Whether no character of the current text has come yet.
    bool AtTextStart() const { return size_ == 0 && pushed_ == 0; }
    // Characters of one code point went out without the finder while it was idle,
    // none of their verdicts wanted: `first`, then the n - 1 code points at `rest`.
    // Their code points count for the verdicts after them.
    void Passed(char32_t first, const char32_t* rest, std::size_t n)
    {
        if (n == 0) return;
        segmenter_.AddRun(first, rest, n);
        pushed_ += n;
        decided_ = pushed_ >= 2 ? pushed_ - 2 : 0;
        lineEndRun_ = 0;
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
    template <typename Sink>
    void EndText(Sink& sink)
    {
        while (decided_ < segmenter_.Count()) Decide(sink);
        EmitDecided(sink);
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

    // With none waiting and the next verdict not wanted, a character goes out at
    // once as joining.
    template <typename Sink>
    bool PassesUnscored(Sink& sink) const
    {
        return size_ == 0 && fast_ && !sink.WantsVerdict();
    }
    void Pass(char32_t cp)
    {
        segmenter_.Add(cp);
        ++pushed_;
        decided_ = pushed_ >= 2 ? pushed_ - 2 : 0;
        lineEndRun_ = 0;
    }

    Waiting& Add()
    {
        Waiting& w = queue_[(head_ + size_++) & kMask];
        w.first = pushed_;
        w.begins = false;
        w.lineEnds = 0;
        lineEndRun_ = 0;
        return w;
    }
    template <typename Sink>
    void Push(char32_t cp, Sink& sink)
    {
        ++pushed_;
        segmenter_.Add(cp);
        if (segmenter_.Count() >= 3) Decide(sink);
    }

    // The verdict of the next code point in order, once those before it have gone
    // out; only a character's first counts.
    template <typename Sink>
    void Decide(Sink& sink)
    {
        EmitDecided(sink);
        const std::uint64_t at = decided_++;
        if (size_ == 0 || queue_[head_].first != at) return;
        queue_[head_].begins = (!fast_ || sink.WantsVerdict()) &&
                               segmenter_.VerdictAt(at) == PhraseSegmenter::Verdict::Begins;
    }

    // The same, and then those at the front whose verdicts are not wanted, as joining.
    template <typename Sink>
    void EmitSettled(Sink& sink)
    {
        for (;;) {
            EmitDecided(sink);
            if (size_ == 0 || !fast_ || sink.WantsVerdict()) return;
            const Waiting& w = queue_[head_];
            head_ = (head_ + 1) & kMask;
            --size_;
            sink.Emit(w.item, false, w.lineEnds);
        }
    }

    template <typename Sink>
    void EmitDecided(Sink& sink)
    {
        while (size_ > 0 && queue_[head_].first < decided_) {
            const Waiting& w = queue_[head_];
            head_ = (head_ + 1) & kMask;
            --size_;
            sink.Emit(w.item, w.begins, w.lineEnds);
        }
    }

    PhraseSegmenter segmenter_;
    bool fast_;
    std::array<Waiting, kQueue> queue_{};
    std::size_t head_ = 0;
    std::size_t size_ = 0;
    std::uint64_t pushed_ = 0;
    std::uint64_t decided_ = 0;
    int lineEndRun_ = 0;  // line ends since the last character
};

}  // namespace tolvern::text
