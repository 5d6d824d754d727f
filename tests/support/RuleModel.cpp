#include "support/RuleModel.h"

#include <algorithm>
#include <cctype>

#include "support/CodepageReference.h"
#include "support/PhraseReference.h"
#include "text/CharTable.h"
#include "text/Graphemes.h"

namespace tolvern::model {
namespace {

bool In(std::u32string_view set, char32_t cp)
{
    return set.find(cp) != std::u32string_view::npos;
}

constexpr std::u32string_view kNeverStart = U")]}）〕］｝〉》」』】⦆〙〗»〟｠｣’”。．｡.、，､,";
constexpr std::u32string_view kStartWhenLoose = U"!?！？‼⁇⁈⁉・：；･:;ヽヾゝゞ々〻";
constexpr std::u32string_view kStartUnlessStrict =
    U"‐〜～゠–ーｰぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶｧｨｩｪｫｯｬｭｮ"
    U"ㇰㇱㇲㇳㇴㇵㇶㇷㇸㇹㇺㇻㇼㇽㇾㇿ";
constexpr std::u32string_view kNeverEnd = U"([{（〔［｛〈《「『【⦅〘〖«〝｟｢‘“";
constexpr std::u32string_view kPairs = U"—―…‥";
constexpr std::u32string_view kHanging = U"。、，．";
constexpr std::u32string_view kWordPunctuation = U".,:/-_~?#=&%+@";
constexpr std::u32string_view kParagraphStarts = U"　「『（";

// Letters, digits and the punctuation of numbers and URLs, of one code point each.
bool WordPart(const Character& c)
{
    return c.size() == 1 && ((c[0] < 0x80 && std::isalnum(static_cast<int>(c[0]))) || In(kWordPunctuation, c[0]));
}

// Joining lines with --whole-words: a line end dropped between a half-width letter,
// digit or sentence punctuation and a half-width letter, digit or opening bracket
// or quote becomes a space.
bool LatinLetterOrDigit(char32_t cp)
{
    return (cp < 0x80 && std::isalnum(static_cast<int>(cp))) || (cp >= 0xC0 && cp <= 0x24F && cp != 0xD7 && cp != 0xF7);
}
bool EndsWord(const Character& c)
{
    return c.size() == 1 && (LatinLetterOrDigit(c[0]) || In(U".,;:!?)]}\"'%", c[0]));
}
bool StartsWord(char32_t cp)
{
    return LatinLetterOrDigit(cp) || In(U"([{\"'", cp);
}
bool IsSpace(const Character& c)
{
    return c == U" ";
}

std::string Utf8(const Line& line)
{
    std::string out;
    for (const Character& c : line)
        for (const char32_t cp : c) out += reference::EncodeUtf8(cp);
    return out;
}

// Whether a phrase begins at each character of the text (line ends left out), by
// the built-in model. Kept line ends end a text; dropped ones join the lines, and a
// blank line ends the text.
std::vector<bool> PhraseStarts(const std::vector<Line>& inputLines, const ModelRules& r)
{
    static const reference::PlainPhraseModel model = reference::PlainBuiltInModel();
    std::vector<bool> starts;
    std::u32string text;
    std::vector<std::size_t> firsts;  // the first code point of each character of `text`
    auto endText = [&] {
        const std::vector<std::size_t> found = reference::PlainPhraseStarts(model, text);
        for (const std::size_t first : firsts)
            starts.push_back(std::binary_search(found.begin(), found.end(), first));
        text.clear();
        firsts.clear();
    };
    for (std::size_t i = 0; i < inputLines.size(); ++i) {
        if (i > 0 && (r.keepLineEnds || inputLines[i - 1].empty())) endText();
        for (const Character& c : inputLines[i]) {
            firsts.push_back(text.size());
            text += c;
        }
    }
    endText();
    return starts;
}

// With phrases: the end of the line from s, the last phrase boundary where the line
// may end, at least N - slack long; 0 if none.
std::size_t PhraseEnd(const Line& piece, std::size_t s, const std::vector<bool>& starts, const ModelRules& r)
{
    std::size_t end = 0;
    int width = 0;
    for (std::size_t e = s + 1; e < piece.size(); ++e) {
        const int m = Measure(piece[e - 1], r);
        width += m;
        const bool fits = width <= r.limit || (r.hang && Hanging(piece[e - 1]) && width - m <= r.limit);
        if (!fits) break;
        if (starts[e] && MayBreak(piece[e - 1], piece[e], r) && width >= r.limit - r.slack) end = e;
    }
    return end;
}

// One piece filled into lines. With --whole-words the spaces at each break are
// dropped (those before it unless the line is nothing else); when that leaves
// nothing after the last break, `brokeLast` says the piece ends with its line end.
// `starts`: whether a phrase begins at each character.
std::vector<Line> Fill(const Line& piece, const ModelRules& r, const std::vector<bool>& starts, bool& brokeLast)
{
    std::vector<Line> lines;
    std::size_t s = 0;
    brokeLast = false;
    while (s < piece.size()) {
        std::size_t best = 0;
        int width = 0;
        for (std::size_t e = s + 1; e <= piece.size(); ++e) {
            const int m = Measure(piece[e - 1], r);
            width += m;
            const bool fits = width <= r.limit || (r.hang && Hanging(piece[e - 1]) && width - m <= r.limit);
            if (!fits) break;
            if (e == piece.size() || MayBreak(piece[e - 1], piece[e], r)) best = e;
        }
        if (r.phrases && best != piece.size())
            if (const std::size_t end = PhraseEnd(piece, s, starts, r); end != 0) best = end;
        if (best == 0) {  // no legal break: as many as fit, at least one
            best = s;
            for (int w = 0; best < piece.size() && w + Measure(piece[best], r) <= r.limit; ++best)
                w += Measure(piece[best], r);
            best = std::max(best, s + 1);
        }
        std::size_t last = best;
        if (r.words && best < piece.size()) {
            while (last > s && IsSpace(piece[last - 1])) --last;
            if (last == s) last = best;
        }
        lines.emplace_back(piece.begin() + static_cast<std::ptrdiff_t>(s),
                           piece.begin() + static_cast<std::ptrdiff_t>(last));
        s = best;
        if (r.words && s < piece.size()) {
            while (s < piece.size() && IsSpace(piece[s])) ++s;
            brokeLast = s == piece.size();
        }
    }
    return lines;
}

// Pieces, each but the last ended by a kept line end. `starts` (phrases, one for each
// character of the input) gets a place for each space that joins two lines: no
// phrase begins at one.
std::vector<Line> Pieces(const std::vector<Line>& inputLines, const ModelRules& r, std::vector<bool>& starts)
{
    std::vector<bool> joinedStarts;
    std::size_t taken = 0;  // characters of the input
    std::vector<Line> pieces(1);
    bool joining = false;  // a line end was dropped after what may end a word
    for (std::size_t i = 0; i < inputLines.size(); ++i) {
        const Line& line = inputLines[i];
        Line& piece = pieces.back();
        if (joining && !line.empty() && StartsWord(line[0][0])) {
            piece.push_back(U" ");
            if (!starts.empty()) joinedStarts.push_back(false);
        }
        if (!line.empty()) joining = false;
        piece.insert(piece.end(), line.begin(), line.end());
        if (!starts.empty())
            joinedStarts.insert(joinedStarts.end(), starts.begin() + static_cast<std::ptrdiff_t>(taken),
                                starts.begin() + static_cast<std::ptrdiff_t>(taken + line.size()));
        taken += line.size();
        if (i + 1 == inputLines.size()) break;
        const Line& next = inputLines[i + 1];
        const bool kept = r.keepLineEnds || (r.paragraphs && (line.empty() || next.empty() ||
                                                              In(kParagraphStarts, next[0][0])));
        if (kept) {
            pieces.emplace_back();
            joining = false;
        } else if (r.words && !piece.empty() && EndsWord(piece.back())) {
            joining = true;
        }
    }
    if (!starts.empty()) starts = std::move(joinedStarts);
    return pieces;
}

// A break after 。 comes before the first character after it that may start a line.
std::vector<Line> SplitAtFullStops(const std::vector<Line>& pieces, const ModelRules& r)
{
    std::vector<Line> split;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const Line& p = pieces[k];
        std::size_t from = 0;
        for (std::size_t i = 0; i < p.size(); ++i) {
            if (p[i] != U"。") continue;
            std::size_t j = i + 1;
            while (j < p.size() && !MayBreak(p[j - 1], p[j], r)) ++j;
            if (j == p.size() && k + 1 < pieces.size()) break;  // the kept line end breaks there
            split.emplace_back(p.begin() + static_cast<std::ptrdiff_t>(from), p.begin() + static_cast<std::ptrdiff_t>(j));
            from = j;
            i = j - 1;
        }
        split.emplace_back(p.begin() + static_cast<std::ptrdiff_t>(from), p.end());
    }
    return split;
}

}  // namespace

