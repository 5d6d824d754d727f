// Faults around the output through the real tolvern-cli: links at the "-J" path, a
// full disk, a file-size limit, a read error, signals in the middle, an output that
// changes during the run, two runs at once, a closed standard error, files without
// names refused and removals that fail (through the fault shim), modes, long and
// double-byte names. Each case checks every file in the folder afterwards. The
// program's own words (the reasons) are English here: the tests run in the C locale.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <thread>

#include "CliChild.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace tolvern {
namespace {

namespace fs = std::filesystem;
using namespace clitest;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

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
            EXPECT_NE(r.err.find("Cannot open the output file. (the output is the input file itself)"),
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
        EXPECT_NE(r.err.find("An error occurred while writing. (no space left)"), std::string::npos) << r.err;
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
        EXPECT_NE(r.err.find("An error occurred while reading. (input/output error)"), std::string::npos) << r.err;
        EXPECT_EQ(Take(dir.path()), before) << (ansi ? "ANSI" : "UTF-8");
    }
}

// How the result gets its name: without one until the end (the usual way), under a
// hidden name where the file system has no files without names, and by link() and
// unlink() where it cannot rename without replacing either.
enum class Naming { Unnamed, Hidden, HiddenLinked };
constexpr Naming kNamings[] = {Naming::Unnamed, Naming::Hidden, Naming::HiddenLinked};

const char* NamingName(Naming naming)
{
    return naming == Naming::Unnamed ? "" : naming == Naming::Hidden ? ", hidden result" : ", hidden and linked";
}

std::vector<std::string> NamingEnv(Naming naming)
{
    if (naming == Naming::Unnamed) return {};
    std::vector<std::string> env = ShimEnv("TOLVERN_SHIM_NO_TMPFILE=1");
    if (naming == Naming::HiddenLinked) env.push_back("TOLVERN_SHIM_NO_RENAME_FLAGS=1");
    return env;
}

// A file in `dir` that the run has open and that no one else can see: without a name
// (or with its name removed), or hidden under the run's own name.
bool IsRunsOwnFile(const std::string& target, const fs::path& dir)
{
    const std::string folder = dir.string() + "/";
    if (!target.starts_with(folder)) return false;
    return target.ends_with(" (deleted)") || target.substr(folder.size()).starts_with(".tolvern-");
}

// Waits until the run is at work: one of its own files in `dir` has bytes in it.
bool WaitForWork(const fs::path& dir, pid_t pid)
{
    const fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
    for (int i = 0; i < 20000; ++i) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(fds, ec)) {
            const std::string target = fs::read_symlink(e.path(), ec).string();
            struct stat info {};
            if (!ec && IsRunsOwnFile(target, dir) && stat(e.path().c_str(), &info) == 0 && info.st_size > 0)
                return true;
        }
        if (waitpid(pid, nullptr, WNOHANG) != 0) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return false;
}

TEST_F(SafeReplace, InterruptedRunLeavesTheOldResult)
{
    const std::string big(16 << 20, 'x');  // 48 MB out at one character per line
    for (bool ansi : {false, true}) {
        TempDir dir;
        WriteFile(dir / "big.txt", big);
        fs::permissions(dir / "big.txt", fs::perms(0640));
        WriteFile(dir / "big-J.txt", "the old result");
        const Snapshot before = Take(dir.path());
        // SIGKILL too: the run's files have no names that a kill could leave behind.
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
            const std::string row = std::string(ansi ? "ANSI" : "UTF-8") + ", signal " + strsignal(sig);
            const pid_t pid = StartCli(Args(dir / "big.txt", ansi, "1"));
            ASSERT_TRUE(WaitForWork(dir.path(), pid)) << "the run ended before it could be interrupted";
            kill(pid, sig);
            const int status = WaitFor(pid);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << row;
            EXPECT_EQ(Take(dir.path()), before) << row;
        }
    }
}

