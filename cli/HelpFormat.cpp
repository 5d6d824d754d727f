#include "cli/HelpFormat.h"

#include <utf8proc.h>

#include <algorithm>

#include "codepage/Utf8.h"
#include "text/LineRules.h"
#include "text/PhraseModel.h"
#include "text/PhraseSegmenter.h"

namespace tolvern::cli {
namespace {

// The column where descriptions start; an option form reaching into it puts its
// description on the next line.
constexpr int kDescriptionColumn = 26;

// `bytes` is a view into the text given to Decode, so that text must outlive the Char.
struct Char {
    char32_t cp;
    std::string_view bytes;
    int width;
};

std::vector<Char> Decode(std::string_view utf8)
{
    std::vector<Char> chars;
    const auto* begin = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = begin + utf8.size();
    for (const unsigned char* p = begin; p < end;) {
        char32_t cp = 0;
        std::size_t length = utf8::Read(p, end, cp);
        const auto at = static_cast<std::size_t>(p - begin);
        // Stepping one byte keeps the loop moving even when Read gives no length. Only `cp`
        // becomes the replacement character; `bytes` keeps the original byte, so the printed text
        // is unchanged.
        if (length == 0 || cp == utf8::kIllFormed) {  // not UTF-8: one column a byte
            chars.push_back({utf8::kReplacement, utf8.substr(at, 1), 1});
            ++p;
            continue;
        }
        chars.push_back({cp, utf8.substr(at, length), std::max(0, utf8proc_charwidth(static_cast<utf8proc_int32_t>(cp)))});
        p += length;
    }
    return chars;
}

// How good a place to end a line the gap before a character is.
enum class Gap : std::uint8_t { None, Fallback, Best };

bool IsSpace(const Char& c)
{
    return c.cp == U' ';
}

// Where a line may break inside a run of characters without a space: between two
// characters of which one is wide, where a Japanese reader allows it.
bool MayBreakBetween(const Char& a, const Char& b)
{
    // Two narrow neighbours never part here, which keeps Latin words and option names whole.
    if (a.width < 2 && b.width < 2) return false;
    static const std::uint8_t* const table = text::BmpBreakBits();
    text::LineRules rules;
    rules.kinsoku = true;
    return text::MayBreakBetween(text::FactsOf(table, a.cp, true), text::FactsOf(table, b.cp, true), rules);
}

// Whether a phrase begins at each character, by the built-in model, the spaces
// among them as the segmenter sees them.
std::vector<bool> PhraseStarts(const std::vector<Char>& chars)
{
    text::PhraseSegmenter segmenter(text::BuiltInPhraseModel());
    segmenter.Start();
    std::vector<bool> starts;
    for (const Char& c : chars) {
        const auto verdict = segmenter.Push(c.cp);
        if (verdict != text::PhraseSegmenter::Verdict::Undecided)
            starts.push_back(verdict == text::PhraseSegmenter::Verdict::Begins);
    }
    segmenter.Finish([&starts](bool begins) { starts.push_back(begins); });
    return starts;
}

// The gap before each character (gaps[0] is never used). A line may end at a space,
// or between two characters as MayBreakBetween allows: all of these are Best at
// spaces; with phrases, those where a phrase starts are Best and the others Fallback.
std::vector<Gap> Gaps(const std::vector<Char>& chars, HelpBreaks breaks)
{
    std::vector<Gap> gaps(chars.size(), Gap::None);
    const Gap plain = breaks == HelpBreaks::AtSpaces ? Gap::Best : Gap::Fallback;
    const std::vector<bool> starts = breaks == HelpBreaks::AtPhrases ? PhraseStarts(chars) : std::vector<bool>();
    for (std::size_t i = 1; i < chars.size(); ++i) {
        const bool space = IsSpace(chars[i - 1]) || IsSpace(chars[i]);
        const bool may = space || MayBreakBetween(chars[i - 1], chars[i]);
        if (may && !starts.empty() && starts[i])
            gaps[i] = Gap::Best;
        else if (may)
            gaps[i] = plain;
    }
    return gaps;
}

// Where the line that starts at `start` ends: the furthest Best gap that leaves it
// within `width`, else the furthest Fallback one, else the first gap at all (a word
// longer than a line), else the paragraph's end. Spaces before a gap do not count.
std::size_t LineEnd(const std::vector<Char>& chars, const std::vector<Gap>& gaps, std::size_t start, int width)
{
    std::size_t best = 0, fallback = 0, first = 0;
    int used = 0, trimmed = 0;  // columns up to here, and up to its last character that is not a space
    for (std::size_t i = start; i < chars.size(); ++i) {
        if (i > start && gaps[i] != Gap::None) {
            if (trimmed > width) {
                if (first == 0) first = i;
                break;
            }
            (gaps[i] == Gap::Best ? best : fallback) = i;
            if (first == 0) first = i;
        }
        used += chars[i].width;
        if (!IsSpace(chars[i])) trimmed = used;
    }
    if (trimmed <= width) return chars.size();
    return best ? best : fallback ? fallback : first ? first : chars.size();
}

void WrapParagraph(std::string_view paragraph, int width, HelpBreaks breaks, std::vector<std::string>& lines)
{
    const std::vector<Char> chars = Decode(paragraph);
    const std::vector<Gap> gaps = Gaps(chars, breaks);
    std::size_t start = 0;
    const auto skipSpaces = [&] {
        while (start < chars.size() && IsSpace(chars[start])) ++start;
    };
    skipSpaces();
    do {
        const std::size_t end = LineEnd(chars, gaps, start, width);
        std::size_t last = end;
        while (last > start && IsSpace(chars[last - 1])) --last;
        std::string line;
        for (std::size_t i = start; i < last; ++i) line += chars[i].bytes;
        lines.push_back(line);
        start = end;
        skipSpaces();
    } while (start < chars.size());
}

std::string Padded(const std::string& text, int columns)
{
    return text + std::string(static_cast<std::size_t>(std::max(0, columns - DisplayWidth(text))), ' ');
}

// "-n, --count=TEXT", "--kinsoku[=strict|normal|loose]", "FILE...".
std::string TypedForm(const CLI::Option* option, bool isPositional)
{
    if (isPositional) return option->get_name(true, false) + "...";
    std::string names;
    for (const std::string& name : option->get_snames()) names += "-" + name + ", ";
    for (const std::string& name : option->get_lnames()) names += "--" + name + ", ";
    return names.substr(0, names.size() - 2) + option->get_option_text();
}

// The long name (else the short one) with the option's text: "--count=TEXT".
std::string UsageForm(const CLI::Option* option)
{
    // Needs an option with at least one short or long name, since front() of an empty list is
    // undefined.
    const std::string name =
        option->get_lnames().empty() ? "-" + option->get_snames().front() : "--" + option->get_lnames().front();
    return name + option->get_option_text();
}

}  // namespace

int DisplayWidth(std::string_view utf8)
{
    int width = 0;
    for (const Char& c : Decode(utf8)) width += c.width;
    return width;
}

std::vector<std::string> WrapToWidth(std::string_view text, int width, HelpBreaks breaks)
{
    std::vector<std::string> lines;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        WrapParagraph(text.substr(start, end == std::string_view::npos ? end : end - start), width, breaks, lines);
        if (end == std::string_view::npos) return lines;
        start = end + 1;
    }
}

