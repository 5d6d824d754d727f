// Writes a line whose characters are each one code point of the grapheme class
// "Other" (so none joins the next), with a separator between its phrases: the
// common case of marking phrases, done a line at a time. The line's verdicts are
// all found first, then the line is written, so that neither loop waits on the other.
#pragma once
#include <cstddef>
#include <memory>
#include <string>

#include "text/CharTable.h"
#include "text/Encoder.h"
#include "text/InputPlace.h"
#include "text/PhraseSegmenter.h"

namespace tolvern::text {

class LineMarker {
public:
    // The longest line it takes, in code points.
    static constexpr std::size_t kMaxLine = 16 * 1024;

    // `separator` as the output encoding writes it.
    LineMarker(const PhraseModel& model, std::string separator);

    // Writes the line of `first` and the n code points at `rest` (1 + n at most
    // kMaxLine, all below U+10000), its first character standing at `at`, through
    // `encoder`.
    void Write(char32_t first, const char32_t* rest, std::size_t n, const InputPlace& at, Encoder& encoder);

private:
    void FindPhrases(char32_t first, const char32_t* rest, std::size_t n);
    void Push(const char32_t* rest, std::size_t k);
    std::size_t PassUnknownRun(const char32_t* rest, std::size_t k, std::size_t n);

    const PhraseModel& model_;
    PhraseSegmenter segmenter_;
    const std::string separator_;
    const CharInfo* const table_;
    // Of each character of the line: whether a phrase begins at it.
    const std::unique_ptr<PhraseSegmenter::Verdict[]> verdicts_;
};

}  // namespace tolvern::text
