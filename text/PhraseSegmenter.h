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
    explicit PhraseSegmenter(const PhraseModel& model, bool fastPaths = true) : model_(&model), fast_(fastPaths) {}

    enum class Verdict : std::uint8_t { Undecided, Joins, Begins };

    // A new text starts.
    void Start()
    {
        count_ = 0;
        std::fill(std::begin(pairOf_), std::end(pairOf_), 0);
        std::fill(std::begin(tripleOf_), std::end(tripleOf_), 0);
    }

    // Takes the next code point, scoring nothing: from the third on, the gap before
    // the third last may be scored by VerdictAt.
    void Add(char32_t cp) { ids_[count_++ & kMask] = model_->IdOf(cp); }
    // The same for n code points: `first`, then the n - 1 at `rest`.
    void AddRun(char32_t first, const char32_t* rest, std::size_t n)
    {
        const std::size_t passed = n > kRing ? n - kRing : 0;  // only the last kRing are held
        count_ += passed;
        for (std::size_t k = passed; k < n; ++k) Add(k == 0 ? first : rest[k - 1]);
    }
    // Code points taken of the current text.
    std::size_t Count() const { return count_; }
    // Whether a phrase begins at code point i, one of the last three taken (the
    // text's first always joins: nothing is before it). Scores only that gap.
    Verdict VerdictAt(std::size_t i)
    {
        if (i == 0) return Verdict::Joins;
        return Decide(fast_ && i >= 3 && i + 2 < count_ ? Sum(i) : EdgeSum(i));
    }

    // Takes the next code point. From the third on, each call decides one earlier
    // code point, in order: the third last, which begins a phrase or joins the one
    // before.
    Verdict Push(char32_t cp)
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

    Verdict Decide(std::int64_t sum) const
    {
        return 2 * sum - model_->Total() > 0 ? Verdict::Begins : Verdict::Joins;
    }
    // The gap before i, all of whose features lie inside the text: six characters
    // alone, three pairs and four triples. Neighbouring gaps share pairs and triples,
    // so each is looked up once while the ring holds it.
    std::int64_t Sum(std::size_t i)
    {
        const PhraseModel& m = *model_;
        const auto id = [this](std::size_t k) { return ids_[k & kMask]; };
        return std::int64_t{m.One(id(i - 3))[0]} + m.One(id(i - 2))[1] + m.One(id(i - 1))[2] + m.One(id(i))[3] +
               m.One(id(i + 1))[4] + m.One(id(i + 2))[5] + Pair(i - 2)[6] + Pair(i - 1)[7] + Pair(i)[8] +
               Triple(i - 3)[9] + Triple(i - 2)[10] + Triple(i - 1)[11] + Triple(i)[12];
    }
    // The records of the pair and the triple starting at code point k (held).
    const PhraseModel::Weights& Pair(std::size_t k)
    {
        const std::size_t slot = k & kMask;
        if (pairOf_[slot] != k + 1) {
            pair_[slot] = &model_->Two(ids_[slot], ids_[(k + 1) & kMask]);
            pairOf_[slot] = k + 1;
        }
        return *pair_[slot];
    }
    const PhraseModel::Weights& Triple(std::size_t k)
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
    bool fast_;
    std::size_t count_ = 0;
    PhraseModel::Id ids_[kRing] = {};
    // The records looked up of the pair and the triple starting at each held code
    // point, valid where pairOf_ / tripleOf_ hold its index + 1.
    const PhraseModel::Weights* pair_[kRing] = {};
    const PhraseModel::Weights* triple_[kRing] = {};
    std::size_t pairOf_[kRing] = {};
    std::size_t tripleOf_[kRing] = {};
};

}  // namespace tolvern::text
