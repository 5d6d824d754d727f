// Small phrase models made at random for the differential tests of phrases.
#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "text/PhraseModel.h"

namespace tolvern::testing {

// A model that knows a few of the code points of `known` (two at least), alone, in
// pairs and in triples, with heavy weights, so that one known code point among
// unknown ones may begin a phrase. The sum of its weights is mostly zero or more (a
// gap among unknown code points then joins), and now and then below zero (it then
// begins a phrase). "z" sets that sum: the texts must leave it out.
inline std::shared_ptr<const text::PhraseModel> RandomPhraseModel(std::u32string_view known, std::mt19937& random)
{
    std::vector<std::u32string> keys;
    std::vector<text::PhraseFeature> features;
    std::int64_t total = 0;
    keys.reserve(14);  // the features view the keys: they must not move
    for (int k = 0, n = 1 + static_cast<int>(random() % 12); k < n; ++k) {
        const auto group = static_cast<std::uint8_t>(random() % text::kPhraseGroupCount);
        const text::PhraseGroupPlace& place = text::kPhraseGroups[group];
        std::u32string key;
        while (key.size() < static_cast<std::size_t>(place.last - place.first))
            key += known[random() % 2 + static_cast<std::size_t>(k) % (known.size() - 1)];
        const bool repeated = std::any_of(features.begin(), features.end(), [&](const text::PhraseFeature& f) {
            return f.group == group && f.key == key;
        });
        if (repeated) continue;
        const auto weight = static_cast<std::int32_t>(random() % 6001) - 3000;
        keys.push_back(key);
        features.push_back({group, keys.back(), weight});
        total += weight;
    }
    const std::int64_t sum = random() % 4 == 0 ? -1 - static_cast<std::int64_t>(random() % 100) : random() % 2000;
    keys.push_back(U"z");
    features.push_back({0, keys.back(), static_cast<std::int32_t>(sum - total)});
    return std::make_shared<const text::PhraseModel>(features);
}

}  // namespace tolvern::testing