// Where the file system has no files without names, the result is written under a
// hidden name, which every signal that ends the program removes.
TEST_F(SafeReplace, EverySignalThatEndsTheProgramRemovesTheHiddenResult)
{
    std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGUSR1,
                                SIGUSR2, SIGPIPE, SIGALRM,   SIGTERM, SIGSTKFLT, SIGXCPU, SIGVTALRM,
                                SIGPROF, SIGIO,   SIGPWR,    SIGSYS,  SIGRTMIN, SIGRTMIN + 5, SIGRTMAX};
    Child how;
    how.env = ShimEnv("TOLVERN_SHIM_NO_TMPFILE=1");
    for (bool ansi : {false, true}) {
        TempDir dir;
        WriteFile(dir / "big.txt", std::string(8 << 20, 'x'));
        WriteFile(dir / "big-J.txt", "the old result");
        const Snapshot before = Take(dir.path());
        for (int sig : signals) {
            const std::string row = std::string(ansi ? "ANSI" : "UTF-8") + ", signal " + strsignal(sig);
            const pid_t pid = StartCli(Args(dir / "big.txt", ansi, "1"), how);
            ASSERT_TRUE(WaitForWork(dir.path(), pid)) << row << ": the run ended before it could be interrupted";
            kill(pid, SIGSTOP);
            bool hidden = false;
            for (const auto& e : fs::directory_iterator(dir.path()))
                hidden = hidden || e.path().filename().string().starts_with(".tolvern-");
            EXPECT_TRUE(hidden) << row << ": the result has no hidden name to remove";
            kill(pid, sig);
            kill(pid, SIGCONT);
            const int status = WaitFor(pid);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << row << ", status " << status;
            EXPECT_EQ(Take(dir.path()), before) << row;
        }
    }
}

// An output that appears while the run works is never replaced without the question:
// without --yes (and a terminal) it stays; under --yes it is replaced. A file put in
// place of the one the user agreed to replace stays too; the agreed file itself,
// changed in place, is replaced. Whichever way the result gets its name.
TEST_F(SafeReplace, OutputThatChangesDuringTheRun)
{
    enum class Change { Created, Replaced, Rewritten };
    struct Row {
        const char* what;
        bool yes;
        Change change;
        int status;
        bool resultWritten;
        const char* said;
    };
    const Row rows[] = {
        {"created, no --yes", false, Change::Created, 1, false,
         "big-J.txt was created by someone else during the run; not overwritten (--yes overwrites)"},
        {"created, --yes", true, Change::Created, 0, true, "Finished."},
        {"replaced, --yes", true, Change::Replaced, 1, false,
         "big-J.txt was replaced by another file during the run; not overwritten"},
        {"rewritten in place, --yes", true, Change::Rewritten, 0, true, "Finished."},
    };
    const std::size_t size = 4 << 20;
    const std::string result = OnePerLine(size);
    for (const Row& row : rows) {
        for (Naming naming : kNamings) {
            for (bool ansi : {false, true}) {
                const std::string name = std::string(row.what) + (ansi ? ", ANSI" : ", UTF-8") + NamingName(naming);
                TempDir dir, log;
                WriteFile(dir / "big.txt", std::string(size, 'x'));
                if (row.change != Change::Created) WriteFile(dir / "big-J.txt", "the old result");
                Child how;
                how.env = NamingEnv(naming);
                how.errPath = (log / "err").string();
                std::vector<std::string> args{"--count=1", (dir / "big.txt").string()};
                if (row.yes) args.insert(args.begin(), "--yes");
                if (ansi) args.insert(args.begin(), "--ansi");

                const pid_t pid = StartCli(args, how);
                ASSERT_TRUE(WaitForWork(dir.path(), pid)) << name << ": the run ended too soon";
                kill(pid, SIGSTOP);
                if (row.change == Change::Replaced) {
                    WriteFile(dir / "notes.txt", "precious user notes");
                    fs::rename(dir / "notes.txt", dir / "big-J.txt");
                } else {
                    WriteFile(dir / "big-J.txt", "precious user notes");  // in place when it is there
                }
                kill(pid, SIGCONT);
                const int status = WaitFor(pid);
                const std::string err = ReadFile(log / "err");
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == row.status) << name << "\n" << err;
                EXPECT_NE(err.find(row.said), std::string::npos) << name << "\n" << err;
                const Snapshot expected{{"big.txt", "0644 " + std::string(size, 'x')},
                                        {"big-J.txt", "0644 " + (row.resultWritten ? result : "precious user notes")}};
                EXPECT_TRUE(Take(dir.path()) == expected) << name << "\n" << err;
            }
        }
    }
}

