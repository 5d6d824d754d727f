// Finds where phrases begin in a text, code point after code point, by a phrase
// model. The gap before code point i is scored from the code points i−3 … i+2, so its
// verdict comes once i+2 has come (or the text has ended): the segmenter looks three
// code points ahead and holds only those. A gap is scored only when asked for, so a
// caller that needs few verdicts pays for few.
//
// At the text's edges a feature's place reaches before the first code point or past
// the last. The string is then cut to what lies inside the text (so it is shorter, or
// empty) and looked up as it is, as the JavaScript parser of BudouX does with
// substring(); the gap before the first code point is never scored.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "text/PhraseModel.h"

namespace tolvern::text {

class PhraseSegmenter {
public:
    // Without `fastPaths` every gap is scored feature by feature through the lookup
    // of any string (for tests).
    explicit PhraseSegmenter(const PhraseModel& model, bool fastPaths = true)
        : model_(&model),
          most_(model.MostTable()),
          fast_(fastPaths),
          fastEdges_(fastPaths && model.KeysFitTheirPlaces())
    {
    }

    enum class Verdict : std::uint8_t { Undecided, Joins, Begins };

    // A new text starts.
    void Start()
    {
        count_ = 0;
        if (fastEdges_) return;  // the records held for the edges are not read
        std::fill(std::begin(pairOf_), std::end(pairOf_), 0);
        std::fill(std::begin(tripleOf_), std::end(tripleOf_), 0);
    }

    // Takes the next code point, scoring nothing: from the third on, the gap before
    // the third last may be scored by VerdictAt.
    void Add(char32_t cp) { ids_[count_++ & kMask] = model_->IdOf(cp); }
    // The same for n code points: `first`, then the n - 1 at `rest`.
    void AddRun(char32_t first, const char32_t* rest, std::size_t n)
    {
        const std::size_t passed = n > kRead ? n - kRead : 0;  // the gaps that may be asked for read no more
        count_ += passed;
        for (std::size_t k = passed; k < n; ++k) Add(k == 0 ? first : rest[k - 1]);
    }
    // Code points taken of the current text.
    std::size_t Count() const { return count_; }
    // Whether a gap inside the text among six code points that the model does not
    // know (which match no feature, so that its sum is 0) joins. Without fast paths,
    // false: such gaps are scored as any other.
    bool UnknownGapsJoin() const { return fast_ && Decide(0) == Verdict::Joins; }
    const PhraseModel& Model() const { return *model_; }
    // Whether a phrase begins at code point i, one of the last three taken (the
    // text's first always joins: nothing is before it). Scores only that gap.
    [[gnu::always_inline]] Verdict VerdictAt(std::size_t i)
    {
        if (i == 0) return Verdict::Joins;
        const bool inside = fast_ && i >= 3 && i + 2 < count_;
        if (inside && Decide(Most(i)) == Verdict::Joins) return Verdict::Joins;
        return Scored(i, inside);
    }

    // The same for a gap inside a text held elsewhere, by the model ids of the six
    // code points around it.
    [[gnu::always_inline]] Verdict GapAmong(const PhraseModel::Id* six) const
    {
        if (fast_ && Decide(MostOf(six)) == Verdict::Joins) return Verdict::Joins;
        return ScoredAmong(six);
    }

    // Takes the next code point. From the third on, each call decides one earlier
    // code point, in order: the third last, which begins a phrase or joins the one
    // before.
    [[gnu::always_inline]] Verdict Push(char32_t cp)
    {
        Add(cp);
        return count_ < 3 ? Verdict::Undecided : VerdictAt(count_ - 3);
    }

    // The text has ended: decides the code points still undecided (the last two, or
    // fewer in a shorter text), in order, calling `take(bool begins)` for each.
    template <typename Take>
    void Finish(Take take)
    {
        const std::size_t n = count_;
        for (std::size_t i = n < 2 ? 0 : n - 2; i < n; ++i) take(VerdictAt(i) == Verdict::Begins);
        Start();
    }

private:
    static constexpr std::size_t kRing = 8;  // holds i−5 … i+2 of the gap being scored
    static constexpr std::size_t kMask = kRing - 1;
    // The code points that the gaps before the last three read: from three before the
    // first of them to the last.
    static constexpr std::size_t kRead = 6;

