#include "text/PhraseSegmenter.h"

#include <algorithm>

namespace tolvern::text {

// Each feature's string cut to the text, looked up as any string is.
std::int64_t PhraseSegmenter::EdgeSum(std::size_t i) const
{
    const auto n = static_cast<std::ptrdiff_t>(count_);
    const auto at = static_cast<std::ptrdiff_t>(i);
    std::int64_t sum = 0;
    for (int g = 0; g < kPhraseGroupCount; ++g) {
        const std::ptrdiff_t first = std::max<std::ptrdiff_t>(0, at + kPhraseGroups[g].first);
        const std::ptrdiff_t last = std::min<std::ptrdiff_t>(n, at + kPhraseGroups[g].last);
        PhraseModel::Id key[kPhraseMaxKey] = {};
        int length = 0;
        for (std::ptrdiff_t k = first; k < last; ++k) key[length++] = ids_[static_cast<std::size_t>(k) & kMask];
        sum += model_->Of(key, length)[g];
    }
    return sum;
}

}  // namespace tolvern::text
