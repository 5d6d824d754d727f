/*
 * Scores phrase starts directly from nested maps and translates between that plain form and the
 * feature arrays of the segmenter. PlainBuiltInModel turns the built-in table into maps,
 * FeaturesOf turns maps into features, and PlainPhraseStarts computes the answer to compare with.
 */
#include "support/PhraseReference.h"

#include <algorithm>

#include "support/CodepageReference.h"
#include "text/BuiltInPhraseModel.h"

namespace tolvern::reference {

std::vector<std::size_t> PlainPhraseStarts(const PlainPhraseModel& model, const std::u32string& text)
{
    // Sums every weight in the model, matched or not.
    std::int64_t total = 0;
    for (const auto& [name, weights] : model)
        for (const auto& [key, weight] : weights) total += weight;

    std::vector<std::size_t> starts;
    const auto n = static_cast<std::ptrdiff_t>(text.size());
    for (std::ptrdiff_t i = 1; i < n; ++i) {
        std::int64_t sum = 0;
        for (const text::PhraseGroupPlace& place : text::kPhraseGroups) {
            const auto group = model.find(std::string(place.name));
            if (group == model.end()) continue;
            // Near either end of the text the window is cut, so the key gets shorter: at i = 1 a
            // first of -3 starts at 0.
            const std::ptrdiff_t first = std::max<std::ptrdiff_t>(0, i + place.first);
            const std::ptrdiff_t last = std::min<std::ptrdiff_t>(n, i + place.last);
            std::string key;
            for (std::ptrdiff_t k = first; k < last; ++k) key += EncodeUtf8(text[k]);
            const auto weight = group->second.find(key);
            if (weight != group->second.end()) sum += weight->second;
        }
        // Matched weights must outweigh the unmatched ones. With a total of 100, a sum of 50 is no
        // start and 51 is.
        if (2 * sum - total > 0) starts.push_back(static_cast<std::size_t>(i));
    }
    return starts;
}

std::vector<text::PhraseFeature> FeaturesOf(const PlainPhraseModel& model, std::vector<std::u32string>& keys)
{
    // All keys are stored before any feature refers to one, since growing the vector could move
    // the strings. The second pass walks the maps in the same order, so k stays in step. `keys`
    // must outlive the features unchanged.
    keys.clear();
    for (const auto& [name, weights] : model)
        for (const auto& [key, weight] : weights) keys.push_back(DecodeUtf8(key));
    std::vector<text::PhraseFeature> features;
    std::size_t k = 0;
    for (const auto& [name, weights] : model)
        for (const auto& [key, weight] : weights)
            features.push_back({static_cast<std::uint8_t>(text::PhraseGroupIndex(name)), keys[k++], weight});
    return features;
}

PlainPhraseModel PlainBuiltInModel()
{
    PlainPhraseModel model;
    for (std::size_t i = 0; i < text::kBuiltInPhraseFeatureCount; ++i) {
        const text::BuiltInPhraseFeature& f = text::kBuiltInPhraseFeatures[i];
        std::string key;
        for (int k = 0; k < f.length; ++k) key += EncodeUtf8(f.key[k]);
        model[std::string(text::kPhraseGroups[f.group].name)][key] = f.weight;
    }
    return model;
}

}  // namespace tolvern::reference