    // The gap's verdict by its sum, which few gaps need (kept apart from the callers'
    // loops).
    [[gnu::noinline]] Verdict Scored(std::size_t i, bool inside)
    {
        return Decide(fastEdges_ || inside ? Sum(i) : EdgeSum(i));
    }
    [[gnu::noinline]] Verdict ScoredAmong(const PhraseModel::Id* six) const { return Decide(SumOf(six)); }
    Verdict Decide(std::int64_t sum) const
    {
        return 2 * sum - model_->Total() > 0 ? Verdict::Begins : Verdict::Joins;
    }
    // The most the gap before i, all of whose features lie inside the text, can sum to:
    // a gap that joins by it joins (most do), found without the pairs and triples.
    [[gnu::always_inline]] std::int64_t Most(std::size_t i) const
    {
        const PhraseModel::Id* const ids = ids_;
        const PhraseModel::Id six[kRead] = {ids[(i - 3) & kMask], ids[(i - 2) & kMask], ids[(i - 1) & kMask],
                                            ids[i & kMask],       ids[(i + 1) & kMask], ids[(i + 2) & kMask]};
        return MostOf(six);
    }
    [[gnu::always_inline]] std::int64_t MostOf(const PhraseModel::Id* six) const
    {
        const PhraseModel::Most* const m = most_;
        return std::int64_t{m[six[0]][0]} + m[six[1]][1] + m[six[2]][2] + m[six[3]][3] + m[six[4]][4] + m[six[5]][5];
    }
    // The gap before i, all of whose features lie inside the text, or any gap when
    // the features that an edge cuts match nothing (the code points outside the text
    // then add nothing): its thirteen features read one by one. (Gaps asked for one
    // after another are rare once the bound has passed most, so nothing is shared
    // between their sums.)
    [[gnu::always_inline]] std::int64_t Sum(std::size_t i) const
    {
        const auto id = [&](std::ptrdiff_t k) -> PhraseModel::Id {
            const auto j = static_cast<std::ptrdiff_t>(i) + k;
            return j >= 0 && j < static_cast<std::ptrdiff_t>(count_) ? ids_[static_cast<std::size_t>(j) & kMask] : 0;
        };
        const PhraseModel::Id six[kRead] = {id(-3), id(-2), id(-1), id(0), id(1), id(2)};
        return SumOf(six);
    }
    // The same from the ids of the six code points around the gap.
    [[gnu::always_inline]] std::int64_t SumOf(const PhraseModel::Id* six) const
    {
        const PhraseModel& m = *model_;
        const PhraseModel::Id a = six[0], b = six[1], c = six[2], d = six[3], e = six[4], f = six[5];
        return std::int64_t{m.One(a)[0]} + m.One(b)[1] + m.One(c)[2] + m.One(d)[3] + m.One(e)[4] + m.One(f)[5] +
               m.Two(b, c)[6] + m.Two(c, d)[7] + m.Two(d, e)[8] + m.Three(a, b, c)[9] + m.Three(b, c, d)[10] +
               m.Three(c, d, e)[11] + m.Three(d, e, f)[12];
    }
    // The records of the pair and the triple starting at code point k (held).
    const PhraseModel::PairWeights& Pair(std::size_t k)
    {
        const std::size_t slot = k & kMask;
        if (pairOf_[slot] != k + 1) {
            pair_[slot] = &model_->Two(ids_[slot], ids_[(k + 1) & kMask]);
            pairOf_[slot] = k + 1;
        }
        return *pair_[slot];
    }
    const PhraseModel::TripleWeights& Triple(std::size_t k)
    {
        const std::size_t slot = k & kMask;
        if (tripleOf_[slot] != k + 1) {
            triple_[slot] = &model_->Three(ids_[slot], ids_[(k + 1) & kMask], ids_[(k + 2) & kMask]);
            tripleOf_[slot] = k + 1;
        }
        return *triple_[slot];
    }
    std::int64_t EdgeSum(std::size_t i);

    const PhraseModel* model_;
    const PhraseModel::Most* most_;
    bool fast_;
    bool fastEdges_;  // the gaps at the text's edges are summed as the others are
    std::size_t count_ = 0;
    PhraseModel::Id ids_[kRing] = {};
    // For the gaps near the text's edges: the records of the pair and the triple
    // starting at each held code point, valid where pairOf_ / tripleOf_ hold its
    // index + 1.
    const PhraseModel::PairWeights* pair_[kRing] = {};
    const PhraseModel::TripleWeights* triple_[kRing] = {};
    std::size_t pairOf_[kRing] = {};
    std::size_t tripleOf_[kRing] = {};
};

}  // namespace tolvern::text
