// tolvern-cli's second pipeline (--any-line-end, --output-encoding, --newline) on
// real files and standard input, and the report on standard error in every mode.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/CodepageReference.h"
#include "support/TempDir.h"
#include "support/Utf16Text.h"
#include "codepage/AnsiText.h"
#include "codepage/Utf8.h"
#include "run/Run.h"
#include "run/Utf8PrePass.h"

namespace tolvern {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Passed as the limit to every child process here, so it has to cover the 50 MB runs under time(1)
// as well as the short ones.
const std::chrono::seconds kAllowed(120);

// The input text becomes the child's standard input, which the tool reads when "-" stands in place
// of a path. Only a normal end is checked here, with EXPECT because ASSERT cannot be used in a
// function that returns a value. The exit code is left to the caller, since some tests want 0 and
// others 2.
testing::CliRun Cli(const std::vector<std::string>& args, const std::string& input = "")
{
    testing::CliRun run = testing::RunProcess(TOLVERN_CLI_PATH, args, kAllowed, {}, input);
    EXPECT_TRUE(run.finished && !run.signalled) << run.err;
    return run;
}

// The default run's result for a file, with no report asked for.
std::string RunWithoutReport(const fs::path& input, InputMode mode, const std::string& count = "5")
{
    // Drops status texts and agrees to any overwrite, so the run needs no user.
    struct Host : RunHost {
        void ShowStatus(StatusId, const std::string&, const RunError&) override {}
        bool ConfirmOverwrite(const std::string&) override { return true; }
    } host;
    // The run works on a copy in a folder of its own. Its result is also called in-J.txt, and
    // beside the original input it would collide with the file the tool wrote there, which callers
    // compare with this one.
    TempDir copy;
    fs::copy_file(input, copy / "in.txt");
    RunRequest r;
    // RunRequest takes its path in the ANSI code page, so the UTF-8 path is converted first.
    r.droppedPath = Utf8ToAnsiText((copy / "in.txt").string());
    r.countText = count;
    r.mode = mode;
    EXPECT_EQ(ExecuteRun(r, host), RunOutcome::Finished);
    return ReadFile(copy / "in-J.txt");
}

TEST(TolvernCliText, OptionsOnFilesAndStandardInput)
{
    TempDir dir;
    // One LF, one lone CR and characters outside code page 932, so the expected result depends on
    // both the line end option and UTF-8 output.
    const std::string text = "あいうえお\nかきくけこ\r😀한국어\n";
    WriteFile(dir / "lf.txt", text);
    WriteFile(dir / "sjis.txt", Utf8ToAnsi("あいうえお\nかきくけこ\n"));

    const testing::CliRun file = Cli({"--count=4", "--any-line-end", "--output-encoding=utf-8", "--newline=lf",
                                      "--keep-line-ends", (dir / "lf.txt").string()});
    EXPECT_EQ(file.exitCode, 0) << file.err;
    // With a count of 4, あいうえお splits into あいうえ and お. The lone CR ends a line too and is written
    // as LF. 😀한국어 is exactly four characters, so it stays whole.
    EXPECT_EQ(ReadFile(dir / "lf-J.txt"), "あいうえ\nお\nかきくけ\nこ\n😀한국어\n");

    const testing::CliRun filter = Cli({"--count=4", "--any-line-end", "--output-encoding=utf-8", "--newline=lf",
                                        "--keep-line-ends", "-"},
                                       text);
    // "-" sends the result to standard output, and it must match the file result byte for byte.
    EXPECT_EQ(filter.out, ReadFile(dir / "lf-J.txt"));

    // Code page 932 in, UTF-8 out, CR LF line ends by default.
    const testing::CliRun ansi = Cli({"--count=4", "--ansi", "--any-line-end", "--output-encoding=utf-8", "-"},
                                     ReadFile(dir / "sjis.txt"));
    // Without --keep-line-ends the two lines join into ten characters, cut as 4, 4 and 2. The
    // input's last LF is not carried over, so nothing follows けこ.
    EXPECT_EQ(ansi.out, "あいうえ\r\nおかきく\r\nけこ");

    // An option value the tool does not know ends the run with exit code 2.
    for (const char* bad : {"--output-encoding=latin1", "--newline=cr"}) {
        const testing::CliRun r = Cli({"--count=4", bad, "-"});
        EXPECT_EQ(r.exitCode, 2) << bad;
    }
}

// The report names what was written as "?" and warns of input in the wrong encoding,
// whichever pipeline ran, with a hint that names the option that reads it right; the
// default run's output stays the same byte for byte.
TEST(TolvernCliText, ReportsOnStandardErrorInEveryMode)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> options;
        std::vector<std::string> said;     // each must appear on standard error
        std::vector<std::string> notSaid;  // none may
    };
    const std::string prose = "吾輩は猫である。名前はまだ無い。";
    const std::string sjis = Utf8ToAnsi("吾輩は猫である。\r\n");
    const std::string euc = *reference::GlibcConvert(prose + "\r\n", "UTF-8", "EUC-JP");
    const std::string utf16 = std::string("\xFF\xFE", 2) + std::string("a\0b\0\r\0\n\0", 8);
    const std::string utf16Plain("a\0b\0c\0\r\0\n\0", 10);
    const std::vector<Case> cases = {
        {"question marks, default run", "a😀b\r\n한\r\n", {},
         {"2 characters have no form", "line 1, character 2: U+1F600 (😀)", "line 2, character 1: U+D55C (한)"}, {}},
        {"one question mark", "a😀b\r\n", {}, {"1 character has no form in code page 932 and was written"}, {}},
        {"question marks, second pipeline", "a😀b\n👨‍👩‍👧\n", {"--any-line-end"},
         {"2 characters", "line 1, character 2: U+1F600", "line 2, character 1: U+1F468 U+200D U+1F469 U+200D …"},
         {}},
        {"Shift_JIS read as UTF-8", sjis, {}, {"not valid UTF-8", "line 1, character 1", "give --ansi"}, {}},
        {"Shift_JIS read as UTF-8, second pipeline", sjis, {"--output-encoding=utf-8"},
         {"not valid UTF-8", "give --ansi"}, {}},
        {"Shift_JIS read as UTF-8 by name", sjis, {"--input-encoding=utf-8"},
         {"not valid UTF-8", "give --input-encoding=cp932"}, {"--ansi"}},
        {"EUC-JP read as UTF-8", euc, {}, {"not valid UTF-8", "looks like EUC-JP: give --input-encoding=euc-jp"},
         {"--ansi"}},
        {"EUC-JP read as code page 932", euc, {"--ansi"},
         {"looks like EUC-JP but was read as CP932 (--input-encoding=euc-jp reads it so)"}, {}},
        {"too little to tell, read as UTF-8", "ab\xFF\r\n", {},
         {"not valid UTF-8", "--input-encoding=auto guesses which"}, {"--ansi"}},
        {"UTF-8 read as code page 932", prose + "\r\n", {"--ansi"},
         {"looks like UTF-8 but was read as CP932 (--utf8 reads it so)"}, {}},
        {"UTF-8 read as code page 932 by name", prose + "\r\n", {"--input-encoding=cp932"},
         {"looks like UTF-8 but was read as CP932 (--input-encoding=utf-8 reads it so)"}, {"--utf8"}},
        {"UTF-16 with its mark", utf16, {}, {"UTF-16", "byte-order mark"}, {}},
        {"UTF-16 read as ANSI", utf16Plain, {"--ansi"}, {"UTF-16", "every other byte is a zero byte"}, {}},
        {"UTF-16, second pipeline", utf16Plain, {"--newline=lf"}, {"UTF-16"}, {}},
        {"Japanese UTF-16 without a mark", testing::ToUtf16(prose, true), {}, {"UTF-16 without a byte-order mark"},
         {}},
        {"Japanese UTF-16 without a mark, read as ANSI", testing::ToUtf16(prose + "\r\n", false), {"--ansi"},
         {"UTF-16 without a byte-order mark"}, {}},
        {"Japanese UTF-16 without a mark, second pipeline", testing::ToUtf16(prose, false), {"--newline=lf"},
         {"UTF-16 without a byte-order mark"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir / "in.txt", c.bytes);
        std::vector<std::string> args = {"--count=5"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back((dir / "in.txt").string());
        const testing::CliRun r = Cli(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        for (const std::string& words : c.said) EXPECT_NE(r.err.find(words), std::string::npos) << r.err;
        for (const std::string& words : c.notSaid) EXPECT_EQ(r.err.find(words), std::string::npos) << r.err;
        if (c.options.empty() || c.options[0] == "--ansi") {
            const InputMode mode = c.options.empty() ? InputMode::Utf8 : InputMode::Ansi;
            EXPECT_EQ(ReadFile(dir / "in-J.txt"), RunWithoutReport(dir / "in.txt", mode));
        }
        args.back() = "-";
        const testing::CliRun piped = Cli(args, c.bytes);
        for (const std::string& words : c.said) EXPECT_NE(piped.err.find(words), std::string::npos) << piped.err;
    }

    for (const char* mode : {"--utf8", "--ansi"}) {
        SCOPED_TRACE(mode);
        const std::string input = std::string(mode) == "--utf8" ? prose + "\r\n" : Utf8ToAnsi(prose + "\r\n");
        const testing::CliRun clean = Cli({"--count=5", mode, "-"}, input);
        EXPECT_EQ(clean.err.find("warning"), std::string::npos) << clean.err;
    }
}

// The default run takes a lone LF or CR for a character, as the dialog does, and
// says how many it met and which option ends lines there; its output and exit status
// stay the same.
TEST(TolvernCliText, DefaultRunTellsOfLoneLineEnds)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> options;
        int lone;  // 0: no warning
    };
    const std::vector<Case> cases = {
        {"LF only", "あいうえお\nかきくけこ\n", {}, 2},
        {"CR alone, CR LF, LF alone, CR at the end", "a\rb\r\nc\n\r", {}, 3},
        {"Shift_JIS", Utf8ToAnsi("あいうえお\nかきくけこ\r\n"), {"--ansi"}, 1},
        {"CR LF only", "あいうえお\r\nかきくけこ\r\n", {}, 0},
        {"second pipeline", "あいうえお\nかきくけこ\n", {"--any-line-end"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir / "in.txt", c.bytes);
        std::vector<std::string> args = {"--count=4"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back((dir / "in.txt").string());
        const testing::CliRun file = Cli(args);
        args.back() = "-";
        const testing::CliRun piped = Cli(args, c.bytes);
        for (const testing::CliRun* r : {&file, &piped}) {
            EXPECT_EQ(r->exitCode, 0) << r->err;
            const std::string warning = "warning: " + std::to_string(c.lone) +
                                        (c.lone == 1 ? " line end was a lone LF or CR" : " line ends were a lone LF or CR");
            EXPECT_EQ(r->err.find(warning) != std::string::npos, c.lone > 0) << r->err;
            EXPECT_EQ(r->err.find("--any-line-end") != std::string::npos, c.lone > 0) << r->err;
        }
        if (c.options.empty() || c.options[0] == "--ansi") {
            const InputMode mode = c.options.empty() ? InputMode::Utf8 : InputMode::Ansi;
            const std::string expected = RunWithoutReport(dir / "in.txt", mode, "4");
            EXPECT_EQ(ReadFile(dir / "in-J.txt"), expected);
            EXPECT_EQ(piped.out, expected);
        }
    }
}

#if !defined(__SANITIZE_ADDRESS__)
// Memory does not grow with the input: a line of 50 MB takes what a short file takes.
// The peak is measured by time(1), as a process of its own.
TEST(TolvernCliText, MemoryStaysFlatOnA50MegabyteLine)
{
    TempDir dir;
    const std::string unit = "長い一行、改行なし。Japanese text 😀 e\u0301 👨‍👩‍👧 ｶﾀｶﾅ ";
    std::string line;
    line.reserve(50u << 20);
    while (line.size() < (50u << 20)) line += unit;
    WriteFile(dir / "short.txt", unit);
    WriteFile(dir / "long.txt", line);
    line.clear();
    line.shrink_to_fit();

    for (const char* encoding : {"--output-encoding=cp932", "--output-encoding=utf-8"}) {
        long peak[2] = {};
        for (int i = 0; i < 2; ++i) {
            const fs::path input = dir / (i == 0 ? "short.txt" : "long.txt");
            const fs::path measured = dir / "peak";
            const testing::CliRun run = testing::RunProcess(
                "/usr/bin/time", {"-f", "%M", "-o", measured.string(), TOLVERN_CLI_PATH, "--count=40", "--half-width",
                                  "--any-line-end", "--yes", encoding, input.string()},
                kAllowed);
            ASSERT_TRUE(run.finished && run.exitCode == 0) << run.err;
            peak[i] = std::stol(ReadFile(measured));
        }
        SCOPED_TRACE(encoding);
        EXPECT_GT(peak[0], 0);
        EXPECT_LT(peak[1], 16 * 1024);
        EXPECT_LT(peak[1] - peak[0], 4 * 1024) << "short " << peak[0] << " KB, long " << peak[1] << " KB";
    }
}

// Aozora notation on one line of 50 MB: readings, notes that never close, a line of
// notes only; with phrases, notes after one character wait for its phrase.
TEST(TolvernCliText, AozoraMemoryStaysFlatOnA50MegabyteLine)
{
    TempDir dir;
    // The last 《 and ［＃ stay open, so each repeat begins inside notation that never closed.
    const std::string unit = "臆病《おくびょう》な｜青空文庫《あおぞらぶんこ》は※［＃「木＋吶のつくり」］［＃傍点］《よみ ［＃閉じない";
    const std::string notes = "あ［＃注］［＃注］［＃注］［＃注］［＃注］［＃注］［＃注］［＃注］";
    for (const std::string& piece : {unit, notes}) {
        std::string line;
        line.reserve(50u << 20);
        while (line.size() < (50u << 20)) line += piece;
        // The baseline is one piece of the same notation, so the difference shows only what length
        // adds.
        WriteFile(dir / "short.txt", piece);
        WriteFile(dir / "long.txt", line);
        long peak[2] = {};
        for (int i = 0; i < 2; ++i) {
            const fs::path input = dir / (i == 0 ? "short.txt" : "long.txt");
            const fs::path measured = dir / "peak";
            const testing::CliRun run = testing::RunProcess(
                "/usr/bin/time", {"-f", "%M", "-o", measured.string(), TOLVERN_CLI_PATH, "--count=40", "--aozora",
                                  "--phrases", "--yes", "--output-encoding=utf-8", input.string()},
                kAllowed);
            ASSERT_TRUE(run.finished && run.exitCode == 0) << run.err;
            peak[i] = std::stol(ReadFile(measured));
        }
        EXPECT_GT(peak[0], 0);
        EXPECT_LT(peak[1], 16 * 1024);
        EXPECT_LT(peak[1] - peak[0], 4 * 1024) << "short " << peak[0] << " KB, long " << peak[1] << " KB";
    }
}
#endif

}  // namespace
}  // namespace tolvern