// A closed standard error ends the program (SIGPIPE) at its first status line, which
// comes only after the group's results are named and on disk: both are whole and
// nothing else is left.
TEST_F(SafeReplace, ClosedStandardError)
{
    for (bool ansi : {false, true}) {
        TempDir dir;
        WriteFile(dir / "u.txt", "abcdefgh");
        WriteFile(dir / "v.txt", "ijklmnop");
        Child how;
        how.closedErr = true;
        std::vector<std::string> args{"--count=5", (dir / "u.txt").string(), (dir / "v.txt").string()};
        if (ansi) args.insert(args.begin(), "--ansi");
        const int status = WaitFor(StartCli(args, how));
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
        const Snapshot expected{{"u.txt", "0644 abcdefgh"},
                                {"u-J.txt", "0644 abcde\r\nfgh"},
                                {"v.txt", "0644 ijklmnop"},
                                {"v-J.txt", "0644 ijklm\r\nnop"}};
        EXPECT_EQ(Take(dir.path()), expected) << (ansi ? "ANSI" : "UTF-8");
    }
}

// A file-size limit fails the write like a full disk: the old result stays, nothing
// is left, and nothing is said of characters written as "?".
TEST_F(SafeReplace, FileSizeLimitIsAWriteError)
{
    for (bool ansi : {false, true}) {
        TempDir dir, log;
        std::string text;
        for (int i = 0; i < 40000; ++i) text += ansi ? "xxxxxxx\x81\x40" : "xxxxxx\xF0\x9F\x98\x80";  // 😀
        WriteFile(dir / "c.txt", text);
        WriteFile(dir / "c-J.txt", "the old result");
        const Snapshot before = Take(dir.path());
        Child how;
        how.fileSizeLimit = 512 << 10;
        how.errPath = (log / "err").string();
        const int status = WaitFor(StartCli(Args(dir / "c.txt", ansi, "1"), how));
        const std::string err = ReadFile(log / "err");
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << "\n" << err;
        EXPECT_NE(err.find("An error occurred while writing. (file too large)"), std::string::npos) << err;
        EXPECT_EQ(err.find("「?」"), std::string::npos) << err;
        EXPECT_EQ(Take(dir.path()), before) << (ansi ? "ANSI" : "UTF-8");
    }
}

// In UTF-8 mode the input's conversion is also kept in a copy while the result is
// made: when the copy cannot be written (here past a file-size limit that the result
// stays under), the run fails as it does for the result, and the old result stays.
TEST_F(SafeReplace, CopyThatCannotBeWrittenFailsTheRun)
{
    // A small input is copied as it is converted; a large one by the threads that
    // convert it, block by block.
    for (const int lines : {100000, 3000000}) {
        TempDir dir, log;
        std::string text;
        for (int i = 0; i < lines; ++i) text += "x\r\n";  // the copy 3 bytes a line, 1 out at 1,000 a line
        WriteFile(dir / "c.txt", text);
        WriteFile(dir / "c-J.txt", "the old result");
        const Snapshot before = Take(dir.path());
        Child how;
        how.fileSizeLimit = static_cast<rlim_t>(2 * lines);
        how.errPath = (log / "err").string();
        const int status = WaitFor(StartCli(Args(dir / "c.txt", false, "1000"), how));
        const std::string err = ReadFile(log / "err");
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << lines << ": " << status << "\n" << err;
        EXPECT_NE(err.find("An error occurred while writing. (file too large)"), std::string::npos) << err;
        EXPECT_EQ(Take(dir.path()), before) << lines;
    }
}

