// tolvern-cli's --help and usage errors as a terminal shows them: every line within
// 80 columns, counted in display columns (a Japanese character takes two, by the C
// library's wcwidth, not the program's own count), descriptions in one column in
// English and Japanese, options shown as they are typed, and the argument parser's
// errors in the catalogue's language.
#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <sstream>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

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

}  // namespace
}  // namespace tolvern
