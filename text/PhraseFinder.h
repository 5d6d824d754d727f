// Characters in, each with whether a phrase begins at it out, in the same order. A
// character's verdict is that of its first code point, which the segmenter can give
// two code points later: the few characters in between wait here (at most three, and
// the line end that may come among them). Every character before one goes out before
// its verdict is asked for, and a verdict the receiver says it does not want is not
// scored (it goes out as joining); the code points after a character's first are
// never scored.
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "text/AsciiRun.h"
#include "text/Graphemes.h"
#include "text/InputPlace.h"
#include "text/PhraseSegmenter.h"

namespace tolvern::text {

class PhraseFinder;

// Scores the characters of a run that goes past the finder where the run needs their
// verdicts: characters of one code point each, in memory one after another but for
// single line ends, which join the lines (see PhraseFinder::StartRun). Its own
// segmenter takes the three code points before the first character asked about, and
// then each code point once, two ahead of the character scored.
class PhraseRunScorer {
public:
    explicit PhraseRunScorer(const PhraseModel& model) : segmenter_(model) {}

    // Whether a phrase begins at the run's character just before `p`: the next two
    // code points of the text, characters of one code point each, are *next (p, or
    // after the line end at p, where the next line begins) and *after (next + 1, or
    // where the next line begins).
    [[gnu::always_inline]] bool BeginsBefore(const char32_t* p, const char32_t* next, const char32_t* after)
    {
        if (last_ == next) {
            segmenter_.Add(*after);
            last_ = after;
        } else {
            Restart(p, next, after);
        }
        return segmenter_.VerdictAt(segmenter_.Count() - 3) == PhraseSegmenter::Verdict::Begins;
    }
    // The run passes the one line end at p: its text goes on at `next`.
    void CrossLineEnd(const char32_t* p, const char32_t* next);
    // How many of the run's characters from the one before p on, `most` at most,
    // begin no phrase with no gap scored: those whose gaps lie among code points the
    // model does not know (see PhraseSegmenter::UnknownGapsJoin), the two after each
    // included. After the one before p only printable ASCII before `stop` counts, so
    // that no line end, which the text of phrases leaves out, stands among them.
    std::size_t JoiningUnknowns(const char32_t* p, const char32_t* stop, std::size_t most) const
    {
        const auto at = static_cast<std::size_t>(beforeCount_ + (p - from_));  // of p - 1, in Text
        if (at < kBefore || !segmenter_.UnknownGapsJoin()) return 0;
        const PhraseModel& model = segmenter_.Model();
        for (std::size_t j = at - kBefore; j <= at; ++j)
            if (model.IdOf(Text(j)) != 0) return 0;
        stop = p + std::min<std::size_t>(static_cast<std::size_t>(stop - p), most + 1);
        const char32_t* q = p;
        while (q < stop && IsPrintableAscii(*q) && model.IdOf(*q) == 0) ++q;
        const auto unknown = static_cast<std::size_t>(q - p) + 1;  // the one before p too
        return unknown > 2 ? unknown - 2 : 0;
    }

private:
    friend class PhraseFinder;
    static constexpr int kBefore = 3;  // code points before a gap that its features read

    // The run's text goes on from `first`, then the code points at `from`, after what
    // the finder has taken.
    void Follow(PhraseFinder& finder, char32_t first, const char32_t* from);
    // The segmenter takes the code points from three before the one at p - 1 (or from
    // the text's start) to it, then *next and *after.
    [[gnu::noinline]] void Restart(const char32_t* p, const char32_t* next, const char32_t* after)
    {
        segmenter_.Start();
        if (p - from_ > kBefore) {  // the four code points up to p - 1 lie in memory
            for (const char32_t* q = p - kBefore - 1; q < p; ++q) segmenter_.Add(*q);
        } else {
            const auto at = static_cast<std::size_t>(beforeCount_ + (p - from_));  // of p - 1, in Text
            for (std::size_t j = at >= kBefore ? at - kBefore : 0; j <= at; ++j) segmenter_.Add(Text(j));
        }
        segmenter_.Add(*next);
        segmenter_.Add(*after);
        last_ = after;
    }
    char32_t First() const { return head_[beforeCount_]; }
    // The text of the run since its last line end: the code points before, its
    // first, then those in memory.
    char32_t Text(std::size_t j) const
    {
        const auto k = static_cast<std::size_t>(beforeCount_);
        return j <= k ? head_[j] : from_[j - k - 1];
    }

