// The built-in Japanese phrase model as a table: the "ja" model of BudouX 0.9.2
// (Copyright 2021 Google LLC, Apache License 2.0), which tools/gen_phrase_model.py
// turns into generated/BuiltInPhraseModel.cpp. Use it through BuiltInPhraseModel().
#pragma once
#include <cstddef>
#include <cstdint>

namespace tolvern::text {

struct BuiltInPhraseFeature {
    std::uint8_t group;   // index in kPhraseGroups
    std::uint8_t length;  // code points of the key
    char32_t key[3];
    std::int32_t weight;
};

extern const BuiltInPhraseFeature kBuiltInPhraseFeatures[];
extern const std::size_t kBuiltInPhraseFeatureCount;

}  // namespace tolvern::text
