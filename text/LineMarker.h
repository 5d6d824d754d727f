// Writes a line whose characters are each one code point of the grapheme class
// "Other" (so none joins the next), with a separator between its phrases: the
// common case of marking phrases, done a line at a time. The line's verdicts are
// all found first, then the line is written, so that neither loop waits on the other.
#pragma once
#include <cstddef>
#include <memory>
#include <string>

#include "text/CharTable.h"
#include "text/InputPlace.h"
#include "text/PhraseSegmenter.h"
#include "text/TextOptions.h"
#include "text/TextReport.h"

namespace tolvern::text {

class LineMarker {
public:
    // The longest line it takes, in code points.
    static constexpr std::size_t kMaxLine = 16 * 1024;

    // `separator` as the output encoding writes it.
    LineMarker(const PhraseModel& model, std::string separator, OutputEncoding output, TextReport& report);

    // Writes the line of `first` and the n code points at `rest` (1 + n at most
    // kMaxLine, all below U+10000), its first character standing at `at`; notes
    // what code page 932 cannot hold. Returns the end of what it wrote.
    char* Write(char32_t first, const char32_t* rest, std::size_t n, const InputPlace& at, char* out);

private:
    void FindPhrases(char32_t first, const char32_t* rest, std::size_t n);
    void Push(const char32_t* rest, std::size_t k);
    std::size_t PassUnknownRun(const char32_t* rest, std::size_t k, std::size_t n);
    char* WriteCp932(char32_t cp, const InputPlace& at, char* out);

    const PhraseModel& model_;
    PhraseSegmenter segmenter_;
    const std::string separator_;
    const bool utf8_;
    const CharInfo* const table_;
    TextReport& report_;
    // Of each character of the line: whether a phrase begins at it.
    const std::unique_ptr<PhraseSegmenter::Verdict[]> verdicts_;
};

}  // namespace tolvern::text
