#include "text/PhraseModel.h"

#include <algorithm>
#include <stdexcept>

#include "text/BuiltInPhraseModel.h"
#include "text/PhraseWeights.h"

namespace tolvern::text {

int PhraseGroupIndex(std::string_view name)
{
    for (int g = 0; g < kPhraseGroupCount; ++g)
        if (kPhraseGroups[g].name == name) return g;
    return -1;
}

namespace {

PhraseWeights WeightsOf(const std::vector<PhraseFeature>& features)
{
    PhraseWeights weights;
    for (const PhraseFeature& f : features) weights.Set(f.group, f.key, f.weight);
    return weights;
}

}  // namespace

PhraseModel::PhraseModel(const std::vector<PhraseFeature>& features) : PhraseModel(WeightsOf(features)) {}

// Each string gets its record as the weights give it, once; the tables are sized
// before they fill, so that they hold no room to spare.
PhraseModel::PhraseModel(PhraseWeights weights)
    : bmpIds_(std::make_unique<Id[]>(0x10000)), singles_(1), pairs_(1), triples_(1), roles_(1)
{
    weights.Settle();
    total_ = weights.Total();
    keysFit_ = weights.KeysFitTheirPlaces();
    pairs_.reserve(1 + weights.Distinct(2));
    triples_.reserve(1 + weights.Distinct(3));
    pairIndex_ = PhraseIndex<1>(weights.Distinct(2));
    tripleIndex_ = PhraseIndex<2>(weights.Distinct(3));

    // Of the pairs (or triples) of one group that end with the same character, by that
    // character: the highest weight.
    std::vector<Weights> highest(1);
    weights.ForEachKey([&](std::u32string_view key, const Weights& w) {
        Id ids[kPhraseMaxKey] = {};
        for (std::size_t k = 0; k < key.size(); ++k) ids[k] = AssignId(key[k]);
        Place(ids, key.size(), w);
        NoteRoles(ids, key.size());
        highest.resize(singles_.size());
        for (int g = 0; g < kPhraseGroupCount; ++g)
            if (key.size() >= 2 && key.size() == static_cast<std::size_t>(PlaceLength(g))) {
                std::int32_t& h = highest[ids[key.size() - 1]][g];
                h = std::max(h, w[g]);
            }
    });
    NoteMost(highest);
}

// A string inside the text is as long as its group's place; the place of its last
// character is that of the group's end. Of the pairs (or triples) of one group that
// end with the same character, one matches at most, or none (which adds 0).
void PhraseModel::NoteMost(const std::vector<Weights>& highest)
{
    most_.assign(singles_.size(), Most{});
    for (std::size_t id = 1; id < singles_.size(); ++id) {
        std::array<std::int64_t, 6> most{};
        for (int g = 0; g < kPhraseGroupCount; ++g) {
            const int k = kPhraseGroups[g].last + 2;  // the place of the string's last character
            most[k] += PlaceLength(g) == 1 ? singles_[id][g] : highest[id][g];
        }
        // Held in 32 bits, the table a quarter the size; a bound raised to fit stays a bound.
        for (int k = 0; k < 6; ++k) {
            const std::int64_t lowest = INT32_MIN, highestHeld = INT32_MAX;
            most_[id][k] = static_cast<std::int32_t>(std::clamp(most[k], lowest, highestHeld));
        }
    }
}

void PhraseModel::NoteRoles(const Id* ids, std::size_t length)
{
    if (length != 2 && length != 3) return;
    const std::uint8_t roles[2][3] = {{kPairFirst, kPairSecond, 0}, {kTripleFirst, kTripleSecond, kTripleThird}};
    for (std::size_t k = 0; k < length; ++k) roles_[ids[k]] |= roles[length - 2][k];
}

PhraseModel::Id PhraseModel::AstralId(char32_t cp) const
{
    const auto it = std::lower_bound(astralIds_.begin(), astralIds_.end(), std::pair<char32_t, Id>{cp, 0});
    return it != astralIds_.end() && it->first == cp ? it->second : 0;
}

PhraseModel::Id PhraseModel::AssignId(char32_t cp)
{
    if (const Id known = IdOf(cp)) return known;
    if (singles_.size() > 0xFFFF) throw std::length_error("a phrase model of more than 65,535 characters");
    const Id id = static_cast<Id>(singles_.size());
    singles_.emplace_back();
    roles_.push_back(0);
    if (cp < 0x10000) {
        bmpIds_[cp] = id;
    } else {
        const auto it = std::lower_bound(astralIds_.begin(), astralIds_.end(), std::pair<char32_t, Id>{cp, 0});
        astralIds_.insert(it, {cp, id});
    }
    return id;
}

void PhraseModel::Place(const Id* ids, std::size_t length, const Weights& weights)
{
    if (length == 0) {
        empty_ = weights;
    } else if (length == 1) {
        singles_[ids[0]] = weights;
    } else if (length == 2) {
        pairs_.push_back(PairWeights::Of(weights));
        pairIndex_.Place(PairKey(ids[0], ids[1]), static_cast<std::uint32_t>(pairs_.size() - 1));
    } else {
        triples_.push_back(TripleWeights::Of(weights));
        tripleIndex_.Place(TripleKey(ids[0], ids[1], ids[2]), static_cast<std::uint32_t>(triples_.size() - 1));
    }
}

std::int32_t PhraseModel::Weight(const Id* ids, int length, int group) const
{
    for (int k = 0; k < length; ++k)
        if (ids[k] == 0) return 0;
    if (length > PlaceLength(group)) return 0;
    switch (length) {
    case 0: return empty_[group];
    case 1: return One(ids[0])[group];
    case 2: return Two(ids[0], ids[1])[group];
    case 3: return Three(ids[0], ids[1], ids[2])[group];
    default: return 0;
    }
}

const PhraseModel& BuiltInPhraseModel()
{
    // The keys are views that live until the constructor returns; the model keeps none of them.
    static const PhraseModel model([] {
        std::vector<PhraseFeature> features;
        features.reserve(kBuiltInPhraseFeatureCount);
        for (std::size_t i = 0; i < kBuiltInPhraseFeatureCount; ++i) {
            const BuiltInPhraseFeature& f = kBuiltInPhraseFeatures[i];
            features.push_back({f.group, std::u32string_view(f.key, f.length), f.weight});
        }
        return features;
    }());
    return model;
}

}  // namespace tolvern::text
