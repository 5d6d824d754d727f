#include "text/PhraseSegmenter.h"

#include <algorithm>

namespace tolvern::text {

// A feature inside the text has its record among those held (on the fast path);
// one that reaches past an edge is cut to the text and looked up as any string is.
std::int64_t PhraseSegmenter::EdgeSum(std::size_t i)
{
    const auto n = static_cast<std::ptrdiff_t>(count_);
    const auto at = static_cast<std::ptrdiff_t>(i);
    std::int64_t sum = 0;
    for (int g = 0; g < kPhraseGroupCount; ++g) {
        const std::ptrdiff_t wantFirst = at + kPhraseGroups[g].first;
        const std::ptrdiff_t wantLast = at + kPhraseGroups[g].last;
        if (fast_ && wantFirst >= 0 && wantLast <= n) {
            const auto k = static_cast<std::size_t>(wantFirst);
            const std::ptrdiff_t length = wantLast - wantFirst;
            sum += length == 1 ? model_->One(ids_[k & kMask])[g] : length == 2 ? Pair(k)[g] : Triple(k)[g];
            continue;
        }
        const std::ptrdiff_t first = std::max<std::ptrdiff_t>(0, wantFirst);
        const std::ptrdiff_t last = std::min<std::ptrdiff_t>(n, wantLast);
        PhraseModel::Id key[kPhraseMaxKey] = {};
        int length = 0;
        for (std::ptrdiff_t k = first; k < last; ++k) key[length++] = ids_[static_cast<std::size_t>(k) & kMask];
        sum += model_->Weight(key, length, g);
    }
    return sum;
}

}  // namespace tolvern::text
