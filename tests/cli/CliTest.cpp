#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "support/ChildProcess.h"
#include "support/CodepageReference.h"
#include "support/HardNames.h"
#include "support/TempDir.h"
#include "codepage/AnsiText.h"
#include "codepage/Utf8.h"
#include "run/Run.h"
#include "run/Utf8PrePass.h"

namespace tolvern {
namespace {

namespace fs = std::filesystem;
using testing::Listing;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

struct Result {
    int status = -1;
    std::string out, err;
};

// Runs tolvern-cli (optionally under another command, such as setpriv) with
// `input` as its standard input.
Result RunCli(const std::vector<std::string>& args, const std::string& input = "",
              const std::vector<std::string>& prefix = {}, const std::string& program = TOLVERN_CLI_PATH)
{
    const testing::CliRun run = testing::RunProcess(program, args, std::chrono::seconds(120), prefix, input);
    EXPECT_TRUE(run.finished && !run.signalled) << "tolvern-cli did not end by itself\n" << run.err;
    return Result{run.exitCode, run.out, run.err};
}

// The output of the dialog's run on the same file, for comparison.
std::string DialogRunOutput(const fs::path& input, const std::string& count, InputMode mode, bool keep, bool half)
{
    struct Host : RunHost {
        void ShowStatus(StatusId, const std::string&, const RunError&) override {}
        bool ConfirmOverwrite(const std::string&) override { return true; }
    } host;
    TempDir copy;
    fs::copy_file(input, copy / input.filename());
    RunRequest r;
    r.droppedPath = Utf8ToAnsiText((copy / input.filename()).string());
    r.countText = count;
    r.mode = mode;
    r.keepLineEnds = keep;
    r.countHalfWidth = half;
    EXPECT_EQ(ExecuteRun(r, host), RunOutcome::Finished);
    fs::path out = copy / input.filename();
    out.replace_filename(input.stem().string() + "-J" + input.extension().string());
    return ReadFile(out);
}

const std::string kText = "\xEF\xBB\xBF吾輩は猫である。名前はまだ無い。\r\nどこで生れたかとんと見当がつかぬ。\r\n";

TEST(TolvernCli, ConvertsInAJapaneseFolderLikeTheDialog)
{
    TempDir dir;
    const fs::path folder = dir / "日本語 ソース";
    fs::create_directory(folder);
    WriteFile(folder / "猫.txt", kText);
    WriteFile(folder / "sjis.txt", Utf8ToAnsi(kText.substr(3)));

    const Result r = RunCli({"--count=１０", "--keep-line-ends", (folder / "猫.txt").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Finished."), std::string::npos) << r.err;
    const Result s = RunCli({"-n", "10", "--ansi", "--half-width", (folder / "sjis.txt").string()});
    EXPECT_EQ(s.status, 0) << s.err;

    EXPECT_EQ(ReadFile(folder / "猫-J.txt"), DialogRunOutput(folder / "猫.txt", "10", InputMode::Utf8, true, false));
    EXPECT_EQ(ReadFile(folder / "sjis-J.txt"),
              DialogRunOutput(folder / "sjis.txt", "10", InputMode::Ansi, false, true));
    EXPECT_EQ(Listing(folder), "sjis-J.txt sjis.txt 猫-J.txt 猫.txt ");
}

TEST(TolvernCli, GoesOnAfterAFailedRunAndSaysSo)
{
    TempDir dir;
    WriteFile(dir / "a.txt", "abcdef");
    WriteFile(dir / "b.txt", "ghijkl");
    const Result r = RunCli({"--count", "3", (dir / "a.txt").string(), (dir / "missing.txt").string(),
                             (dir / "b.txt").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(ReadFile(dir / "a-J.txt"), "abc\r\ndef");
    EXPECT_EQ(ReadFile(dir / "b-J.txt"), "ghi\r\njkl");
    EXPECT_NE(r.err.find("missing.txt: Cannot open the input file."), std::string::npos) << r.err;
}

TEST(TolvernCli, OverwriteIsDeclinedWithoutATerminalUnlessYes)
{
    TempDir dir;
    WriteFile(dir / "a.txt", "abcdef");
    WriteFile(dir / "a-J.txt", "old");
    Result r = RunCli({"--count=3", (dir / "a.txt").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(ReadFile(dir / "a-J.txt"), "old");
    r = RunCli({"--count=3", "--yes", (dir / "a.txt").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir / "a-J.txt"), "abc\r\ndef");
}

// The question on a terminal: Enter alone takes the default answer, No, and a No is
// said.
TEST(TolvernCli, AsksOnATerminal)
{
    for (const auto& [answer, overwritten] :
         std::vector<std::pair<std::string, bool>>{{"n\n", false}, {"\n", false}, {"y\n", true}}) {
        TempDir dir;
        WriteFile(dir / "a.txt", "abcdef");
        WriteFile(dir / "a-J.txt", "old");
        int master = -1;
        const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const std::string file = (dir / "a.txt").string();
            execl(TOLVERN_CLI_PATH, TOLVERN_CLI_PATH, "--count=3", file.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        std::string seen;
        char buf[256];
        while (seen.find("[y/N]") == std::string::npos) {
            const ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) break;
            seen.append(buf, static_cast<std::size_t>(n));
        }
        EXPECT_NE(seen.find("will be overwritten."), std::string::npos) << seen;
        ASSERT_EQ(write(master, answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
        std::string after;
        for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) after.append(buf, static_cast<std::size_t>(n));
        int wstatus = 0;
        waitpid(pid, &wstatus, 0);
        close(master);
        EXPECT_EQ(WEXITSTATUS(wstatus), overwritten ? 0 : 1);
        const std::string declined = (dir / "a.txt").string() + ": " + (dir / "a-J.txt").string() +
                                     " was not overwritten\r\n";
        EXPECT_EQ(after.find(declined) != std::string::npos, !overwritten) << after;
        EXPECT_EQ(after.find("Finished.") != std::string::npos, overwritten) << after;
        EXPECT_EQ(ReadFile(dir / "a-J.txt"), overwritten ? "abc\r\ndef" : "old");
    }
}

TEST(TolvernCli, FilterMode)
{
    TempDir dir;
    Result r = RunCli({"--count=3", "-"}, "\xEF\xBB\xBF" "abcdef\r\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "abc\r\ndef\r\n");
    r = RunCli({"--count=2", "--ansi", "-"}, "\x82\xA0\x82\xA2\x82\xA4");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "\x82\xA0\x82\xA2\r\n\x82\xA4");
    r = RunCli({"--count=4", "-"}, "日本語です");
    EXPECT_EQ(r.out, Utf8ToAnsi("日本語で") + "\r\n" + Utf8ToAnsi("す"));
    EXPECT_EQ(Listing(dir.path()), "") << "a filter creates no file";
}

// Many files in one call, more than one group of them: each file's lines come in the
// order of the files, a failure or a declined file stops none of the others, standard
// input is filtered in its place, and the exit status tells of the failure.
TEST(TolvernCli, ManyFilesKeepTheirOrder)
{
    TempDir dir;
    std::vector<std::string> args{"--count=2"};
    std::vector<std::string> expected;  // the start of each line on standard error
    // A full group, the next one cut by standard input, and one after it.
    const int group = static_cast<int>(kMaxGroupRuns);
    const int stdinAt = group + 36, failAt = 70, keptAt = group + 66, files = group + 86;
    const std::string kept = "n" + std::to_string(keptAt) + "-J.txt";
    for (int i = 0; i < files; ++i) {
        const fs::path input = dir / ("n" + std::to_string(i) + ".txt");
        if (i == stdinAt) {
            args.push_back("-");
            expected.push_back("-: Finished.");
            continue;
        }
        args.push_back(input.string());
        if (i == failAt) {
            expected.push_back(input.string() + ": Cannot open the input file. (no such file or folder)");
            continue;
        }
        WriteFile(input, "ab" + std::to_string(i));
        if (i == keptAt) {
            WriteFile(dir / kept, "kept");
            expected.push_back(input.string() + ": " + (dir / kept).string() + " exists already");
            continue;
        }
        expected.push_back(input.string() + ": Finished.");
    }
    const Result r = RunCli(args, "xyz");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "xy\r\nz");
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; at < r.err.size(); at = end + 1) {
        end = r.err.find('\n', at);
        lines.push_back(r.err.substr(at, end - at));
    }
    ASSERT_EQ(lines.size(), expected.size()) << r.err;
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_TRUE(lines[i].starts_with(expected[i])) << lines[i];
    EXPECT_EQ(ReadFile(dir / kept), "kept");
    for (int i : {0, group - 1, group, group + 1, stdinAt - 1, stdinAt + 1, files - 1})
        EXPECT_EQ(ReadFile(dir / ("n" + std::to_string(i) + "-J.txt")),
                  DialogRunOutput(dir / ("n" + std::to_string(i) + ".txt"), "2", InputMode::Utf8, false, false))
            << i;
}

// A file of the call that is the output of one before it, or that has the same
// output, finds what the runs before it left, as if each file had its own call.
TEST(TolvernCli, FilesSeeWhatTheFilesBeforeThemWrote)
{
    TempDir dir;
    WriteFile(dir / "a.txt", "abcd");
    const Result chained = RunCli({"--yes", "--count=2", (dir / "a.txt").string(), (dir / "a-J.txt").string()});
    EXPECT_EQ(chained.status, 0) << chained.err;
    EXPECT_EQ(ReadFile(dir / "a-J.txt"), "ab\r\ncd");
    EXPECT_EQ(ReadFile(dir / "a-J-J.txt"), DialogRunOutput(dir / "a-J.txt", "2", InputMode::Utf8, false, false));

    WriteFile(dir / "b.txt", "efgh");
    const std::string sameFile = (dir / "." / "b.txt").string();
    const Result twice = RunCli({"--count=2", (dir / "b.txt").string(), sameFile});
    EXPECT_EQ(twice.status, 1) << twice.err;
    EXPECT_NE(twice.err.find("b-J.txt exists already; not overwritten"), std::string::npos) << twice.err;
    EXPECT_EQ(ReadFile(dir / "b-J.txt"), "ef\r\ngh");
}

TEST(TolvernCli, StatusesAndExitCodes)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string errContains, outContains;
    };
    const std::vector<Case> cases = {
        {{"--count=", "x.txt"}, 2, "--count: the line length is empty; give it in digits, such as 40", ""},
        {{"x.txt"}, 2, "Usage: tolvern-cli", ""},
        {{"--count=3"}, 2, "Usage: tolvern-cli", ""},
        {{"--count=3", "--utf8", "--ansi", "x.txt"}, 2, "Usage: tolvern-cli", ""},
        {{"--count=3", "--bogus", "x.txt"}, 2, "Usage: tolvern-cli", ""},
        {{"--help"}, 0, "", "--keep-line-ends"},
        {{"--version"}, 0, "", "1.0.0.1"},
    };
    for (const auto& c : cases) {
        const Result r = RunCli(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[0] << "\n" << r.err;
        EXPECT_NE(r.err.find(c.errContains), std::string::npos) << c.args[0] << "\n" << r.err;
        EXPECT_NE(r.out.find(c.outContains), std::string::npos) << c.args[0] << "\n" << r.out;
    }
}

// The command's own messages, --help, a run's status texts and its report follow the
// locale: under ja the status texts are the dialog's. The Japanese locale is built into a
// temporary folder (LOCPATH), so the test needs no locale installed on the machine.
TEST(TolvernCli, OwnMessagesAndHelpFollowTheLocale)
{
    TempDir locales;
    const testing::CliRun built = testing::RunProcess(
        "localedef", {"-i", "ja_JP", "-f", "UTF-8", (locales / "ja_JP.UTF-8").string()}, std::chrono::seconds(120));
    ASSERT_TRUE(built.finished && built.exitCode == 0) << "localedef failed\n" << built.err;
    TempDir dir;
    const std::string missing = (dir / "missing.txt").string();
    WriteFile(dir / "done.txt", "abc");
    WriteFile(dir / "done-J.txt", "kept");
    const std::string done = (dir / "done.txt").string();
    const std::string prose = "日本語の文章を、指定した文字数で折り返し直します。ひらがなとカタカナと漢字。\n";
    std::string euc;
    for (int i = 0; i < 4; ++i) euc += *reference::GlibcConvert(prose, "UTF-8", "EUC-JP");
    WriteFile(dir / "euc.txt", euc);
    WriteFile(dir / "short.txt", *reference::GlibcConvert("漢字", "UTF-8", "EUC-JP"));
    const std::string eucFile = (dir / "euc.txt").string(), shortFile = (dir / "short.txt").string();
    WriteFile(dir / "lone.txt", "abc\ndef\r\n");
    const std::string lone = (dir / "lone.txt").string(), doneOut = (dir / "done-J.txt").string();

    struct Case {
        const char* locale;
        std::vector<std::string> args;
        int status;
        std::string said;  // in the standard output for --help, in the standard error otherwise
    };
    const std::vector<Case> cases = {
        {"ja_JP.UTF-8", {"--help"}, 0, "使い方: tolvern-cli"},
        {"ja_JP.UTF-8", {"--help"}, 0, "「。」ごとに改行する"},
        {"ja_JP.UTF-8", {"--count=3", done}, 1, "done-J.txt が既にあります。上書きしません (--yes で上書き)"},
        {"ja_JP.UTF-8", {"--count=3", missing}, 1, "missing.txt: 入力ファイルを開けません。"},
        {"ja_JP.UTF-8", {"--count=40", "--yes", done}, 0, "done.txt: 終了。" + doneOut + " に書き込みました。\n"},
        {"ja_JP.UTF-8", {"--count=40", "--yes", lone}, 0,
         "lone.txt: 警告: 1 か所の改行が LF だけか CR だけでした。"},
        {"ja_JP.UTF-8", {"--count=40", "--yes", eucFile}, 0,
         "euc.txt: 警告: 入力は正しい UTF-8 ではありません (156 か所、最初は 1 行 1 文字目)。EUC-JP のようです。"
         "--input-encoding=euc-jp を付けてください。\n"},
        {"ja_JP.UTF-8", {"--count=40", "--yes", "-"}, 0, "-: 終了。(標準出力) に書き込みました。\n"},
        {"ja_JP.UTF-8", {"--count=3"}, 2, "詳しくは 'tolvern-cli --help' を見てください。"},
        {"ja_JP.UTF-8", {"--count=", missing}, 2, "行の長さが空です。40 のように数字で指定してください"},
        {"ja_JP.UTF-8", {"--count=abc", missing}, 2, "「abc」は整数ではありません。"},
        {"ja_JP.UTF-8", {"--count=40", "--yes", "--input-encoding=auto", eucFile}, 0, "EUC-JP として読みました (推測)"},
        {"ja_JP.UTF-8", {"--count=40", "--yes", "--input-encoding=auto", shortFile}, 0,
         "文字コードを判別できませんでした"},
        {"C.UTF-8", {"--help"}, 0, "Usage: tolvern-cli"},
        {"C.UTF-8", {"--help"}, 0, "break after every ideographic full stop"},
        {"C.UTF-8", {"--count=3", done}, 1, "done-J.txt exists already; not overwritten (--yes overwrites)"},
        {"C.UTF-8", {"--count=3", missing}, 1, "missing.txt: Cannot open the input file."},
        {"C.UTF-8", {"--count=40", "--yes", done}, 0, "done.txt: Finished. Wrote " + doneOut + ".\n"},
        {"C.UTF-8", {"--count=40", "--yes", lone}, 0,
         "lone.txt: warning: 1 line end was a lone LF or CR, which counts as a character here"},
        {"C.UTF-8", {"--count=40", "--yes", eucFile}, 0,
         "euc.txt: warning: the input is not valid UTF-8 (156 places, the first at line 1, character 1); it looks "
         "like EUC-JP: give --input-encoding=euc-jp\n"},
        {"C.UTF-8", {"--count=3"}, 2, "Try 'tolvern-cli --help' for more information."},
        {"C.UTF-8", {"--count=", missing}, 2, "the line length is empty; give it in digits, such as 40"},
        {"C.UTF-8", {"--count=40", "--yes", "--input-encoding=auto", eucFile}, 0, "euc.txt: read as EUC-JP (guessed)"},
        {"C.UTF-8", {"--count=40", "--yes", "--input-encoding=auto", shortFile}, 0,
         "the encoding could not be told (too little text, or it reads alike in several); read as UTF-8"},
        {"C.UTF-8", {"--count=3", "--ansi", "--input-encoding=euc-jp", missing}, 2,
         "--input-encoding and --ansi cannot be given together"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.args[0]);
        const Result r = RunCli(c.args, "",
                                {"env", "LOCPATH=" + locales.path().string(), std::string("LC_ALL=") + c.locale});
        EXPECT_EQ(r.status, c.status) << r.err;
        const std::string& said = c.args[0] == "--help" ? r.out : r.err;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
    }
}

TEST(TolvernCli, UnreadableInputLeavesNoOutput)
{
    TempDir dir;
    fs::permissions(dir.path(), fs::perms::all);
    WriteFile(dir / "secret.txt", "abcdef");
    fs::permissions(dir / "secret.txt", fs::perms::none);
    // Root reads anything; the run then goes as an unprivileged user, with a copy
    // of the program that user can surely reach.
    std::vector<std::string> prefix;
    std::string program = TOLVERN_CLI_PATH;
    TempDir bin;
    if (geteuid() == 0) {
        prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        fs::permissions(bin.path(), fs::perms::all);
        fs::copy_file(program, bin / "tolvern-cli");
        program = (bin / "tolvern-cli").string();
    }
    for (const char* mode : {"--utf8", "--ansi"}) {
        const Result r = RunCli({"--count=3", mode, (dir / "secret.txt").string()}, "", prefix, program);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("Cannot open the input file."), std::string::npos) << r.err;
        EXPECT_EQ(Listing(dir.path()), "secret.txt ");
    }
}

// A count that the dialog would read only in part, or as 0 for want of digits, is a
// usage error and nothing is written; the forms the dialog reads whole give its result.
TEST(TolvernCli, CountsThatAreNotWholeNumbersAreRefused)
{
    TempDir dir;
    WriteFile(dir / "a.txt", "あいうえおかきくけこさしすせそ");
    for (const char* count : {"", "abc", "4O", "12x", "4 0", "0x10", "+", " ", "1234567890123456789012345"}) {
        const Result r = RunCli({"--yes", std::string("--count=") + count, (dir / "a.txt").string()});
        EXPECT_EQ(r.status, 2) << "[" << count << "]\n" << r.err;
        EXPECT_NE(r.err.find("--count: "), std::string::npos) << r.err;
        EXPECT_EQ(Listing(dir.path()), "a.txt ") << "[" << count << "]";
    }
    for (const char* count : {"0", "7", " 7 ", "+5", "-3", "１０", "－２", "＋４", "　４"}) {
        const Result r = RunCli({"--yes", std::string("--count=") + count, (dir / "a.txt").string()});
        EXPECT_EQ(r.status, 0) << "[" << count << "]\n" << r.err;
        EXPECT_EQ(ReadFile(dir / "a-J.txt"),
                  DialogRunOutput(dir / "a.txt", Utf8ToAnsiText(count), InputMode::Utf8, false, false))
            << "[" << count << "]";
    }
}

// Messages name the real cause: a stream given as FILE, a file name taken for an
// option, a name with control characters (escaped, so the line stays one line).
TEST(TolvernCli, MessagesNameTheRealCause)
{
    TempDir dir;
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    const std::string notRegular =
        "Cannot open the input file. (not a regular file; to convert a stream, give - and send the stream to "
        "standard input)";
    for (const std::string& input : {(dir / "fifo").string(), std::string("/dev/null")}) {
        for (const char* mode : {"--utf8", "--ansi"}) {
            const Result r = RunCli({"--count=3", mode, input});
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_NE(r.err.find(input + ": " + notRegular), std::string::npos) << r.err;
        }
    }
    EXPECT_EQ(Listing(dir.path()), "fifo ");

    WriteFile(dir / "-x.txt", "abcdef");
    const Result dash = RunCli({"--count=5", "-x.txt"}, "", {"env", "-C", dir.path().string()});
    EXPECT_EQ(dash.status, 2);
    // What it was meant as comes first, before what is wrong and the usage.
    EXPECT_TRUE(dash.err.starts_with("tolvern-cli: -x.txt was taken for an option; put -- before file names that "
                                     "begin with - (tolvern-cli --count=40 -- -x.txt)\ntolvern-cli: FILE is "
                                     "required\nUsage: tolvern-cli"))
        << dash.err;
    const Result ended = RunCli({"--count=5", "--", "-x.txt"}, "", {"env", "-C", dir.path().string()});
    EXPECT_EQ(ended.status, 0) << ended.err;
    EXPECT_EQ(ReadFile(dir / "-x-J.txt"), "abcde\r\nf");

    WriteFile(dir / "a\nb\x1b.txt", "abcdef");
    const Result r = RunCli({"--count=3", (dir / "a\nb\x1b.txt").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("a\\x0ab\\x1b.txt: Finished. Wrote "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("a\\x0ab\\x1b-J.txt.\n"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

// A folder the user may not write to is named, even where its "-J" file is writable.
TEST(TolvernCli, FolderWithoutWritePermissionIsNamed)
{
    TempDir dir;
    const fs::path folder = dir / "locked";
    fs::create_directory(folder);
    WriteFile(folder / "a.txt", "abcdef");
    WriteFile(folder / "a-J.txt", "old");
    fs::permissions(dir.path(), fs::perms(0755));
    fs::permissions(folder / "a-J.txt", fs::perms(0666));
    std::vector<std::string> prefix;
    std::string program = TOLVERN_CLI_PATH;
    TempDir bin;
    if (geteuid() == 0) {  // root writes anywhere: the run goes as an unprivileged user
        prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        fs::permissions(bin.path(), fs::perms::all);
        fs::copy_file(program, bin / "tolvern-cli");
        program = (bin / "tolvern-cli").string();
    }
    fs::permissions(folder, fs::perms(0555));
    const auto before = testing::Tree(folder);
    for (const char* mode : {"--utf8", "--ansi"}) {
        const Result r = RunCli({"--yes", "--count=3", mode, (folder / "a.txt").string()}, "", prefix, program);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("Cannot open the output file. (no permission to create a file in the folder " +
                             folder.string() + "/)"),
                  std::string::npos) << r.err;
        EXPECT_TRUE(testing::Tree(folder) == before);
    }
}

// Every name as the system gives it: the "-J" file lands beside it, byte for byte,
// and the files whose names look like it in 932 stay untouched.
TEST(TolvernCli, ConvertsFilesOfAnyNameAndTouchesNoLookAlike)
{
    for (const testing::HardName& c : testing::HardNames()) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path input = testing::MakeHardNameCase(dir.path(), c);
        const auto before = testing::Tree(dir.path());
        const Result r = RunCli({"--count=3", input.string()});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(testing::Tree(dir.path()) == testing::TreeAfterRun(before, c)) << Listing(input.parent_path());
    }
}

// Messages name files as a terminal shows them: bytes that are not UTF-8 escaped.
TEST(TolvernCli, NamesInMessagesShowBytesThatAreNotUtf8Escaped)
{
    TempDir dir;
    fs::create_directory(dir / "\x93");  // a folder whose real name reads like the escape
    const Result r = RunCli({"--count=3", (dir / "\x93" / "〜\x93\xfa.txt").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("/\\x93/〜\\x93\\xfa.txt: Cannot open the input file."), std::string::npos) << r.err;

    WriteFile(dir / "\x93\xFA.txt", "abcdef");
    const Result s = RunCli({"--count=3", (dir / "\x93\xFA.txt").string()});
    EXPECT_EQ(s.status, 0) << s.err;
    EXPECT_NE(s.err.find("/\\x93\\xfa.txt: Finished. Wrote "), std::string::npos) << s.err;
    EXPECT_NE(s.err.find("/\\x93\\xfa-J.txt."), std::string::npos) << s.err;
}

// 1,880 codes in all: the name that needs one more is refused with a clear message,
// and the names around it are still converted.
TEST(TolvernCli, SaysSoWhenTheUserDefinedAreaIsUsedUp)
{
    TempDir dir;
    std::string many = (dir / "missing").string();
    for (char32_t cp = 0xAC00; cp < 0xAC00 + 1880; ++cp) {
        if ((cp - 0xAC00) % 80 == 0) many += "/";
        utf8::Append(many, cp);
    }
    WriteFile(dir / "é.txt", "abcdef");
    WriteFile(dir / "plain.txt", "abcdef");
    const Result r = RunCli({"--count=3", many, (dir / "é.txt").string(), (dir / "plain.txt").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("é.txt: no code is left for this name: this run has used up the 1,880 codes"),
              std::string::npos) << r.err;
    EXPECT_EQ(Listing(dir.path()), "plain-J.txt plain.txt é.txt ");
}

}  // namespace
}  // namespace tolvern

namespace tolvern {
namespace {

// The line-breaking options reach the second pipeline from the command line, with
// the default output (code page 932, CR LF) and each level; `--kinsoku` takes no
// word after it as its value.
TEST(TolvernCli, LineBreakingRulesFromTheCommandLine)
{
    struct Case {
        std::vector<std::string> options;
        std::string input, expected;  // UTF-8; the output is compared in code page 932
    };
    const std::vector<Case> cases = {
        {{"--any-line-end"}, "あいうえゃか", "あいうえ\r\nゃか"},
        {{"--kinsoku"}, "あいうえゃか", "あいうえ\r\nゃか"},
        {{"--kinsoku=strict"}, "あいうえゃか", "あいう\r\nえゃか"},
        {{"--kinsoku=loose"}, "あいうえ々か", "あいうえ\r\n々か"},
        {{"--kinsoku=normal"}, "あいうえ々か", "あいう\r\nえ々か"},
        {{"--hang"}, "あいうえ。か", "あいうえ。\r\nか"},
        {{"--whole-words"}, "ab 3.14", "ab\r\n3.14"},
        {{"--whole-words", "--any-line-end"}, "ab\n3.\nあ", "ab\r\n3.あ"},  // the joining space falls at the break
        {{"--paragraphs", "--any-line-end"}, "あい\nう\n「え」\n", "あいう\r\n「え」\r\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--count=4"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back("-");
        const Result r = RunCli(args, c.input);
        EXPECT_EQ(r.status, 0) << c.options[0] << "\n" << r.err;
        EXPECT_EQ(r.out, Utf8ToAnsi(c.expected)) << c.options[0];
    }
    const Result bad = RunCli({"--count=4", "--kinsoku=tight", "-"}, "あ");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("Usage: tolvern-cli"), std::string::npos) << bad.err;
}

}  // namespace
}  // namespace tolvern
