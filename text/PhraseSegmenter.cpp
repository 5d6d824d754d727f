#include "text/PhraseSegmenter.h"

#include <algorithm>

namespace tolvern::text {

// A feature inside the text has its record among those held (on the fast path);
// one that reaches past an edge is cut to the text and looked up as any string is.
std::int64_t PhraseSegmenter::EdgeSum(std::size_t i) const
{
    const auto n = static_cast<std::ptrdiff_t>(count_);
    const auto at = static_cast<std::ptrdiff_t>(i);
    std::int64_t sum = 0;
    for (int g = 0; g < kPhraseGroupCount; ++g) {
        const std::ptrdiff_t wantFirst = at + kPhraseGroups[g].first;
        const std::ptrdiff_t wantLast = at + kPhraseGroups[g].last;
        if (fast_ && wantFirst >= 0 && wantLast <= n) {
            const std::size_t k = static_cast<std::size_t>(wantFirst) & kMask;
            const auto* held = wantLast - wantFirst == 1 ? single_[k] : wantLast - wantFirst == 2 ? pair_[k] : triple_[k];
            sum += (*held)[g];
            continue;
        }
        const std::ptrdiff_t first = std::max<std::ptrdiff_t>(0, wantFirst);
        const std::ptrdiff_t last = std::min<std::ptrdiff_t>(n, wantLast);
        PhraseModel::Id key[kPhraseMaxKey] = {};
        int length = 0;
        for (std::ptrdiff_t k = first; k < last; ++k) key[length++] = ids_[static_cast<std::size_t>(k) & kMask];
        sum += model_->Of(key, length)[g];
    }
    return sum;
}

}  // namespace tolvern::text