    PhraseSegmenter segmenter_;
    PhraseFinder* finder_ = nullptr;  // which the run's characters pass
    // The text's last code points before the run, oldest first (fewer than three only
    // at the text's start), then the run's first.
    char32_t head_[kBefore + 1] = {};
    int beforeCount_ = 0;
    const char32_t* from_ = nullptr;
    const char32_t* last_ = nullptr;  // the last code point the segmenter took, while it follows the run
};

class PhraseFinder {
    friend class PhraseRunScorer;

public:
    // Without `fastPaths` every verdict is scored (for tests).
    explicit PhraseFinder(const PhraseModel& model, bool fastPaths = true)
        : segmenter_(model, fastPaths), runScorer_(model), fast_(fastPaths)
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
    // While idle: characters of one code point are about to go out without the
    // finder, `first`, then those whose code points lie from `rest` on, and maybe
    // more after single line ends. The scorer gives the verdicts the run wants and
    // is told the line ends it passes; EndRun says where the run stopped.
    PhraseRunScorer& StartRun(char32_t first, const char32_t* rest)
    {
        runScorer_.Follow(*this, first, rest);
        runScorer_.last_ = nullptr;
        return runScorer_;
    }
    // The run stopped at `stop`: the character before it is still to be taken.
    void EndRun(const char32_t* stop)
    {
        Passed(runScorer_.First(), runScorer_.from_, static_cast<std::size_t>(stop - runScorer_.from_));
    }
    // Characters of one code point went out without the finder while it was idle:
    // `first`, then the n - 1 code points at `rest`. Their code points count for the
    // verdicts after them.
    void Passed(char32_t first, const char32_t* rest, std::size_t n)
    {
        if (n == 0) return;
        segmenter_.AddRun(first, rest, n);
        for (std::size_t k = n > PhraseRunScorer::kBefore ? n - PhraseRunScorer::kBefore : 0; k < n; ++k)
            recent_[(pushed_ + k) & kRecentMask] = k == 0 ? first : rest[k - 1];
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
    static constexpr std::size_t kRecentMask = 3;  // holds the kBefore a run needs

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
        recent_[pushed_ & kRecentMask] = cp;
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
        recent_[pushed_ & kRecentMask] = cp;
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
    PhraseRunScorer runScorer_;
    bool fast_;
    std::array<Waiting, kQueue> queue_{};
    std::size_t head_ = 0;
    std::size_t size_ = 0;
    std::uint64_t pushed_ = 0;  // code points of the current text
    std::uint64_t decided_ = 0;
    char32_t recent_[kRecentMask + 1] = {};  // its last ones, the next at pushed_ & kRecentMask
    int lineEndRun_ = 0;  // line ends since the last character
};

inline void PhraseRunScorer::Follow(PhraseFinder& finder, char32_t first, const char32_t* from)
{
    const std::size_t n = std::min<std::size_t>(finder.pushed_, kBefore);
    beforeCount_ = static_cast<int>(n);
    for (std::size_t k = 0; k < n; ++k)
        head_[k] = finder.recent_[(finder.pushed_ - n + k) & PhraseFinder::kRecentMask];
    finder_ = &finder;
    head_[n] = first;
    from_ = from;
}

// The characters before the line end have gone out: the finder takes their code
// points, and the run goes on from `next` as if it started there; the segmenter
// follows the text on.
inline void PhraseRunScorer::CrossLineEnd(const char32_t* p, const char32_t* next)
{
    finder_->Passed(First(), from_, static_cast<std::size_t>(p - from_) + 1);
    Follow(*finder_, *next, next + 1);
}

}  // namespace tolvern::text
