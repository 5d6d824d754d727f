// The plain model of phrase finding: the scoring rule of a BudouX model written out
// over a std::map per group, with UTF-8 strings for keys, as the model's format has
// them. The segmenter must agree with it on every text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "text/PhraseModel.h"

namespace tolvern::reference {

// Group name -> (key in UTF-8 -> weight).
using PlainPhraseModel = std::map<std::string, std::map<std::string, std::int32_t>>;

// The code points of `text` that begin a phrase, by index (never 0). For the gap
// before i, each group's string is text[i + first, i + last) cut to the text.
std::vector<std::size_t> PlainPhraseStarts(const PlainPhraseModel& model, const std::u32string& text);

// The same model as the segmenter's features; the strings live in `keys`.
std::vector<text::PhraseFeature> FeaturesOf(const PlainPhraseModel& model, std::vector<std::u32string>& keys);

// The built-in model as the plain model sees it.
PlainPhraseModel PlainBuiltInModel();

}  // namespace tolvern::reference
