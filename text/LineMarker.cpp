#include "text/LineMarker.h"

#include <cstring>

#include "codepage/Utf8.h"
#include "text/Encoder.h"

namespace tolvern::text {

LineMarker::LineMarker(const PhraseModel& model, std::string separator, OutputEncoding output, TextReport& report)
    : segmenter_(model),
      separator_(std::move(separator)),
      utf8_(output == OutputEncoding::Utf8),
      table_(BmpCharTable()),
      report_(report),
      verdicts_(std::make_unique_for_overwrite<PhraseSegmenter::Verdict[]>(kMaxLine))
{
}

char* LineMarker::Write(char32_t first, const char32_t* rest, std::size_t n, const InputPlace& at, char* out)
{
    FindPhrases(first, rest, n);
    const char* const separator = separator_.data();
    const std::size_t separatorSize = separator_.size();
    for (std::size_t k = 0; k <= n; ++k) {
        const char32_t cp = k == 0 ? first : rest[k - 1];
        if (verdicts_[k] == PhraseSegmenter::Verdict::Begins) {
            std::memcpy(out, separator, separatorSize);
            out += separatorSize;
        }
        if (cp < 0x80)
            *out++ = static_cast<char>(cp);
        else if (utf8_)
            out = utf8::Write(out, cp);
        else
            out = WriteCp932(cp, InputPlace{at.line, at.column + k}, out);
    }
    return out;
}

void LineMarker::FindPhrases(char32_t first, const char32_t* rest, std::size_t n)
{
    PhraseSegmenter::Verdict* const verdicts = verdicts_.get();
    segmenter_.Start();
    segmenter_.Push(first);
    for (std::size_t k = 0; k < n; ++k) {
        const PhraseSegmenter::Verdict verdict = segmenter_.Push(rest[k]);
        if (k >= 1) verdicts[k - 1] = verdict;  // that of the code point two before
    }
    std::size_t k = n < 1 ? 0 : n - 1;
    segmenter_.Finish([&](bool begins) {
        verdicts[k++] = begins ? PhraseSegmenter::Verdict::Begins : PhraseSegmenter::Verdict::Joins;
    });
}

char* LineMarker::WriteCp932(char32_t cp, const InputPlace& at, char* out)
{
    const std::uint16_t code = table_[cp].code;
    if (code == kNoCode) report_.NoteUnwritable(at.line, at.column, &cp, 1);
    return WriteCp932OrQuestionMark(out, code);
}

}  // namespace tolvern::text