Line Characters(std::u32string_view cps)
{
    Line out;
    text::GraphemeSegmenter segmenter;
    char32_t previous = 0;
    text::CharInfo previousInfo{};
    for (const char32_t cp : cps) {
        const text::CharInfo info = text::LookUpChar(cp);
        if (!out.empty() && out.back().size() == static_cast<std::size_t>(text::kMaxClusterLength)) {
            segmenter.Reset();
            out.emplace_back();
        } else if (out.empty() || segmenter.BreaksBefore(previous, previousInfo, cp, info)) {
            out.emplace_back();
        }
        out.back() += cp;
        previous = cp;
        previousInfo = info;
    }
    return out;
}

std::vector<Line> SplitLines(std::string_view utf8)
{
    std::u32string cps = reference::DecodeUtf8(utf8);
    std::vector<Line> lines;
    std::size_t from = 0;
    for (std::size_t at; (at = cps.find(U'\n', from)) != std::u32string::npos; from = at + 1)
        lines.push_back(Characters(std::u32string_view(cps).substr(from, at - from)));
    lines.push_back(Characters(std::u32string_view(cps).substr(from)));
    return lines;
}

bool MayBreak(const Character& a, const Character& b, const ModelRules& r)
{
    if (r.kinsoku) {
        if (In(kNeverEnd, a[0]) || In(kNeverStart, b[0])) return false;
        if (r.level != text::Strictness::Loose && In(kStartWhenLoose, b[0])) return false;
        if (r.level == text::Strictness::Strict && In(kStartUnlessStrict, b[0])) return false;
        if (r.level != text::Strictness::Loose && a[0] == b[0] && In(kPairs, a[0])) return false;
    }
    return !(r.words && WordPart(a) && WordPart(b));
}

