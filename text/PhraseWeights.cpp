#include "text/PhraseWeights.h"

#include <algorithm>
#include <limits>

namespace tolvern::text {
namespace {

constexpr int kBitsPerPoint = 21;
constexpr std::uint64_t kPointMask = (std::uint64_t{1} << kBitsPerPoint) - 1;
constexpr std::uint64_t kNoKey = std::numeric_limits<std::uint64_t>::max();  // above every packed key

}  // namespace

// Code point k + 1 in the k-th 21 bits from the top (0: no code point there), so that
// U+0000 is held too and the length needs no bits of its own.
std::uint64_t PhraseWeights::Pack(std::u32string_view key)
{
    std::uint64_t packed = 0;
    for (std::size_t k = 0; k < key.size(); ++k)
        packed |= (std::uint64_t{key[k]} + 1) << (kBitsPerPoint * (kPhraseMaxKey - 1 - static_cast<int>(k)));
    return packed;
}

std::u32string_view PhraseWeights::Unpack(std::uint64_t key, char32_t* out)
{
    std::size_t length = 0;
    for (int k = 0; k < kPhraseMaxKey; ++k) {
        const std::uint64_t point = key >> (kBitsPerPoint * (kPhraseMaxKey - 1 - k)) & kPointMask;
        if (point == 0) break;
        out[length++] = static_cast<char32_t>(point - 1);
    }
    return {out, length};
}

void PhraseWeights::Set(int group, std::u32string_view key, std::int32_t weight)
{
    const auto g = static_cast<std::size_t>(group);
    if (key.size() <= kPhraseMaxKey) {
        short_[g].push_back({Pack(key), weight, static_cast<std::uint32_t>(short_[g].size())});
        return;
    }
    long_[g].push_back({longKeys_.size(), key.size(), weight, static_cast<std::uint32_t>(long_[g].size())});
    longKeys_ += key;
}

void PhraseWeights::Clear(int group)
{
    short_[static_cast<std::size_t>(group)].clear();
    long_[static_cast<std::size_t>(group)].clear();
}

void PhraseWeights::SettleShort(std::vector<Short>& entries)
{
    std::sort(entries.begin(), entries.end(), [](const Short& a, const Short& b) {
        return a.key != b.key ? a.key < b.key : a.order < b.order;
    });
    // Of each run of equal keys, the last one stays, moved to the end of the kept ones.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (i + 1 == entries.size() || entries[i + 1].key != entries[i].key) entries[kept++] = entries[i];
    entries.resize(kept);
}

void PhraseWeights::SettleLong(std::vector<Long>& entries)
{
    auto keyOf = [this](const Long& e) { return std::u32string_view(longKeys_).substr(e.from, e.length); };
    std::sort(entries.begin(), entries.end(), [&](const Long& a, const Long& b) {
        const auto ka = keyOf(a), kb = keyOf(b);
        return ka != kb ? ka < kb : a.order < b.order;
    });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (i + 1 == entries.size() || keyOf(entries[i + 1]) != keyOf(entries[i])) entries[kept++] = entries[i];
    entries.resize(kept);
}

void PhraseWeights::Settle()
{
    for (int g = 0; g < kPhraseGroupCount; ++g) {
        SettleShort(short_[g]);
        SettleLong(long_[g]);
        const auto place = static_cast<std::size_t>(kPhraseGroups[g].last - kPhraseGroups[g].first);
        char32_t points[kPhraseMaxKey];
        for (const Short& e : short_[g]) {
            total_ += e.weight;
            if (Unpack(e.key, points).size() != place) keysFit_ = false;
        }
        for (const Long& e : long_[g]) total_ += e.weight;
        if (!long_[g].empty()) keysFit_ = false;
        long_[g] = {};
    }
    longKeys_ = {};
    ForEachKey([this](std::u32string_view key, const PhraseModel::Weights&) { ++distinct_[key.size()]; });
}

// A merge of the groups, each sorted by key.
void PhraseWeights::ForEachKey(const KeyVisitor& visit) const
{
    std::array<std::size_t, kPhraseGroupCount> at{};
    auto head = [&](int g) { return at[g] < short_[g].size() ? short_[g][at[g]].key : kNoKey; };
    for (;;) {
        std::uint64_t key = kNoKey;
        for (int g = 0; g < kPhraseGroupCount; ++g) key = std::min(key, head(g));
        if (key == kNoKey) return;
        PhraseModel::Weights weights{};
        for (int g = 0; g < kPhraseGroupCount; ++g)
            if (head(g) == key) weights[g] = short_[g][at[g]++].weight;
        char32_t points[kPhraseMaxKey];
        visit(Unpack(key, points), weights);
    }
}

}  // namespace tolvern::text
