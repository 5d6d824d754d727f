#include "platform/gtk/PhraseSpans.h"

#include "codepage/Utf8.h"
#include "text/LineRules.h"
#include "text/PhraseModel.h"
#include "text/PhraseSegmenter.h"

namespace tolvern::platform::gtk {
namespace {

struct CodePoint {
    char32_t cp;
    std::size_t at;  // its first byte
};

// The code points of one line, each with where it starts (an ill-formed piece counts
// as one U+FFFD).
std::vector<CodePoint> Decode(std::string_view line, std::size_t offset)
{
    std::vector<CodePoint> points;
    const auto* const start = reinterpret_cast<const unsigned char*>(line.data());
    const auto* const end = start + line.size();
    for (const unsigned char* p = start; p < end;) {
        char32_t cp = 0;
        std::size_t length = utf8::Read(p, end, cp);
        if (length == 0) length = static_cast<std::size_t>(end - p);  // cut short: the rest is one piece
        points.push_back({cp == utf8::kIllFormed ? U'\uFFFD' : cp, offset + static_cast<std::size_t>(p - start)});
        p += length;
    }
    return points;
}

// Which code points of the line a phrase begins at, by the built-in model.
std::vector<bool> PhraseStarts(const std::vector<CodePoint>& points)
{
    text::PhraseSegmenter segmenter(text::BuiltInPhraseModel());
    segmenter.Start();
    std::vector<bool> begins;
    for (const CodePoint& point : points) {
        const auto verdict = segmenter.Push(point.cp);
        if (verdict != text::PhraseSegmenter::Verdict::Undecided)
            begins.push_back(verdict == text::PhraseSegmenter::Verdict::Begins);
    }
    segmenter.Finish([&](bool phraseBegins) { begins.push_back(phraseBegins); });
    return begins;
}

// The code points of one line with what the spans need of them.
class Line {
public:
    Line(std::string_view line, std::size_t offset)
        : points_(Decode(line, offset)), end_(offset + line.size()), table_(text::BmpBreakBits())
    {
        rules_.kinsoku = true;
    }

    std::size_t Size() const { return points_.size(); }
    // Where code point k begins; the line's end for k == Size().
    std::size_t At(std::size_t k) const { return k < points_.size() ? points_[k].at : end_; }
    TextSpan Span(std::size_t first, std::size_t last) const { return {At(first), At(last)}; }
    // Whether a line may end before code point k (0 < k < Size()); at the ends, always.
    bool MayEndBefore(std::size_t k) const
    {
        if (k == 0 || k >= points_.size()) return true;
        return text::MayBreakBetween(text::FactsOf(table_, points_[k - 1].cp, true),
                                     text::FactsOf(table_, points_[k].cp, true), rules_);
    }
    std::vector<bool> PhraseStarts() const { return gtk::PhraseStarts(points_); }
    bool IsSpace(std::size_t k) const { return points_[k].cp == U' ' || points_[k].cp == U'\u3000'; }

private:
    std::vector<CodePoint> points_;
    std::size_t end_;
    const std::uint8_t* table_;
    text::LineRules rules_;
};

// Cuts code points [first, last) of the line, too wide for one line, into pieces that
// fit, each as long as it can be and ending where a line may end if one such end fits.
void AddPieces(const Line& line, std::size_t first, std::size_t last, const FitsOnALine& fits,
               std::vector<TextSpan>& spans)
{
    while (first < last) {
        std::size_t end = first + 1, legal = first;
        for (std::size_t next = first + 1; next <= last && fits(line.Span(first, next)); ++next) {
            end = next;
            if (line.MayEndBefore(next)) legal = next;
        }
        if (legal > first) end = legal;
        spans.push_back(line.Span(first, end));
        first = end;
    }
}

void AddLineSpans(const Line& line, const FitsOnALine& fits, std::vector<TextSpan>& spans)
{
    if (line.Size() == 0) return;
    const std::vector<bool> begins = line.PhraseStarts();
    std::size_t phrase = 0;
    for (std::size_t k = 1; k <= line.Size(); ++k) {
        if (k < line.Size() && !(begins[k] && line.MayEndBefore(k))) continue;
        // Spaces after a phrase stay with it: a line ends after them, not before.
        while (k < line.Size() && line.IsSpace(k)) ++k;
        if (k == phrase) continue;
        if (fits(line.Span(phrase, k)))
            spans.push_back(line.Span(phrase, k));
        else
            AddPieces(line, phrase, k, fits, spans);
        phrase = k;
    }
}

}  // namespace

std::vector<TextSpan> PhraseSpans(std::string_view utf8, const FitsOnALine& fits)
{
    std::vector<TextSpan> spans;
    std::size_t lineStart = 0;
    while (lineStart <= utf8.size()) {
        std::size_t lineEnd = utf8.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) lineEnd = utf8.size();
        AddLineSpans(Line(utf8.substr(lineStart, lineEnd - lineStart), lineStart), fits, spans);
        lineStart = lineEnd + 1;
    }
    return spans;
}

}  // namespace tolvern::platform::gtk
