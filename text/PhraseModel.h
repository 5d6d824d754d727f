// A phrase (文節) model in the format of BudouX: weights of features around each gap
// between two characters. A feature is a string of one to three code points at a
// fixed place around the gap, in one of 13 groups: single characters at six places
// (UW1–UW6: three before the gap, three after), pairs at three (BW1–BW3) and triples
// at four (TW1–TW4). A phrase begins after a gap when twice the sum of the weights of
// its features exceeds the sum of every weight of the model.
//
// The table is built for speed: characters get dense ids, and each string the model
// knows gets one record with its weight in every group it can be looked up in, found
// through an array (one character) or an index (two or three, text/PhraseIndex.h).
// Each character also has the most that the strings ending with it can add to the
// gaps around it, so that most gaps are shown to join without a look at any pair or
// triple.
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "text/PhraseIndex.h"

namespace tolvern::text {

constexpr int kPhraseGroupCount = 13;
constexpr int kPhraseMaxKey = 3;  // the longest feature, in code points

// The groups in the model's order, and where each one's string lies around the gap
// before character i: from i + first (inclusive) to i + last (exclusive).
struct PhraseGroupPlace {
    std::string_view name;
    int first;
    int last;
};
inline constexpr std::array<PhraseGroupPlace, kPhraseGroupCount> kPhraseGroups = {{
    {"UW1", -3, -2}, {"UW2", -2, -1}, {"UW3", -1, 0}, {"UW4", 0, 1}, {"UW5", 1, 2}, {"UW6", 2, 3},
    {"BW1", -2, 0}, {"BW2", -1, 1}, {"BW3", 0, 2},
    {"TW1", -3, 0}, {"TW2", -2, 1}, {"TW3", -1, 2}, {"TW4", 0, 3},
}};
constexpr int PlaceLength(int group) { return kPhraseGroups[group].last - kPhraseGroups[group].first; }
static_assert(std::is_sorted(kPhraseGroups.begin(), kPhraseGroups.end(), [](const auto& a, const auto& b) {
    return a.last - a.first < b.last - b.first;
}));
// The first group whose place holds `length` code points or more.
constexpr int FirstGroupOfLength(int length)
{
    int g = 0;
    while (g < kPhraseGroupCount && PlaceLength(g) < length) ++g;
    return g;
}
// The group of that name, or -1.
int PhraseGroupIndex(std::string_view name);

// One weight of a model, as a reader or the built-in table gives it.
struct PhraseFeature {
    std::uint8_t group;
    std::u32string_view key;
    std::int32_t weight;
};

class PhraseWeights;

class PhraseModel {
public:
    using Weights = std::array<std::int32_t, kPhraseGroupCount>;
    // The weights of a string in the groups of places at least as long, indexed by
    // group: a string at a place is never longer than the place (cut at the text's
    // edge, it is shorter), so a pair is looked up in BW1–TW4 only, a triple in
    // TW1–TW4 only.
    template <int Length>
    struct Longer {
        static constexpr int kFirst = FirstGroupOfLength(Length);
        std::array<std::int32_t, kPhraseGroupCount - kFirst> weights;

        static Longer Of(const Weights& all)
        {
            Longer r;
            std::copy(all.begin() + kFirst, all.end(), r.weights.begin());
            return r;
        }
        std::int32_t operator[](int group) const { return weights[static_cast<std::size_t>(group - kFirst)]; }
    };
    using PairWeights = Longer<2>;
    using TripleWeights = Longer<3>;
    // By a character's place k (0 to 5) among the six code points i−3 … i+2 that the
    // gap before i is scored from: at most what the strings of a feature of that gap
    // that end with the character add (its own weight, and the pairs' and triples'
    // highest above zero). Only strings inside the text count.
    using Most = std::array<std::int32_t, 6>;
    using Id = std::uint16_t;  // 0: a character the model does not know

    // Keys longer than three code points count in the sum of all weights but can match
    // nothing. At most 65,535 distinct characters. A (group, key) given twice counts
    // once, the last one.
    explicit PhraseModel(const std::vector<PhraseFeature>& features);
    explicit PhraseModel(PhraseWeights weights);
    PhraseModel(const PhraseModel&) = delete;
    PhraseModel& operator=(const PhraseModel&) = delete;

    // The sum of every weight.
    std::int64_t Total() const { return total_; }

    Id IdOf(char32_t cp) const
    {
        if (cp < 0x10000) return bmpIds_[cp];
        return AstralId(cp);
    }
    // The weight of a string of ids (at most three) in `group`: 0 when the model does
    // not know it there, when an id is 0, or when the string is longer than the
    // group's place (it is never looked up there).
    std::int32_t Weight(const Id* ids, int length, int group) const;
    // The records of one, two and three characters; an id of 0 finds the zero record.
    const Weights& One(Id a) const { return singles_[a]; }
    const Most* MostTable() const { return most_.data(); }  // by id
    // Most pairs and triples of a text are not in the model: where a character has
    // no place in any of them, the table is not searched.
    const PairWeights& Two(Id a, Id b) const
    {
        return pairs_[(roles_[a] & kPairFirst) && (roles_[b] & kPairSecond) ? pairIndex_.Find(PairKey(a, b)) : 0];
    }
    const TripleWeights& Three(Id a, Id b, Id c) const
    {
        return triples_[(roles_[a] & kTripleFirst) && (roles_[b] & kTripleSecond) && (roles_[c] & kTripleThird)
                            ? tripleIndex_.Find(TripleKey(a, b, c))
                            : 0];
    }
    // Whether every key is as long as its group's place, so that a feature cut at the
    // text's edge matches nothing.
    bool KeysFitTheirPlaces() const { return keysFit_; }

private:
    // Where a character stands in the pairs and triples the model knows.
    static constexpr std::uint8_t kPairFirst = 1, kPairSecond = 2, kTripleFirst = 4, kTripleSecond = 8,
                                  kTripleThird = 16;

    static PhraseIndex<1>::Key PairKey(Id a, Id b) { return {a | std::uint32_t{b} << 16}; }
    static PhraseIndex<2>::Key TripleKey(Id a, Id b, Id c) { return {a | std::uint32_t{b} << 16, c}; }
    void Place(const Id* ids, std::size_t length, const Weights& weights);
    void NoteRoles(const Id* ids, std::size_t length);
    void NoteMost(const std::vector<Weights>& highest);
    Id AstralId(char32_t cp) const;
    Id AssignId(char32_t cp);

    std::unique_ptr<Id[]> bmpIds_;
    std::vector<std::pair<char32_t, Id>> astralIds_;  // sorted
    std::vector<Weights> singles_;  // by id; id 0: all zero
    std::vector<PairWeights> pairs_;  // record 0: all zero
    std::vector<TripleWeights> triples_;  // record 0: all zero
    PhraseIndex<1> pairIndex_;
    PhraseIndex<2> tripleIndex_;
    std::vector<std::uint8_t> roles_;  // by id; id 0 has none
    std::vector<Most> most_;  // by id; id 0 adds nothing
    bool keysFit_ = true;
    Weights empty_{};  // the empty string's
    std::int64_t total_ = 0;
};

// The built-in Japanese model (the "ja" model of BudouX 0.9.2, Apache-2.0), built on
// first use.
const PhraseModel& BuiltInPhraseModel();

}  // namespace tolvern::text
