// tolvern-cli's --help and usage errors as a terminal shows them: every line within
// 80 columns, counted in display columns (a Japanese character takes two, by the C
// library's wcwidth, not the program's own count), descriptions in one column in
// English and Japanese, options shown as they are typed, and the argument parser's
// errors in the catalogue's language.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cwchar>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "codepage/Utf8.h"
#include "text/LineRules.h"
#include "text/PhraseModel.h"
#include "text/PhraseSegmenter.h"

namespace tolvern {
namespace {

struct Said {
    int status = -1;
    std::string out, err;
};

// tolvern-cli in the C.UTF-8 locale, its messages in `language` (empty: English).
Said RunCli(const std::vector<std::string>& args, const std::string& language)
{
    const testing::CliRun run = testing::RunProcess(
        TOLVERN_CLI_PATH, args, std::chrono::seconds(60), {"env", "LC_ALL=C.UTF-8", "LANGUAGE=" + language});
    EXPECT_TRUE(run.finished && !run.signalled) << run.err;
    return Said{run.exitCode, run.out, run.err};
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Display columns of the first `bytes` bytes of a UTF-8 line.
int Columns(const std::string& line, std::size_t bytes = std::string::npos)
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    const std::string text = line.substr(0, bytes);
    std::mbstate_t state{};
    int columns = 0;
    for (std::size_t at = 0; at < text.size();) {
        wchar_t c = 0;
        const std::size_t length = std::mbrtowc(&c, text.data() + at, text.size() - at, &state);
        if (length == 0 || length > text.size()) return -1;  // not UTF-8
        columns += std::max(0, wcwidth(c));
        at += length;
    }
    return columns;
}

// Where each option's description starts, and where each line that goes on with
// it starts, in display columns. An option line is "  FORM  description" or the
// form alone; any other line goes on with a description.
std::vector<int> DescriptionColumns(const std::vector<std::string>& optionLines)
{
    std::vector<int> columns;
    for (const std::string& line : optionLines) {
        std::size_t text = line.find_first_not_of(' ');
        if (text == 2) {
            const std::size_t gap = line.find("  ", text);
            text = gap == std::string::npos ? gap : line.find_first_not_of(' ', gap);
        }
        if (text != std::string::npos) columns.push_back(Columns(line, text));
    }
    return columns;
}

TEST(TolvernCliHelp, FitsEightyColumnsWithOneDescriptionColumnInEnglishAndJapanese)
{
    for (const std::string language : {"", "ja"}) {
        SCOPED_TRACE("LANGUAGE=" + language);
        const Said help = RunCli({"--help"}, language);
        ASSERT_EQ(help.status, 0) << help.err;
        const std::vector<std::string> lines = Lines(help.out);
        ASSERT_GT(lines.size(), 30u) << help.out;
        for (const std::string& line : lines) EXPECT_LE(Columns(line), 80) << line;

        const auto from = std::find(lines.begin(), lines.end(), language.empty() ? "Options:" : "オプション:");
        ASSERT_NE(from, lines.end()) << help.out;
        const auto to = std::find(from, lines.end(), "");
        const std::vector<int> columns = DescriptionColumns({from + 1, to});
        ASSERT_GT(columns.size(), 18u) << help.out;
        for (int column : columns) EXPECT_EQ(column, columns.front()) << help.out;
    }
}

TEST(TolvernCliHelp, ShowsEachOptionAsItIsTyped)
{
    const Said help = RunCli({"--help"}, "");
    for (const char* form : {"  -n, --count=TEXT ", "  --output-encoding=cp932|utf-8\n", "  --newline=crlf|lf ",
                             "  --kinsoku[=strict|normal|loose]\n", "  FILE... "})
        EXPECT_NE(help.out.find(form), std::string::npos) << form << "\n" << help.out;
    EXPECT_NE(help.out.find("Usage: tolvern-cli --count=TEXT [--full-stop]"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("[--utf8|--ansi]"), std::string::npos) << help.out;
    for (const char* parserWord : {"{normal}", "TEXT:", "REQUIRED", "Excludes"})
        EXPECT_EQ(help.out.find(parserWord), std::string::npos) << parserWord << "\n" << help.out;
}

// The first line of the error, in English and in Japanese; then the usage line
// and where to read more, in 80 columns.
TEST(TolvernCliHelp, ParseErrorsSpeakTheLocalesLanguage)
{
    struct Case {
        std::vector<std::string> args;
        std::string english, japanese;
    };
    const std::vector<Case> cases = {
        {{"--count=3", "--bogus", "a.txt"}, "unexpected argument: --bogus", "想定外の引数です: --bogus"},
        {{"--count=3", "--bogus", "--worse", "a.txt"}, "unexpected arguments: --bogus --worse",
         "想定外の引数です: --bogus --worse"},
        {{"a.txt"}, "--count is required", "--count を指定してください"},
        {{"--count=3"}, "FILE is required", "FILE を指定してください"},
        {{"--count=3", "--utf8", "--ansi", "a.txt"}, "--utf8 and --ansi cannot be given together",
         "--utf8 と --ansi は同時に指定できません"},
        {{"--count=3", "--output-encoding=latin1", "a.txt"}, "--output-encoding: latin1 is not one of cp932|utf-8",
         "--output-encoding: latin1 は使えません (cp932|utf-8 のどれか)"},
        {{"--count=3", "--kinsoku=tight", "a.txt"}, "--kinsoku: tight is not one of strict|normal|loose",
         "--kinsoku: tight は使えません (strict|normal|loose のどれか)"},
        {{"--count"}, "--count needs a value", "--count に値がありません"},
        {{"--count=3", "a.txt", "--count=4"}, "--count is given more than once", "--count が 2 回以上指定されています"},
    };
    for (const Case& c : cases) {
        for (const std::string language : {"", "ja"}) {
            SCOPED_TRACE(c.args.back() + " LANGUAGE=" + language);
            const Said said = RunCli(c.args, language);
            EXPECT_EQ(said.status, 2);
            const std::vector<std::string> lines = Lines(said.err);
            ASSERT_GE(lines.size(), 3u) << said.err;
            EXPECT_EQ(lines[0], "tolvern-cli: " + (language.empty() ? c.english : c.japanese));
            EXPECT_EQ(lines[1].rfind(language.empty() ? "Usage: tolvern-cli --count=TEXT" : "使い方: tolvern-cli --count=TEXT", 0), 0u)
                << said.err;
            EXPECT_EQ(lines.back(), language.empty() ? "Try 'tolvern-cli --help' for more information."
                                                     : "詳しくは 'tolvern-cli --help' を見てください。");
            for (const std::string& line : lines) EXPECT_LE(Columns(line), 80) << line;
        }
    }
}

// The translations of po/ja.po, each split at its line feeds.
std::vector<std::string> TranslatedParagraphs()
{
    std::ifstream po(TOLVERN_JA_PO);
    std::vector<std::string> texts;
    bool inside = false;
    for (std::string line; std::getline(po, line);) {
        if (line.starts_with("msgstr")) {
            texts.emplace_back();
            inside = true;
        } else if (!line.starts_with("\"")) {
            inside = false;
        }
        const std::size_t open = line.find('"');
        if (!inside || open == std::string::npos) continue;
        for (std::size_t i = open + 1; i + 1 < line.size(); ++i) {
            if (line[i] != '\\') {
                texts.back() += line[i];
                continue;
            }
            const char c = line[++i];
            texts.back() += c == 'n' ? '\n' : c == 't' ? '\t' : c;
        }
    }
    std::vector<std::string> paragraphs;
    for (const std::string& text : texts)
        for (const std::string& paragraph : Lines(text)) paragraphs.push_back(paragraph);
    return paragraphs;
}

std::u32string CodePoints(const std::string& s)
{
    std::u32string out;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    while (p < reinterpret_cast<const unsigned char*>(s.data()) + s.size())
        out += utf8::DecodeStep(p, reinterpret_cast<const unsigned char*>(s.data()) + s.size());
    return out;
}

int Width(char32_t c)
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    return std::max(0, wcwidth(static_cast<wchar_t>(c)));
}

// The help's lines as text: an option's description from its column on, any
// other line whole; and the width each was wrapped to.
struct HelpLine {
    std::u32string text;
    int width;
};
std::vector<HelpLine> HelpText(const std::string& help)
{
    std::vector<HelpLine> lines;
    for (const std::string& line : Lines(help)) {
        std::u32string text = CodePoints(line);
        const bool option = line.starts_with("  ");
        std::size_t at = 0;
        for (int column = 0; option && at < text.size() && column < 26; ++at) column += Width(text[at]);
        lines.push_back({text.substr(at), option ? 79 - 26 : 79});
    }
    return lines;
}

// Columns of text[from, to) without the spaces at its end.
int TrimmedWidth(const std::u32string& text, std::size_t from, std::size_t to)
{
    while (to > from && text[to - 1] == U' ') --to;
    int width = 0;
    for (std::size_t i = from; i < to; ++i) width += Width(text[i]);
    return width;
}

std::vector<bool> PhraseStarts(const std::u32string& text)
{
    text::PhraseSegmenter segmenter(text::BuiltInPhraseModel());
    segmenter.Start();
    std::vector<bool> starts;
    for (const char32_t c : text)
        if (const auto v = segmenter.Push(c); v != text::PhraseSegmenter::Verdict::Undecided)
            starts.push_back(v == text::PhraseSegmenter::Verdict::Begins);
    segmenter.Finish([&](bool begins) { starts.push_back(begins); });
    return starts;
}

// A line may end before text[b] at a space, or between two characters of which one
// is wide where the Japanese line-breaking rules allow it.
bool MayEndBefore(const std::u32string& text, std::size_t b)
{
    const char32_t x = text[b - 1], y = text[b];
    if (x == U' ' || y == U' ') return true;
    if (Width(x) < 2 && Width(y) < 2) return false;
    text::LineRules rules;
    rules.kinsoku = true;
    const std::uint8_t* table = text::BmpBreakBits();
    return text::MayBreakBetween(text::FactsOf(table, x, true), text::FactsOf(table, y, true), rules);
}

// Where each line of a paragraph shown from help line `first` on starts in it, when
// the paragraph is shown there (its spaces at a line's end dropped; text of the
// program's own may follow it on its last line).
std::optional<std::vector<std::size_t>> LineStarts(const std::u32string& paragraph, const std::vector<HelpLine>& help,
                                                   std::size_t first)
{
    std::vector<std::size_t> starts;
    std::size_t at = 0;
    for (std::size_t line = first; line < help.size(); ++line) {
        const std::u32string& text = help[line].text;
        starts.push_back(at);
        if (text.size() >= paragraph.size() - at && text.compare(0, paragraph.size() - at, paragraph, at) == 0)
            return starts;
        if (text.empty() || paragraph.compare(at, text.size(), text) != 0) return std::nullopt;
        at += text.size();
        while (at < paragraph.size() && paragraph[at] == U' ') ++at;
    }
    return std::nullopt;
}

// Every line of a Japanese paragraph of the help ends between two phrases, unless no
// phrase boundary where a line may end would have fitted it.
TEST(TolvernCliHelp, JapaneseLinesEndBetweenPhrases)
{
    const Said help = RunCli({"--help"}, "ja");
    ASSERT_EQ(help.status, 0) << help.err;
    const std::vector<HelpLine> lines = HelpText(help.out);
    std::size_t shown = 0, breaks = 0, betweenPhrases = 0;
    for (const std::string& utf8 : TranslatedParagraphs()) {
        const std::u32string paragraph = CodePoints(utf8);
        if (std::none_of(paragraph.begin(), paragraph.end(), [](char32_t c) { return Width(c) == 2; })) continue;
        for (std::size_t first = 0; first < lines.size(); ++first) {
            const auto starts = LineStarts(paragraph, lines, first);
            if (!starts) continue;
            ++shown;
            const std::vector<bool> phrase = PhraseStarts(paragraph);
            for (std::size_t k = 1; k < starts->size(); ++k) {
                const std::size_t from = (*starts)[k - 1], next = (*starts)[k];
                std::size_t end = next;  // the gap, before the spaces dropped there
                while (end > from && paragraph[end - 1] == U' ') --end;
                ++breaks;
                bool onPhrase = false;
                for (std::size_t g = end; g <= next; ++g) onPhrase = onPhrase || phrase[g];
                if (onPhrase) {
                    ++betweenPhrases;
                    continue;
                }
                const int width = lines[first + k - 1].width;
                for (std::size_t b = from + 1; b < paragraph.size() && TrimmedWidth(paragraph, from, b) <= width; ++b)
                    EXPECT_FALSE(phrase[b] && MayEndBefore(paragraph, b))
                        << "a line ends inside a phrase, though it could end before the one at " << b << ":\n"
                        << utf8 << "\n" << help.out;
            }
            break;
        }
    }
    EXPECT_GE(shown, 25u) << help.out;
    EXPECT_GE(breaks, 30u) << help.out;
    EXPECT_GE(betweenPhrases, breaks * 3 / 4) << help.out;
}

}  // namespace
}  // namespace tolvern
