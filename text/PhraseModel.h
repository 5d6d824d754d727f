// A phrase (文節) model in the format of BudouX: weights of features around each gap
// between two characters. A feature is a string of one to three code points at a
// fixed place around the gap, in one of 13 groups: single characters at six places
// (UW1–UW6: three before the gap, three after), pairs at three (BW1–BW3) and triples
// at four (TW1–TW4). A phrase begins after a gap when twice the sum of the weights of
// its features exceeds the sum of every weight of the model.
//
// The table is built for speed: characters get dense ids, and each string the model
// knows gets one record with its weight in every group, found through an array (one
// character) or an open-addressing table (two or three). Each character also has the
// most that the strings ending with it can add to the gaps around it, so that most
// gaps are shown to join without a look at any pair or triple.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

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
extern const std::array<PhraseGroupPlace, kPhraseGroupCount> kPhraseGroups;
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
    // The record of a string of ids (none 0; at most three), all zero when the model
    // does not know it.
    const Weights& Of(const Id* ids, int length) const;
    // The zero record, and the same for one, two and three characters; an id of 0
    // finds the zero record.
    const Weights& None() const { return records_[0]; }
    const Weights& One(Id a) const { return singles_[a]; }
    const Most* MostTable() const { return most_.data(); }  // by id
    // Most pairs and triples of a text are not in the model: where a character has
    // no place in any of them, the table is not searched.
    const Weights& Two(Id a, Id b) const
    {
        return records_[(roles_[a] & kPairFirst) && (roles_[b] & kPairSecond) ? Find(KeyOf(a, b, 0, 2)) : 0];
    }
    const Weights& Three(Id a, Id b, Id c) const
    {
        return records_[(roles_[a] & kTripleFirst) && (roles_[b] & kTripleSecond) && (roles_[c] & kTripleThird)
                            ? Find(KeyOf(a, b, c, 3))
                            : 0];
    }
    // Whether every key is as long as its group's place, so that a feature cut at the
    // text's edge matches nothing.
    bool KeysFitTheirPlaces() const { return keysFit_; }

private:
    // Where a character stands in the pairs and triples the model knows.
    static constexpr std::uint8_t kPairFirst = 1, kPairSecond = 2, kTripleFirst = 4, kTripleSecond = 8,
                                  kTripleThird = 16;

    static std::uint64_t KeyOf(Id a, Id b, Id c, int length)
    {
        return std::uint64_t{a} | std::uint64_t{b} << 16 | std::uint64_t{c} << 32 |
               static_cast<std::uint64_t>(length) << 48;
    }
    std::uint32_t Find(std::uint64_t key) const
    {
        for (std::size_t slot = Slot(key);; slot = (slot + 1) & mask_) {
            if (keys_[slot] == key) return values_[slot];
            if (keys_[slot] == 0) return 0;
        }
    }
    std::size_t Slot(std::uint64_t key) const { return (key * 0x9E3779B97F4A7C15ull) >> shift_; }
    void Place(const Id* ids, std::size_t length, std::uint32_t record);
    void NoteRoles(const Id* ids, std::size_t length);
    void NoteMost(const std::vector<Weights>& highest);
    Id AstralId(char32_t cp) const;
    Id AssignId(char32_t cp);

    std::unique_ptr<Id[]> bmpIds_;
    std::vector<std::pair<char32_t, Id>> astralIds_;  // sorted
    std::vector<Weights> records_;  // record 0: all zero
    std::vector<std::uint32_t> single_;  // record of each id alone
    std::vector<Weights> singles_;  // the same records, by id
    std::vector<std::uint8_t> roles_;  // by id; id 0 has none
    std::vector<Most> most_;  // by id; id 0 adds nothing
    bool keysFit_ = true;
    std::uint32_t empty_ = 0;  // record of the empty string
    std::vector<std::uint64_t> keys_;  // of two or three ids; 0: a free slot
    std::vector<std::uint32_t> values_;
    std::size_t mask_ = 0;
    int shift_ = 64;
    std::int64_t total_ = 0;
};

// The built-in Japanese model (the "ja" model of BudouX 0.9.2, Apache-2.0), built on
// first use.
const PhraseModel& BuiltInPhraseModel();

}  // namespace tolvern::text