int Measure(const Character& c, const ModelRules& r)
{
    if (!r.halfWidth) return 1;
    text::Cluster cluster;
    cluster.length = static_cast<std::uint8_t>(c.size());
    std::copy(c.begin(), c.end(), cluster.cps);
    text::Classify(cluster, true, true);
    return cluster.width;
}

bool Hanging(const Character& c)
{
    return c.size() == 1 && In(kHanging, c[0]);
}

std::string Model(std::string_view input, const ModelRules& r)
{
    std::string text(input);
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    const std::vector<Line> inputLines = SplitLines(text);
    std::vector<bool> starts = r.phrases ? PhraseStarts(inputLines, r) : std::vector<bool>();
    std::vector<Line> pieces = Pieces(inputLines, r, starts);
    if (r.fullStop) pieces = SplitAtFullStops(pieces, r);
    std::string out;
    std::size_t first = 0;  // of the piece, among the text's characters
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        std::vector<bool> pieceStarts;
        if (r.phrases)
            pieceStarts.assign(starts.begin() + static_cast<std::ptrdiff_t>(first),
                               starts.begin() + static_cast<std::ptrdiff_t>(first + pieces[k].size()));
        first += pieces[k].size();
        bool brokeLast = false;
        const std::vector<Line> lines = Fill(pieces[k], r, pieceStarts, brokeLast);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            out += Utf8(lines[i]);
            if (i + 1 < lines.size()) out += '\n';
        }
        if (k + 1 < pieces.size() || brokeLast) out += '\n';
    }
    return out;
}

std::string CheckLines(std::string_view out, const ModelRules& r)
{
    std::vector<Line> lines = SplitLines(out);
    // A line end at the very end (a break whose spaces were dropped) starts no line.
    if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        const std::string at = "line " + std::to_string(i + 1) + " (" + Utf8(line) + ")";
        if (line.empty()) return at + " is empty";
        int width = 0;
        for (const Character& c : line) width += Measure(c, r);
        const bool hangs = r.hang && Hanging(line.back()) && width - Measure(line.back(), r) <= r.limit;
        if (!(width <= r.limit || hangs || line.size() == 1)) return at + " is too long";
        if (i + 1 == lines.size() || MayBreak(line.back(), lines[i + 1][0], r)) continue;
        // With --whole-words the spaces dropped at a break hide where it fell: the
        // comparison with Model checks those lines.
        if (r.words) continue;
        for (std::size_t q = 1; q < line.size(); ++q)
            if (MayBreak(line[q - 1], line[q], r))
                return at + " breaks a rule it could have kept at " + std::to_string(q);
    }
    return {};
}

}  // namespace tolvern::model
