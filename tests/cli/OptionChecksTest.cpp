// How tolvern-cli takes its options beside one another: ranges said in digits,
// encodings by any of their usual names, a count below 1 refused where the second
// pipeline wraps, options that do nothing beside the others warned of, and --quiet.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/CodepageReference.h"
#include "support/TempDir.h"
#include "run/Utf8PrePass.h"

namespace tolvern {
namespace {

namespace fs = std::filesystem;
using testing::Listing;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

testing::CliRun Cli(const std::vector<std::string>& args, const std::string& input = "",
                    const std::string& language = "")
{
    testing::CliRun run = testing::RunProcess(TOLVERN_CLI_PATH, args, std::chrono::seconds(120),
                                              {"env", "LC_ALL=C.UTF-8", "LANGUAGE=" + language}, input);
    EXPECT_TRUE(run.finished && !run.signalled) << run.err;
    return run;
}

std::string FirstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

// The lines of standard error that begin with `start`.
std::vector<std::string> LinesStarting(const std::string& err, const std::string& start)
{
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; at < err.size(); at = end + 1) {
        end = err.find('\n', at);
        if (end == std::string::npos) end = err.size();
        if (err.compare(at, start.size(), start) == 0) lines.push_back(err.substr(at, end - at));
    }
    return lines;
}

TEST(TolvernCliOptions, RangeErrorsSayTheRangeInDigits)
{
    for (const char* slack : {"-1", "abc", "2147483648", "99999999999999999999", "1e3", "3.5", "+"}) {
        const testing::CliRun r = Cli({"--count=4", "--phrases", std::string("--phrase-slack=") + slack, "-"});
        EXPECT_EQ(r.exitCode, 2) << slack;
        EXPECT_EQ(FirstLine(r.err),
                  "tolvern-cli: --phrase-slack: " + std::string(slack) + " is not a whole number from 0 to 2147483647")
            << r.err;
        EXPECT_LT(r.err.size(), 1000u) << r.err;
    }
    const testing::CliRun ja = Cli({"--count=4", "--phrases", "--phrase-slack=-1", "-"}, "", "ja");
    EXPECT_EQ(FirstLine(ja.err), "tolvern-cli: --phrase-slack: -1 は 0 から 2147483647 までの整数ではありません");
    for (const char* slack : {"0", "2147483647"}) {
        const testing::CliRun r = Cli({"--count=4", "--phrases", std::string("--phrase-slack=") + slack,
                                       "--output-encoding=utf-8", "-"},
                                      "あいうえおか");
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "あいうえ\r\nおか") << slack;
    }
}

// Each spelling reads the text as its encoding; the listed names stay the choices.
TEST(TolvernCliOptions, EncodingNamesInAnyCaseAndTheirUsualSpellings)
{
    const std::string text = "あいうえお漢字";
    const auto in = [&](const char* encoding) { return *reference::GlibcConvert(text, "UTF-8", encoding); };
    struct Case {
        std::vector<const char*> spellings;
        std::string bytes;
    };
    const std::vector<Case> inputs = {
        {{"utf-8", "UTF-8", "utf8", "UTF8", "utf_8"}, text},
        {{"cp932", "CP932", "sjis", "SJIS", "Shift_JIS", "shift-jis", "ms932", "windows-31j", "Windows-31J"},
         in("CP932")},
        {{"euc-jp", "EUC-JP", "eucjp", "euc_jp", "ujis"}, in("EUC-JP")},
        {{"iso-2022-jp", "ISO-2022-JP", "iso2022jp", "jis", "JIS"}, in("ISO-2022-JP")},
        {{"utf-16le", "UTF-16LE", "utf16le"}, in("UTF-16LE")},
        {{"utf-16be", "UTF-16BE", "utf16be"}, in("UTF-16BE")},
    };
    for (const Case& c : inputs)
        for (const char* spelling : c.spellings) {
            const testing::CliRun r = Cli({"--count=4", std::string("--input-encoding=") + spelling,
                                           "--output-encoding=utf-8", "-"},
                                          c.bytes);
            EXPECT_EQ(r.exitCode, 0) << spelling << "\n" << r.err;
            EXPECT_EQ(r.out, "あいうえ\r\nお漢字") << spelling;
        }
    const std::vector<Case> outputs = {{{"utf-8", "UTF-8", "utf8"}, "あいうえ\r\nお漢字"},
                                       {{"cp932", "Shift_JIS", "SJIS", "MS932"}, Utf8ToAnsi("あいうえ\r\nお漢字")}};
    for (const Case& c : outputs)
        for (const char* spelling : c.spellings) {
            const testing::CliRun r = Cli({"--count=4", std::string("--output-encoding=") + spelling, "-"}, text);
            EXPECT_EQ(r.exitCode, 0) << spelling << "\n" << r.err;
            EXPECT_EQ(r.out, c.bytes) << spelling;
        }
    const std::string listed = "utf-8|cp932|euc-jp|iso-2022-jp|utf-16le|utf-16be|auto";
    for (const char* refused : {"latin1", "utf-16", "shift jis", "utf--8x"}) {
        const testing::CliRun r = Cli({"--count=4", std::string("--input-encoding=") + refused, "-"});
        EXPECT_EQ(r.exitCode, 2) << refused;
        EXPECT_EQ(FirstLine(r.err), "tolvern-cli: --input-encoding: " + std::string(refused) + " is not one of " + listed);
    }
    const testing::CliRun eucOut = Cli({"--count=4", "--output-encoding=EUC-JP", "-"}, "", "ja");
    EXPECT_EQ(eucOut.exitCode, 2);
    EXPECT_EQ(FirstLine(eucOut.err), "tolvern-cli: --output-encoding: EUC-JP は使えません (cp932|utf-8 のどれか)");
}

