#include "text/PhraseModel.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

#include "text/BuiltInPhraseModel.h"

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

PhraseModel::PhraseModel(const std::vector<PhraseFeature>& features)
    : bmpIds_(std::make_unique<Id[]>(0x10000)), records_(1), single_(1)
{
    std::size_t longer = 0;
    for (const PhraseFeature& f : features)
        if (f.key.size() >= 2 && f.key.size() <= kPhraseMaxKey) ++longer;
    const std::size_t slots = std::bit_ceil(std::max<std::size_t>(16, 2 * longer));
    keys_.assign(slots, 0);
    values_.assign(slots, 0);
    mask_ = slots - 1;
    shift_ = 64 - std::countr_zero(slots);

    for (const PhraseFeature& f : features) {
        total_ += f.weight;
        const PhraseGroupPlace& place = kPhraseGroups[f.group];
        if (f.key.size() != static_cast<std::size_t>(place.last - place.first)) keysFit_ = false;
        if (f.key.size() > kPhraseMaxKey) continue;
        Id ids[kPhraseMaxKey] = {};
        for (std::size_t k = 0; k < f.key.size(); ++k) ids[k] = AssignId(f.key[k]);
        records_[RecordFor(ids, static_cast<int>(f.key.size()))][f.group] = f.weight;
    }
    singles_.reserve(single_.size());
    for (const std::uint32_t record : single_) singles_.push_back(records_[record]);
    NoteRoles(features);
    NoteMost(features);
}

// A string inside the text is as long as its group's place; the place of its last
// character is that of the group's end. Of the pairs (or triples) of one group that
// end with the same character, one matches at most, or none (which adds 0).
void PhraseModel::NoteMost(const std::vector<PhraseFeature>& features)
{
    std::vector<Weights> highest(single_.size());  // of the longer strings, by last character and group
    for (const PhraseFeature& f : features) {
        const PhraseGroupPlace& place = kPhraseGroups[f.group];
        if (f.key.size() < 2 || f.key.size() != static_cast<std::size_t>(place.last - place.first)) continue;
        std::int32_t& h = highest[IdOf(f.key.back())][f.group];
        h = std::max(h, f.weight);
    }
    most_.assign(single_.size(), Most{});
    for (std::size_t id = 1; id < single_.size(); ++id) {
        std::array<std::int64_t, 6> most{};
        for (int g = 0; g < kPhraseGroupCount; ++g) {
            const int k = kPhraseGroups[g].last + 2;  // the place of the string's last character
            most[k] += kPhraseGroups[g].last - kPhraseGroups[g].first == 1 ? singles_[id][g] : highest[id][g];
        }
        // Held in 32 bits, the table a quarter the size; a bound raised to fit stays a bound.
        for (int k = 0; k < 6; ++k) {
            const std::int64_t lowest = INT32_MIN, highestHeld = INT32_MAX;
            most_[id][k] = static_cast<std::int32_t>(std::clamp(most[k], lowest, highestHeld));
        }
    }
}

void PhraseModel::NoteRoles(const std::vector<PhraseFeature>& features)
{
    roles_.assign(single_.size(), 0);
    for (const PhraseFeature& f : features) {
        const std::size_t n = f.key.size();
        if (n != 2 && n != 3) continue;
        const std::uint8_t roles[2][3] = {{kPairFirst, kPairSecond, 0}, {kTripleFirst, kTripleSecond, kTripleThird}};
        for (std::size_t k = 0; k < n; ++k) roles_[IdOf(f.key[k])] |= roles[n - 2][k];
    }
    roles_[0] = 0;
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
    if (cp < 0x10000) {
        bmpIds_[cp] = id;
    } else {
        const auto it = std::lower_bound(astralIds_.begin(), astralIds_.end(), std::pair<char32_t, Id>{cp, 0});
        astralIds_.insert(it, {cp, id});
    }
    return id;
}

std::uint32_t PhraseModel::RecordFor(const Id* ids, int length)
{
    auto fresh = [this] {
        records_.push_back({});
        return static_cast<std::uint32_t>(records_.size() - 1);
    };
    if (length == 0) return empty_ != 0 ? empty_ : (empty_ = fresh());
    if (length == 1) return single_[ids[0]] != 0 ? single_[ids[0]] : (single_[ids[0]] = fresh());
    const std::uint64_t key = KeyOf(ids[0], ids[1], length == 3 ? ids[2] : 0, length);
    std::size_t slot = Slot(key);
    while (keys_[slot] != 0 && keys_[slot] != key) slot = (slot + 1) & mask_;
    if (keys_[slot] == 0) {
        keys_[slot] = key;
        values_[slot] = fresh();
    }
    return values_[slot];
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
