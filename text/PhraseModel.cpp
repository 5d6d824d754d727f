#include "text/PhraseModel.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

#include "text/BuiltInPhraseModel.h"
#include "text/PhraseWeights.h"

namespace tolvern::text {

const std::array<PhraseGroupPlace, kPhraseGroupCount> kPhraseGroups = {{
    {"UW1", -3, -2}, {"UW2", -2, -1}, {"UW3", -1, 0}, {"UW4", 0, 1}, {"UW5", 1, 2}, {"UW6", 2, 3},
    {"BW1", -2, 0}, {"BW2", -1, 1}, {"BW3", 0, 2},
    {"TW1", -3, 0}, {"TW2", -2, 1}, {"TW3", -1, 2}, {"TW4", 0, 3},
}};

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

std::size_t PlaceLength(int group)
{
    return static_cast<std::size_t>(kPhraseGroups[group].last - kPhraseGroups[group].first);
}

}  // namespace

PhraseModel::PhraseModel(const std::vector<PhraseFeature>& features) : PhraseModel(WeightsOf(features)) {}

// Each string gets its record as the weights give it, once; the tables are sized
// before they fill, so that they hold no room to spare.
PhraseModel::PhraseModel(PhraseWeights weights)
    : bmpIds_(std::make_unique<Id[]>(0x10000)), records_(1), single_(1), roles_(1)
{
    weights.Settle();
    total_ = weights.Total();
    keysFit_ = weights.KeysFitTheirPlaces();
    const std::size_t longer = weights.Distinct(2) + weights.Distinct(3);
    const std::size_t slots = std::bit_ceil(std::max<std::size_t>(16, 2 * longer));
    keys_.assign(slots, 0);
    values_.assign(slots, 0);
    mask_ = slots - 1;
    shift_ = 64 - std::countr_zero(slots);
    records_.reserve(1 + weights.Distinct(0) + weights.Distinct(1) + longer);

    // Of the pairs (or triples) of one group that end with the same character, by that
    // character: the highest weight.
    std::vector<Weights> highest(1);
    weights.ForEachKey([&](std::u32string_view key, const Weights& w) {
        Id ids[kPhraseMaxKey] = {};
        for (std::size_t k = 0; k < key.size(); ++k) ids[k] = AssignId(key[k]);
        records_.push_back(w);
        Place(ids, key.size(), static_cast<std::uint32_t>(records_.size() - 1));
        NoteRoles(ids, key.size());
        highest.resize(single_.size());
        for (int g = 0; g < kPhraseGroupCount; ++g)
            if (key.size() >= 2 && key.size() == PlaceLength(g)) {
                std::int32_t& h = highest[ids[key.size() - 1]][g];
                h = std::max(h, w[g]);
            }
    });
    singles_.reserve(single_.size());
    for (const std::uint32_t record : single_) singles_.push_back(records_[record]);
    NoteMost(highest);
}

// A string inside the text is as long as its group's place; the place of its last
// character is that of the group's end. Of the pairs (or triples) of one group that
// end with the same character, one matches at most, or none (which adds 0).
void PhraseModel::NoteMost(const std::vector<Weights>& highest)
{
    most_.assign(single_.size(), Most{});
    for (std::size_t id = 1; id < single_.size(); ++id) {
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
    if (single_.size() > 0xFFFF) throw std::length_error("a phrase model of more than 65,535 characters");
    const Id id = static_cast<Id>(single_.size());
    single_.push_back(0);
    roles_.push_back(0);
    if (cp < 0x10000) {
        bmpIds_[cp] = id;
    } else {
        const auto it = std::lower_bound(astralIds_.begin(), astralIds_.end(), std::pair<char32_t, Id>{cp, 0});
        astralIds_.insert(it, {cp, id});
    }
    return id;
}

void PhraseModel::Place(const Id* ids, std::size_t length, std::uint32_t record)
{
    if (length == 0) {
        empty_ = record;
    } else if (length == 1) {
        single_[ids[0]] = record;
    } else {
        const std::uint64_t key = KeyOf(ids[0], ids[1], length == 3 ? ids[2] : 0, static_cast<int>(length));
        std::size_t slot = Slot(key);
        while (keys_[slot] != 0) slot = (slot + 1) & mask_;
        keys_[slot] = key;
        values_[slot] = record;
    }
}

const PhraseModel::Weights& PhraseModel::Of(const Id* ids, int length) const
{
    for (int k = 0; k < length; ++k)
        if (ids[k] == 0) return records_[0];
    switch (length) {
    case 0: return records_[empty_];
    case 1: return One(ids[0]);
    case 2: return Two(ids[0], ids[1]);
    case 3: return Three(ids[0], ids[1], ids[2]);
    default: return records_[0];
    }
}

const PhraseModel& BuiltInPhraseModel()
{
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
