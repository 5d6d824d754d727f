// The weights of a phrase model on their way into one: a weight for each (group,
// key), a key set twice in a group counting once (the last one). A key of up to three
// code points is held packed in 64 bits, beside its weight and its place in the
// group, 16 bytes in all; so a model of millions of keys is read in little more than
// the size of its file. Longer keys can match nothing: only their weights count (in
// the sum of all weights), and their code points wait in one string.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "text/PhraseModel.h"

namespace tolvern::text {

class PhraseWeights {
public:
    void Set(int group, std::u32string_view key, std::int32_t weight);
    // Drops the group's weights so far (a group met twice: the last one counts).
    void Clear(int group);

    // Once, after the last Set: each key is left once, with its last weight.
    void Settle();

    // After Settle.
    std::int64_t Total() const { return total_; }
    bool KeysFitTheirPlaces() const { return keysFit_; }
    // How many distinct keys of `length` code points (0 to 3) the groups hold.
    std::size_t Distinct(int length) const { return distinct_[length]; }
    // Each distinct key of up to three code points once, in no set order, with its
    // weight in every group (0 in a group without it).
    using KeyVisitor = std::function<void(std::u32string_view key, const PhraseModel::Weights& weights)>;
    void ForEachKey(const KeyVisitor& visit) const;

private:
    struct Short {
        std::uint64_t key;  // see Pack
        std::int32_t weight;
        std::uint32_t order;  // its place in the group: of equal keys, the last counts
    };
    struct Long {
        std::size_t from, length;  // in longKeys_
        std::int32_t weight;
        std::uint32_t order;
    };
    static std::uint64_t Pack(std::u32string_view key);
    static std::u32string_view Unpack(std::uint64_t key, char32_t* out);
    void SettleShort(std::vector<Short>& entries);
    void SettleLong(std::vector<Long>& entries);

    std::array<std::vector<Short>, kPhraseGroupCount> short_;  // by Pack, after Settle
    std::array<std::vector<Long>, kPhraseGroupCount> long_;
    std::u32string longKeys_;
    std::int64_t total_ = 0;
    bool keysFit_ = true;
    std::array<std::size_t, kPhraseMaxKey + 1> distinct_{};
};

}  // namespace tolvern::text
