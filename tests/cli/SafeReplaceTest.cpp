// Faults around the output through the real tolvern-cli: links at the "-J" path, a
// full disk, a read error, signals in the middle, two runs at once, modes, long and
// double-byte names. Each case checks every file in the folder afterwards.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <thread>

#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace tolvern {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Every entry of a folder: a file's bytes and mode, a link's target, a folder's mark.
using Snapshot = std::map<std::string, std::string>;

Snapshot Take(const fs::path& dir)
{
    Snapshot s;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        struct stat info {};
        lstat(e.path().c_str(), &info);
        if (S_ISLNK(info.st_mode)) {
            s[name] = "link to " + fs::read_symlink(e.path()).string();
        } else if (S_ISDIR(info.st_mode)) {
            s[name] = "folder";
        } else {
            char mode[8];
            std::snprintf(mode, sizeof mode, "%04o", info.st_mode & 07777);
            s[name] = std::string(mode) + " " + ReadFile(e.path());
        }
    }
    return s;
}

std::string Mode(const fs::path& p)
{
    struct stat info {};
    if (lstat(p.c_str(), &info) != 0) return "missing";
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", info.st_mode & 07777);
    return mode;
}

struct CliResult {
    int status = -1;
    std::string err;
};

CliResult Cli(const std::vector<std::string>& args)
{
    const testing::CliRun run = testing::RunProcess(TOLVERN_CLI_PATH, args, std::chrono::seconds(120));
    EXPECT_TRUE(run.finished && !run.signalled) << run.err;
    return CliResult{run.exitCode, run.err};
}

std::vector<std::string> Args(const fs::path& input, bool ansi, const std::string& count = "3")
{
    std::vector<std::string> args{"--yes", "--count=" + count};
    if (ansi) args.push_back("--ansi");
    args.push_back(input.string());
    return args;
}

class SafeReplace : public ::testing::Test {
protected:
    void SetUp() override { oldUmask_ = umask(022); }
    void TearDown() override { umask(oldUmask_); }
    mode_t oldUmask_ = 0;
};

TEST_F(SafeReplace, OutputThroughTheInputIsRefused)
{
    for (bool ansi : {false, true}) {
        for (bool hard : {false, true}) {
            TempDir dir;
            WriteFile(dir / "a.txt", "abcdef");
            if (hard) fs::create_hard_link(dir / "a.txt", dir / "a-J.txt");
            else fs::create_symlink("a.txt", dir / "a-J.txt");
            const Snapshot before = Take(dir.path());
            const CliResult r = Cli(Args(dir / "a.txt", ansi));
            const std::string row = std::string(ansi ? "ANSI " : "UTF-8 ") + (hard ? "hard link" : "symbolic link");
            EXPECT_EQ(r.status, 1) << row;
            EXPECT_NE(r.err.find("書き込みファイルをオープンできません。 (出力先が入力ファイルそのものです)"),
                      std::string::npos) << row << ": " << r.err;
            EXPECT_EQ(Take(dir.path()), before) << row;
        }
    }
}

TEST_F(SafeReplace, LinksAtTheOutputAreReplacedNeverFollowed)
{
    for (bool dangling : {false, true}) {
        TempDir dir;
        WriteFile(dir / "a.txt", "abcdef");
        WriteFile(dir / "other.txt", "someone else's");
        fs::create_symlink(dangling ? "missing.txt" : "other.txt", dir / "a-J.txt");
        Snapshot expected = Take(dir.path());
        const CliResult r = Cli(Args(dir / "a.txt", false));
        EXPECT_EQ(r.status, 0) << r.err;
        expected["a-J.txt"] = "0644 abc\r\ndef";
        EXPECT_EQ(Take(dir.path()), expected) << (dangling ? "dangling" : "foreign") << " link";
    }
}

// A small file system of its own that fills up during the run.
class FullDisk : public SafeReplace {
protected:
    void SetUp() override
    {
        SafeReplace::SetUp();
        if (mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, "size=64k") != 0)
            GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << std::strerror(errno);
        mounted_ = true;
    }
    void TearDown() override
    {
        if (mounted_) umount(dir_.path().c_str());
        SafeReplace::TearDown();
    }
    TempDir dir_;
    bool mounted_ = false;
};

TEST_F(FullDisk, OldResultIsKeptAndTheReasonGiven)
{
    for (bool ansi : {false, true}) {
        WriteFile(dir_ / "big.txt", std::string(20 * 1024, 'x'));  // 60 KB out at one per line
        WriteFile(dir_ / "big-J.txt", "the old result");
        fs::permissions(dir_ / "big-J.txt", fs::perms(0604));
        const Snapshot before = Take(dir_.path());
        const CliResult r = Cli(Args(dir_ / "big.txt", ansi, "1"));
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("書き込み中にエラーが発生しました。 (空き容量が足りません)"), std::string::npos) << r.err;
        EXPECT_EQ(Take(dir_.path()), before) << (ansi ? "ANSI" : "UTF-8");
    }
}

TEST_F(SafeReplace, OldResultIsKeptAfterAReadError)
{
    // Reading the start of a process's own memory file fails with EIO.
    if (!fs::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc/self/mem to fail a read";
    for (bool ansi : {false, true}) {
        TempDir dir;
        fs::create_symlink("/proc/self/mem", dir / "mem.txt");
        WriteFile(dir / "mem-J.txt", "the old result");
        const Snapshot before = Take(dir.path());
        const CliResult r = Cli(Args(dir / "mem.txt", ansi));
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("読み込み中にエラーが発生しました。 (入出力エラー)"), std::string::npos) << r.err;
        EXPECT_EQ(Take(dir.path()), before) << (ansi ? "ANSI" : "UTF-8");
    }
}