// Many files in one call are written first and named together: a disk that fills up
// in the middle of them leaves each result either named whole or not at all, every
// old output that was not replaced as it was, and no other file; each file has its
// status line, in the order of the files.
TEST_F(FullDisk, GroupOfFilesFillsTheDisk)
{
    // Files converted at the same time could each be cut short; one after the other,
    // the disk fills in the middle of them.
    const OneCore oneCore;
    constexpr int kFiles = 8;
    for (bool ansi : {false, true}) {
        for (Naming naming : {Naming::Unnamed, Naming::Hidden}) {
            const std::string row = std::string(ansi ? "ANSI" : "UTF-8") + NamingName(naming);
            for (const auto& e : fs::directory_iterator(dir_.path())) fs::remove_all(e.path());
            std::vector<std::string> args{"--yes", "--count=1"};
            if (ansi) args.push_back("--ansi");
            for (int i = 0; i < kFiles; ++i) {
                const fs::path input = dir_ / ("f" + std::to_string(i) + ".txt");
                WriteFile(input, std::string(4096, static_cast<char>('a' + i)));  // 12 KB out
                args.push_back(input.string());
            }
            WriteFile(dir_ / "f1-J.txt", "old 1");
            WriteFile(dir_ / "f6-J.txt", "old 6");
            const Snapshot before = Take(dir_.path());
            TempDir log;
            Child how;
            how.env = NamingEnv(naming);
            how.errPath = (log / "err").string();
            const int status = WaitFor(StartCli(args, how));
            const std::string err = ReadFile(log / "err");
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << row << "\n" << err;

            const std::vector<std::string> lines = Lines(err);
            ASSERT_EQ(lines.size(), std::size_t{kFiles}) << row << "\n" << err;
            Snapshot expected = before;
            int finished = 0;
            for (int i = 0; i < kFiles; ++i) {
                const std::string name = "f" + std::to_string(i);
                EXPECT_TRUE(lines[i].starts_with((dir_ / (name + ".txt")).string() + ": ")) << row << "\n" << err;
                if (lines[i].find("Finished.") != std::string::npos) {
                    expected[name + "-J.txt"] = "0644 " + OnePerLine(4096, static_cast<char>('a' + i));
                    ++finished;
                } else {
                    EXPECT_NE(lines[i].find("(no space left)"), std::string::npos) << row << "\n" << err;
                }
            }
            EXPECT_GT(finished, 0) << row << "\n" << err;
            EXPECT_LT(finished, kFiles) << row << "\n" << err;
            EXPECT_TRUE(Take(dir_.path()) == expected) << row << "\n" << err;
        }
    }
}

// SIGKILL in the middle of a group of files: while the results are synced, nothing
// has changed yet; while they are named, those named so far are whole, the others are
// as they were, and no status line has come yet: that waits for the folder's sync. A
// sync that fails names no result; a folder sync that fails leaves the results named
// but says that they failed. Nothing else is left in the folder.
TEST_F(SafeReplace, KillInTheMiddleOfAGroup)
{
    struct Case {
        const char* setting;
        int named;  // results named before the kill
        bool killed;
    };
    const Case cases[] = {
        {"TOLVERN_SHIM_KILL_AT_SYNC=1", 0, true},
        {"TOLVERN_SHIM_KILL_AT_LINK=1", 0, true},
        {"TOLVERN_SHIM_KILL_AT_LINK=3", 2, true},
        {"TOLVERN_SHIM_KILL_AT_LINK=6", 5, true},
        {"TOLVERN_SHIM_KILL_AT_SYNC=2", 6, true},  // the folder's sync
        {"TOLVERN_SHIM_SYNC_EIO=1", 0, false},
        {"TOLVERN_SHIM_FOLDER_SYNC_EIO=1", 6, false},
    };
    constexpr int kFiles = 6;
    for (bool ansi : {false, true}) {
        for (const Case& c : cases) {
            const std::string row = std::string(ansi ? "ANSI, " : "UTF-8, ") + c.setting;
            TempDir dir, log;
            std::vector<std::string> args{"--yes", "--count=1"};
            if (ansi) args.push_back("--ansi");
            for (int i = 0; i < kFiles; ++i) {
                const fs::path input = dir / ("f" + std::to_string(i) + ".txt");
                WriteFile(input, std::string(3000, static_cast<char>('a' + i)));
                args.push_back(input.string());
            }
            WriteFile(dir / "f1-J.txt", "old 1");
            WriteFile(dir / "f4-J.txt", "old 4");
            Snapshot expected = Take(dir.path());
            Child how;
            how.env = ShimEnv(c.setting);
            how.errPath = (log / "err").string();
            const int status = WaitFor(StartCli(args, how));
            const std::string err = ReadFile(log / "err");
            const std::vector<std::string> lines = Lines(err);
            if (c.killed) {
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << row << "\n" << err;
                EXPECT_EQ(lines.size(), 0u) << row << "\n" << err;
            } else {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << row << "\n" << err;
                ASSERT_EQ(lines.size(), std::size_t{kFiles}) << row << "\n" << err;
                for (int i = 0; i < kFiles; ++i)
                    EXPECT_TRUE(lines[i].starts_with((dir / ("f" + std::to_string(i) + ".txt")).string() +
                                                     ": An error occurred while writing. (input/output error)"))
                        << row << "\n" << err;
            }
            for (int i = 0; i < c.named; ++i) {
                const std::string name = "f" + std::to_string(i);
                expected[name + "-J.txt"] = "0644 " + OnePerLine(3000, static_cast<char>('a' + i));
            }
            EXPECT_TRUE(Take(dir.path()) == expected) << row;
        }
    }
}

