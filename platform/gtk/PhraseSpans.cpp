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

// Where a line may end between two phrases: before a phrase that a line may begin
// with, after the spaces that follow the phrase before it; and at the line's end.
std::vector<bool> PhraseEnds(const Line& line)
{
    const std::vector<bool> begins = line.PhraseStarts();
    std::vector<bool> ends(line.Size() + 1, false);
    ends[line.Size()] = true;
    for (std::size_t k = 1; k < line.Size(); ++k) {
        if (!begins[k] || !line.MayEndBefore(k)) continue;
        std::size_t after = k;
        while (after < line.Size() && line.IsSpace(after)) ++after;
        ends[after] = true;
    }
    return ends;
}

// What ending a shown line before a code point costs: nothing between phrases, more
// inside a phrase where a line may end, most where it may not.
constexpr int kInsidePhrase = 1;
constexpr int kAgainstTheRules = 3;

// A way to show one line of the text: what its line ends cost, and where they are.
struct Layout {
    int cost = 0;
    std::vector<TextSpan> lines;
};
constexpr int kNoWay = 1 << 20;

// For each number of shown lines m (index m - 1), the cheapest way to show `line` on
// exactly m lines, each as wide as fits; among equals, the one whose earlier lines
// are the fuller. Lines of nothing but spaces are none.
std::vector<Layout> LayoutsOf(const Line& line, const FitsOnALine& fits)
{
    const std::size_t n = line.Size();
    const std::vector<bool> phraseEnds = PhraseEnds(line);
    const auto endCost = [&](std::size_t k) {
        return phraseEnds[k] ? 0 : line.MayEndBefore(k) ? kInsidePhrase : kAgainstTheRules;
    };
    // cost[m][j]: the cheapest way to show code points [0, j) on m lines; from[m][j]
    // where its last line begins.
    std::vector<std::vector<int>> cost(n + 1, std::vector<int>(n + 1, kNoWay));
    std::vector<std::vector<std::size_t>> from(n + 1, std::vector<std::size_t>(n + 1, 0));
    cost[0][0] = 0;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j <= n && (j == i + 1 || fits(line.Span(i, j))); ++j) {
            for (std::size_t m = 0; m <= i; ++m) {
                if (cost[m][i] == kNoWay) continue;
                const int total = cost[m][i] + endCost(j);
                // A later start of the last line leaves the earlier ones fuller.
                if (total <= cost[m + 1][j]) {
                    cost[m + 1][j] = total;
                    from[m + 1][j] = i;
                }
            }
        }
    }
    std::vector<Layout> layouts;
    for (std::size_t m = 1; m <= n; ++m) {
        Layout layout{cost[m][n], {}};
        if (layout.cost != kNoWay)
            for (std::size_t j = n, k = m; k > 0; j = from[k][j], --k)
                layout.lines.insert(layout.lines.begin(), line.Span(from[k][j], j));
        layouts.push_back(std::move(layout));
    }
    return layouts;
}

// The cheapest way to show all of `lines` on at most `maxLines` shown lines (an empty
// line of the text takes one), the fewest lines among equals; or, where none fits, the
// cheapest on the fewest lines.
std::vector<TextSpan> Choose(const std::vector<std::vector<Layout>>& lines, std::size_t maxLines)
{
    // best[k]: the cheapest way to show the lines so far on k shown lines.
    std::vector<Layout> best(1);
    for (const std::vector<Layout>& ways : lines) {
        std::vector<Layout> next;
        const auto offer = [&](std::size_t k, const Layout& before, const Layout* add) {
            if (next.size() <= k) next.resize(k + 1, Layout{kNoWay, {}});
            const int total = before.cost + (add ? add->cost : 0);
            if (total >= next[k].cost) return;
            next[k] = before;
            next[k].cost = total;
            if (add) next[k].lines.insert(next[k].lines.end(), add->lines.begin(), add->lines.end());
        };
        for (std::size_t k = 0; k < best.size(); ++k) {
            if (best[k].cost >= kNoWay) continue;
            if (ways.empty()) offer(k + 1, best[k], nullptr);
            for (std::size_t m = 1; m <= ways.size(); ++m)
                if (ways[m - 1].cost < kNoWay) offer(k + m, best[k], &ways[m - 1]);
        }
        best = std::move(next);
    }
    const Layout* chosen = nullptr;
    for (std::size_t k = 0; k < best.size(); ++k) {
        if (best[k].cost >= kNoWay) continue;
        const bool better = !chosen || (k <= maxLines && best[k].cost < chosen->cost);
        if (better) chosen = &best[k];
    }
    return chosen ? chosen->lines : std::vector<TextSpan>{};
}

}  // namespace

std::vector<TextSpan> PhraseSpans(std::string_view utf8, const FitsOnALine& fits, std::size_t maxLines)
{
    std::vector<std::vector<Layout>> lines;
    std::size_t lineStart = 0;
    while (lineStart <= utf8.size()) {
        std::size_t lineEnd = utf8.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) lineEnd = utf8.size();
        lines.push_back(LayoutsOf(Line(utf8.substr(lineStart, lineEnd - lineStart), lineStart), fits));
        lineStart = lineEnd + 1;
    }
    return Choose(lines, maxLines);
}

}  // namespace tolvern::platform::gtk