std::string HelpFormatter::Wrapped(std::string_view text) const
{
    std::string out;
    for (const std::string& line : WrapToWidth(text, kHelpWidth, breaks_)) out += line + "\n";
    return out;
}

std::string HelpFormatter::make_usage(const CLI::App* app, std::string name) const
{
    std::vector<std::string> items;
    std::vector<const CLI::Option*> shown;
    for (const CLI::Option* option : app->get_options()) {
        if (option == app->get_help_ptr() || option == app->get_version_ptr() || option->get_positional())
            continue;
        if (std::find(shown.begin(), shown.end(), option) != shown.end()) continue;
        std::string item = UsageForm(option);
        for (const CLI::Option* other : option->get_excludes()) {
            item += "|" + UsageForm(other);
            shown.push_back(other);
        }
        items.push_back(option->get_required() ? item : "[" + item + "]");
    }
    for (const CLI::Option* option : app->get_options())
        if (option->get_positional()) items.push_back(TypedForm(option, true));

    std::string joined;
    for (const std::string& item : items) joined += (joined.empty() ? "" : " ") + item;
    const std::string head = get_label("Usage") + ": " + name + " ";
    const int indent = std::min(DisplayWidth(head), kHelpWidth / 2);
    std::string out;
    for (const std::string& line : WrapToWidth(joined, kHelpWidth - indent, HelpBreaks::AtSpaces))
        out += (out.empty() ? head : std::string(static_cast<std::size_t>(indent), ' ')) + line + "\n";
    return out;
}

std::string HelpFormatter::make_option(const CLI::Option* option, bool isPositional) const
{
    const std::string form = "  " + TypedForm(option, isPositional);
    const std::vector<std::string> lines =
        WrapToWidth(option->get_description(), kHelpWidth - kDescriptionColumn, breaks_);
    std::string out = form;
    if (DisplayWidth(form) + 2 > kDescriptionColumn) out += "\n" + std::string(kDescriptionColumn, ' ');
    else out = Padded(form, kDescriptionColumn);
    for (std::size_t i = 0; i < lines.size(); ++i)
        out += (i > 0 ? std::string(kDescriptionColumn, ' ') : "") + lines[i] + "\n";
    return out;
}

std::string HelpFormatter::make_description(const CLI::App* app) const
{
    return Wrapped(app->get_description());
}

}  // namespace tolvern::cli