// The temporary copy's name cannot be removed (on a file system without files
// without names, where it has one): the run says so, names it, and does not end with
// status 0.
TEST_F(SafeReplace, FailedRemovalIsReported)
{
    TempDir dir;
    WriteFile(dir / "a.txt", "abcdef");
    const testing::CliRun run = testing::RunProcess(
        TOLVERN_CLI_PATH, {"--count=3", (dir / "a.txt").string()}, std::chrono::seconds(120),
        [] {
            std::vector<std::string> prefix{"env"};
            for (const std::string& e : ShimEnv("TOLVERN_SHIM_UNLINK_EIO=-temp")) prefix.push_back(e);
            prefix.push_back("TOLVERN_SHIM_NO_TMPFILE=1");
            return prefix;
        }());
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("a-temp.txt could not be removed and is left behind (input/output error)"),
              std::string::npos) << run.err;
    const Snapshot expected{
        {"a.txt", "0644 abcdef"}, {"a-J.txt", "0644 abc\r\ndef"}, {"a-temp.txt", "0600 abcdef"}};
    EXPECT_EQ(Take(dir.path()), expected);
}

// Two runs on the same file at once: the output is always one whole result. A run
// that finds the other's result where the file it agreed to replace was refuses.
TEST_F(SafeReplace, TwoRunsAtOnceEachGiveAWholeResult)
{
    TempDir dir, log;
    std::string text;
    for (int i = 0; i < 200000; ++i) text += "line " + std::to_string(i) + "\r\n";
    WriteFile(dir / "a.txt", text);
    ASSERT_EQ(Cli(Args(dir / "a.txt", true, "7")).status, 0);
    const std::string expected = ReadFile(dir / "a-J.txt");
    fs::remove(dir / "a-J.txt");

    for (bool ansi : {false, true}) {
        Child first, second;
        first.errPath = (log / "first").string();
        second.errPath = (log / "second").string();
        const pid_t one = StartCli(Args(dir / "a.txt", ansi, "7"), first);
        const pid_t two = StartCli(Args(dir / "a.txt", ansi, "7"), second);
        for (const auto& [pid, err] : {std::pair{one, first.errPath}, std::pair{two, second.errPath}}) {
            const int status = WaitFor(pid);
            const std::string said = ReadFile(err);
            EXPECT_TRUE(WIFEXITED(status)) << said;
            if (WEXITSTATUS(status) != 0) {
                EXPECT_NE(said.find("was replaced by another file during the run; not overwritten"), std::string::npos)
                    << said;
            }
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
            for (Naming naming : kNamings) {
                TempDir dir;
                WriteFile(dir / "a.txt", "abcdef");
                fs::permissions(dir / "a.txt", fs::perms(row.inputMode));
                if (row.oldResultMode >= 0) {
                    WriteFile(dir / "a-J.txt", "old");
                    fs::permissions(dir / "a-J.txt", fs::perms(row.oldResultMode));
                }
                std::vector<std::string> prefix{"env"};
                for (const std::string& e : NamingEnv(naming)) prefix.push_back(e);
                const testing::CliRun run = testing::RunProcess(TOLVERN_CLI_PATH, Args(dir / "a.txt", ansi),
                                                                std::chrono::seconds(120), prefix);
                ASSERT_EQ(run.exitCode, 0) << run.err;
                EXPECT_EQ(Mode(dir / "a-J.txt"), row.expected) << std::oct << "input " << row.inputMode << ", old "
                                                               << row.oldResultMode << NamingName(naming);
                EXPECT_EQ(ReadFile(dir / "a-J.txt"), "abc\r\ndef");
                EXPECT_EQ(testing::Listing(dir.path()), "a-J.txt a.txt ");
            }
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