// Where the second pipeline wraps, a count below 1 is a usage error and nothing is
// written; the default run keeps the dialog's reading of it (CliTest), and marking
// phrases needs no count.
TEST(TolvernCliOptions, CountBelowOneIsRefusedWhereTheSecondPipelineWraps)
{
    TempDir dir;
    WriteFile(dir / "a.txt", "あいうえお");
    WriteFile(dir / "model.json", R"({"UW4": {"う": 100}})");
    const std::vector<std::string> selecting = {"--any-line-end", "--input-encoding=utf-8", "--output-encoding=utf-8",
                                                "--newline=lf",   "--kinsoku",              "--hang",
                                                "--whole-words",  "--paragraphs",           "--aozora",
                                                "--phrases",      "--phrase-slack=2",
                                                "--phrase-model=" + (dir / "model.json").string()};
    for (const std::string& option : selecting)
        for (const char* count : {"0", "-5", "－２", " 0 "}) {
            SCOPED_TRACE(option + " " + count);
            const testing::CliRun r = Cli({std::string("--count=") + count, option, (dir / "a.txt").string()});
            EXPECT_EQ(r.exitCode, 2);
            const std::string name = option.substr(0, option.find('='));
            EXPECT_EQ(FirstLine(r.err), "tolvern-cli: --count: " + std::string(count) + ": with " + name +
                                            " the line length must be 1 or more (below 1 only the default run "
                                            "takes it)");
            EXPECT_EQ(Listing(dir.path()), "a.txt model.json ");
        }
    const testing::CliRun one = Cli({"--count=1", "--kinsoku", "--output-encoding=utf-8", "-"}, "あい");
    EXPECT_EQ(one.exitCode, 0) << one.err;
    EXPECT_EQ(one.out, "あ\r\nい");
    const testing::CliRun marked = Cli({"--count=0", "--mark-phrases=|", "--output-encoding=utf-8", "-"}, "私はその人");
    EXPECT_EQ(marked.exitCode, 0) << marked.err;
    EXPECT_EQ(marked.out, "私は|その|人");
    const testing::CliRun ja = Cli({"--count=-5", "--kinsoku", "-"}, "", "ja");
    EXPECT_EQ(FirstLine(ja.err), "tolvern-cli: --count: -5: --kinsoku を付けたときの行の長さは 1 以上にしてください "
                                 "(1 未満は既定の処理だけが受け付けます)");
}

