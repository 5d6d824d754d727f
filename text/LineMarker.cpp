#include "text/LineMarker.h"

#include <algorithm>

namespace tolvern::text {

LineMarker::LineMarker(const PhraseModel& model, std::string separator)
    : model_(model),
      segmenter_(model),
      separator_(std::move(separator)),
      table_(BmpCharTable()),
      verdicts_(std::make_unique_for_overwrite<PhraseSegmenter::Verdict[]>(kMaxLine))
{
}

void LineMarker::Write(char32_t first, const char32_t* rest, std::size_t n, const InputPlace& at, Encoder& encoder)
{
    FindPhrases(first, rest, n);
    for (std::size_t k = 0; k <= n; ++k) {
        const char32_t cp = k == 0 ? first : rest[k - 1];
        if (verdicts_[k] == PhraseSegmenter::Verdict::Begins)
            for (const char b : separator_) encoder.Byte(b);
        encoder.Single(cp, table_[cp], InputPlace{at.line, at.column + k});
    }
}

// The code point rest[k] (the line's k + 1st) is pushed, and the verdict that
// comes, of the code point two before, is kept.
[[gnu::always_inline]] inline void LineMarker::Push(const char32_t* rest, std::size_t k)
{
    const PhraseSegmenter::Verdict verdict = segmenter_.Push(rest[k]);
    if (k >= 1) verdicts_[k - 1] = verdict;
}

// A run of code points the model does not know, from rest[k]: where it is long,
// the gaps whose features lie all inside it match nothing, so their verdict is
// that of a sum of 0, and their code points are taken without scoring. Returns
// where the run ends.
std::size_t LineMarker::PassUnknownRun(const char32_t* rest, std::size_t k, std::size_t n)
{
    constexpr std::size_t kShortest = 8;
    std::size_t end = k + 1;
    while (end < n && model_.IdOf(rest[end]) == 0) ++end;
    if (end - k < kShortest) {
        while (k < end) Push(rest, k++);
        return end;
    }
    // The gaps before rest[k + 3] ... rest[end - 3] are quiet; those before them
    // are scored as the first five of the run are pushed.
    for (std::size_t j = k; j < k + 5; ++j) Push(rest, j);
    const PhraseSegmenter::Verdict quiet =
        model_.Total() < 0 ? PhraseSegmenter::Verdict::Begins : PhraseSegmenter::Verdict::Joins;
    PhraseSegmenter::Verdict* const verdicts = verdicts_.get();
    std::fill(verdicts + k + 4, verdicts + end - 1, quiet);  // by the line's index, first at 0
    segmenter_.AddRun(rest[k + 5], rest + k + 6, end - k - 5);
    return end;
}

void LineMarker::FindPhrases(char32_t first, const char32_t* rest, std::size_t n)
{
    PhraseSegmenter::Verdict* const verdicts = verdicts_.get();
    segmenter_.Start();
    segmenter_.Push(first);
    for (std::size_t k = 0; k < n;) {
        if (rest[k] < 0x80 && model_.IdOf(rest[k]) == 0) {  // long runs are mostly of Latin script
            k = PassUnknownRun(rest, k, n);
            continue;
        }
        Push(rest, k++);
    }
    std::size_t k = n < 1 ? 0 : n - 1;
    segmenter_.Finish([&](bool begins) {
        verdicts[k++] = begins ? PhraseSegmenter::Verdict::Begins : PhraseSegmenter::Verdict::Joins;
    });
}

}  // namespace tolvern::text