pid_t StartCli(const std::vector<std::string>& args)
{
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv{const_cast<char*>(TOLVERN_CLI_PATH)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        freopen("/dev/null", "w", stderr);
        execv(TOLVERN_CLI_PATH, argv.data());
        _exit(127);
    }
    return pid;
}

// Waits until the run is writing its result: a hidden scratch file with bytes in it.
bool WaitForWork(const fs::path& dir, pid_t pid)
{
    for (int i = 0; i < 20000; ++i) {
        for (const auto& e : fs::directory_iterator(dir)) {
            const std::string name = e.path().filename().string();
            if (name.starts_with(".") && fs::file_size(e.path()) > 0) return true;
        }
        if (waitpid(pid, nullptr, WNOHANG) != 0) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return false;
}

TEST_F(SafeReplace, InterruptedRunLeavesTheOldResult)
{
    const std::string big(48 << 20, 'x');  // 144 MB out at one character per line
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
        TempDir dir;
        WriteFile(dir / "big.txt", big);
        fs::permissions(dir / "big.txt", fs::perms(0640));
        WriteFile(dir / "big-J.txt", "the old result");
        const pid_t pid = StartCli(Args(dir / "big.txt", false, "1"));
        ASSERT_TRUE(WaitForWork(dir.path(), pid)) << "the run ended before it could be interrupted";
        kill(pid, SIGSTOP);
        EXPECT_EQ(Mode(dir / "big-temp.txt"), "0600") << "the temporary copy is private";
        kill(pid, sig);
        kill(pid, SIGCONT);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "signal " << sig;

        EXPECT_EQ(ReadFile(dir / "big-J.txt"), "the old result") << "signal " << sig;
        for (const auto& e : fs::directory_iterator(dir.path())) {
            const std::string name = e.path().filename().string();
            if (name == "big.txt" || name == "big-J.txt") continue;
            // Only a kill that cannot be caught leaves the run's own files, never a result.
            EXPECT_EQ(sig, SIGKILL) << name << " left after signal " << sig;
            EXPECT_TRUE(name.starts_with(".tolvern-") || name == "big-temp.txt") << name;
        }
    }
}

TEST_F(SafeReplace, TwoRunsAtOnceEachGiveAWholeResult)
{
    TempDir dir;
    std::string text;
    for (int i = 0; i < 200000; ++i) text += "line " + std::to_string(i) + "\r\n";
    WriteFile(dir / "a.txt", text);
    ASSERT_EQ(Cli(Args(dir / "a.txt", true, "7")).status, 0);
    const std::string expected = ReadFile(dir / "a-J.txt");
    fs::remove(dir / "a-J.txt");

    for (bool ansi : {false, true}) {
        const pid_t first = StartCli(Args(dir / "a.txt", ansi, "7"));
        const pid_t second = StartCli(Args(dir / "a.txt", ansi, "7"));
        for (pid_t pid : {first, second}) {
            int status = 0;
            waitpid(pid, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        EXPECT_TRUE(ReadFile(dir / "a-J.txt") == expected) << (ansi ? "ANSI" : "UTF-8");
        EXPECT_EQ(testing::Listing(dir.path()), "a-J.txt a.txt ");
    }
}

TEST_F(SafeReplace, ModesFollowTheInputOrTheReplacedFile)
{
    struct Row {
        unsigned inputMode;
        int oldResultMode;  // -1: no old result
        const char* expected;
    };
    for (const Row row : {Row{0600, -1, "0600"}, Row{0640, -1, "0640"}, Row{0666, -1, "0644"},
                          Row{0600, 0604, "0604"}, Row{0640, 0600, "0600"}}) {
        for (bool ansi : {false, true}) {
            TempDir dir;
            WriteFile(dir / "a.txt", "abcdef");
            fs::permissions(dir / "a.txt", fs::perms(row.inputMode));
            if (row.oldResultMode >= 0) {
                WriteFile(dir / "a-J.txt", "old");
                fs::permissions(dir / "a-J.txt", fs::perms(row.oldResultMode));
            }
            ASSERT_EQ(Cli(Args(dir / "a.txt", ansi)).status, 0);
            EXPECT_EQ(Mode(dir / "a-J.txt"), row.expected)
                << std::oct << "input " << row.inputMode << ", old " << row.oldResultMode;
            EXPECT_EQ(testing::Listing(dir.path()), "a-J.txt a.txt ");
        }
    }
}

TEST_F(SafeReplace, LongAndDoubleByteNames)
{
    struct Row {
        std::string input;
        std::string output;
    };
    const std::string longName = std::string(249, 'n') + ".txt";  // 253 bytes; "-temp" makes 258
    const std::vector<Row> rows = {
        {longName, std::string(249, 'n') + "-J.txt"},
        {"a.b纊c", "a-J.b纊c"},  // 纊 is FA 5C in code page 932
        {"data.ソース", "data-J.ソース"},
    };
    for (const Row& row : rows) {
        for (bool ansi : {false, true}) {
            TempDir dir;
            WriteFile(dir / row.input, "abcdef");
            const CliResult r = Cli(Args(dir / row.input, ansi));
            EXPECT_EQ(r.status, 0) << row.input << ": " << r.err;
            Snapshot expected{{row.input, "0644 abcdef"}, {row.output, "0644 abc\r\ndef"}};
            EXPECT_EQ(Take(dir.path()), expected) << row.input;
        }
    }
}

}  // namespace
}  // namespace tolvern