// Each option that does nothing beside the others is said once; the result is the
// one without it, and the exit status too.
TEST(TolvernCliOptions, OptionsThatDoNothingAreWarnedOfAndTheRunGoesOn)
{
    TempDir dir;
    WriteFile(dir / "model.json", R"({"UW4": {"う": 100}})");
    const std::string model = "--phrase-model=" + (dir / "model.json").string();
    const std::string markNothing = " does nothing with --mark-phrases, which does not wrap lines";
    struct Case {
        std::vector<std::string> args, without;  // the call, and the same without its idle options
        std::vector<std::string> warnings;
    };
    const std::vector<Case> cases = {
        {{"--count=3", "--phrase-slack=2"}, {"--count=3", "--any-line-end"},
         {"--phrase-slack does nothing without --phrases"}},
        {{"--count=3", "--kinsoku", model}, {"--count=3", "--kinsoku"},
         {"--phrase-model does nothing without --phrases or --mark-phrases"}},
        {{"--count=3", "--paragraphs", "--keep-line-ends"}, {"--count=3", "--any-line-end", "--keep-line-ends"},
         {"--paragraphs does nothing with --keep-line-ends, which keeps every line end"}},
        {{"--count=3", "--yes"}, {"--count=3"},
         {"--yes does nothing when every FILE is -: standard output replaces no file"}},
        {{"--mark-phrases=|", "--count=3", "--full-stop", "--keep-line-ends", "--half-width", "--kinsoku", "--hang",
          "--whole-words", "--paragraphs", "--phrase-slack=1"},
         {"--mark-phrases=|"},
         {"--count" + markNothing, "--full-stop" + markNothing, "--keep-line-ends" + markNothing,
          "--half-width" + markNothing, "--kinsoku" + markNothing, "--hang" + markNothing,
          "--whole-words" + markNothing, "--paragraphs" + markNothing, "--phrase-slack" + markNothing}},
        // Beside the options they need, they are not idle.
        {{"--count=3", "--phrases", "--phrase-slack=2", model}, {"--count=3", "--phrases", "--phrase-slack=2", model}, {}},
        {{"--mark-phrases=|", model}, {"--mark-phrases=|", model}, {}},
        {{"--count=3", "--paragraphs"}, {"--count=3", "--paragraphs"}, {}},
    };
    const std::string text = "私はその人を。\r\n\r\n常に先生と呼んでいた。\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        std::vector<std::string> args = c.args, without = c.without;
        for (auto* call : {&args, &without}) {
            call->push_back("--output-encoding=utf-8");
            call->push_back("-");
        }
        const testing::CliRun r = Cli(args, text), plain = Cli(without, text);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, plain.out);
        std::vector<std::string> expected;
        for (const std::string& w : c.warnings) expected.push_back("tolvern-cli: warning: " + w);
        EXPECT_EQ(LinesStarting(r.err, "tolvern-cli: "), expected) << r.err;
    }
    const testing::CliRun ja = Cli({"--count=3", "--phrase-slack=2", "-"}, "abc", "ja");
    EXPECT_EQ(LinesStarting(ja.err, "tolvern-cli: "),
              std::vector<std::string>{"tolvern-cli: 警告: --phrase-slack は --phrases なしでは効きません"});
}

// --quiet (-q) says nothing of a run that finished, nor of a guess that could tell;
// a failure, a declined overwrite and a warning are still said.
TEST(TolvernCliOptions, QuietSaysOnlyFailuresAndWarnings)
{
    TempDir dir;
    WriteFile(dir / "a.txt", "abcdef");
    WriteFile(dir / "b.txt", "ghijkl");
    WriteFile(dir / "b-J.txt", "old");
    WriteFile(dir / "emoji.txt", "a😀b");
    const std::string euc = *reference::GlibcConvert(
        std::string(4, ' ') + "日本語の文章を、指定した文字数で折り返し直します。ひらがなとカタカナと漢字。", "UTF-8",
        "EUC-JP");
    WriteFile(dir / "euc.txt", euc + euc + euc);
    const auto path = [&](const char* name) { return (dir / name).string(); };
    struct Case {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> said;  // the start of each line of standard error
    };
    const std::vector<Case> cases = {
        {{"--yes", "--count=3", path("a.txt")}, 0, {}},
        {{"--yes", "--count=3", "--input-encoding=auto", path("euc.txt")}, 0, {}},
        {{"--count=3", path("missing.txt")}, 1, {path("missing.txt") + ": Cannot open the input file."}},
        {{"--count=3", path("b.txt")}, 1,
         {path("b.txt") + ": " + path("b-J.txt") + " exists already; not overwritten (--yes overwrites)"}},
        {{"--yes", "--count=3", path("emoji.txt")}, 0,
         {path("emoji.txt") + ": warning: 1 character has no form in code page 932",
          path("emoji.txt") + ":   line 1, character 2: U+1F600"}},
        {{"--yes", "--count=3", "--phrase-slack=1", path("a.txt")}, 0,
         {"tolvern-cli: warning: --phrase-slack does nothing without --phrases"}},
    };
    for (const char* quiet : {"--quiet", "-q"})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(quiet) + " " + c.args.back());
            std::vector<std::string> args = c.args;
            args.insert(args.begin(), quiet);
            const testing::CliRun r = Cli(args);
            EXPECT_EQ(r.exitCode, c.status) << r.err;
            const std::vector<std::string> lines = LinesStarting(r.err, "");
            ASSERT_EQ(lines.size(), c.said.size()) << r.err;
            for (std::size_t i = 0; i < c.said.size(); ++i) EXPECT_TRUE(lines[i].starts_with(c.said[i])) << r.err;
        }
    EXPECT_EQ(ReadFile(dir / "a-J.txt"), "abc\r\ndef");
    const testing::CliRun filter = Cli({"-q", "--count=3", "-"}, "abcdef");
    EXPECT_EQ(filter.out, "abc\r\ndef");
    EXPECT_EQ(filter.err, "");
}

}  // namespace
}  // namespace tolvern
