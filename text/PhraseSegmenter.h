// Finds where phrases begin in a text, code point after code point, by a phrase
// model. The gap before code point i is scored from the code points i−3 … i+2, so its
// verdict comes once i+2 has come (or the text has ended): the segmenter looks three
// code points ahead and holds only those.
//
// At the text's edges a feature's place reaches before the first code point or past
// the last. The string is then cut to what lies inside the text (so it is shorter, or
// empty) and looked up as it is, as the JavaScript parser of BudouX does with
// substring(); the gap before the first code point is never scored.
#pragma once
#include <cstddef>
#include <cstdint>

#include "text/PhraseModel.h"

namespace tolvern::text {

class PhraseSegmenter {
public:
    // Without `fastPaths` every gap is scored feature by feature through the lookup
    // of any string (for tests).
    explicit PhraseSegmenter(const PhraseModel& model, bool fastPaths = true) : model_(&model), fast_(fastPaths) {}

    enum class Verdict : std::uint8_t { Undecided, Joins, Begins };

    // A new text starts.
    void Start() { count_ = 0; }

    // Takes the next code point. From the third on, each call decides one earlier
    // code point, in order: the third last, which begins a phrase or joins the one
    // before (the text's first code point always joins: nothing is before it).
    Verdict Push(char32_t cp)
    {
        const std::size_t j = count_++;
        const PhraseModel::Id id = model_->IdOf(cp);
        ids_[j & kMask] = id;
        const PhraseModel::Weights& u = model_->One(id);
        const PhraseModel::Weights& b = j >= 1 ? model_->Two(ids_[(j - 1) & kMask], id) : model_->None();
        const PhraseModel::Weights& t =
            j >= 2 ? model_->Three(ids_[(j - 2) & kMask], ids_[(j - 1) & kMask], id) : model_->None();
        single_[j & kMask] = &u;
        pair_[(j - 1) & kMask] = &b;
        triple_[(j - 2) & kMask] = &t;
        Gather(j, u, b, t);
        if (j < 2) return Verdict::Undecided;
        const std::size_t i = j - 2;
        if (i == 0) return Verdict::Joins;
        return Decide(fast_ && i >= 3 ? sums_[i & kMask] : EdgeSum(i));
    }

    // The text has ended: decides the code points still undecided (the last two, or
    // fewer in a shorter text), in order, calling `take(bool begins)` for each.
    template <typename Take>
    void Finish(Take take)
    {
        const std::size_t n = count_;
        for (std::size_t i = n < 2 ? 0 : n - 2; i < n; ++i)
            take(i > 0 && Decide(EdgeSum(i)) == Verdict::Begins);
        count_ = 0;
    }

private:
    static constexpr std::size_t kRing = 8;  // holds i−3 … i+2 of the gap being scored
    static constexpr std::size_t kMask = kRing - 1;

    Verdict Decide(std::int64_t sum) const
    {
        return 2 * sum - model_->Total() > 0 ? Verdict::Begins : Verdict::Joins;
    }
    // Code point j has come, with the records of the strings that end with it: each
    // weight goes to the gap whose feature the string is (the sum of the gap before
    // j + 3 starts here; that before j − 2 is whole).
    void Gather(std::size_t j, const PhraseModel::Weights& u, const PhraseModel::Weights& b,
                const PhraseModel::Weights& t)
    {
        std::int64_t* const s = sums_;
        s[(j + 3) & kMask] = u[0];
        s[(j + 2) & kMask] += u[1];
        s[(j + 1) & kMask] += std::int64_t{u[2]} + b[6] + t[9];
        s[j & kMask] += std::int64_t{u[3]} + b[7] + t[10];
        s[(j - 1) & kMask] += std::int64_t{u[4]} + b[8] + t[11];
        s[(j - 2) & kMask] += std::int64_t{u[5]} + t[12];
    }
    std::int64_t EdgeSum(std::size_t i) const;

    const PhraseModel* model_;
    bool fast_;
    std::size_t count_ = 0;  // code points taken of the current text
    PhraseModel::Id ids_[kRing] = {};
    // The records of the string starting at each held code point: alone, as a pair,
    // as a triple.
    const PhraseModel::Weights* single_[kRing] = {};
    const PhraseModel::Weights* pair_[kRing] = {};
    const PhraseModel::Weights* triple_[kRing] = {};
    std::int64_t sums_[kRing] = {};  // of the gaps before the code points j − 2 … j + 3
};

}  // namespace tolvern::text
