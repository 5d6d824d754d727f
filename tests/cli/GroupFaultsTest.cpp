// Faults that one file of a call meets while the others go on, through the real
// tolvern-cli: a disk with room for all but one result, a FIFO put at an input's name
// as it is opened, a low limit on open files, and the hidden files that a killed run
// leaves for the next one in its folder to clear. Each case checks every file of the
// folder afterwards.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "CliChild.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace tolvern {
namespace {

using namespace clitest;
using testing::TempDir;
using testing::WriteFile;

// A line of Japanese text in the input's encoding: code page 932 or UTF-8.
std::string Prose(bool ansi, int n)
{
    const std::string line = ansi ? std::string("\x8d\xa1\x93\xfa\x82\xcd\x90\xb0\x82\xea\x81\x42")  // 今日は晴れ。
                                  : std::string("今日は晴れ。");
    std::string text;
    for (int i = 0; i < n; ++i) text += line + std::to_string(i) + "\r\n";
    return text;
}

std::string Row(bool ansi) { return ansi ? "ANSI" : "UTF-8"; }

struct Call {
    int status = -1;
    std::vector<std::string> lines;  // of standard error
    std::string err;
};

Call RunCli(const std::vector<std::string>& args, const Child& base = {})
{
    TempDir log;
    Child how = base;
    how.errPath = (log / "err").string();
    const int status = WaitFor(StartCli(args, how));
    Call call;
    call.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    call.err = ReadFile(log / "err");
    call.lines = Lines(call.err);
    return call;
}

// 200 small files and one too big for the room that is left, in the middle: the big
// one fails with the reason, every other one finishes as it would in a call of its
// own, and the folder holds nothing but the inputs and the small files' results.
TEST(GroupFaults, OneFileTooBigForTheDiskFailsAlone)
{
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    constexpr int kSmall = 200;
    constexpr int kBigAt = 100;
    for (bool ansi : {false, true}) {
        TempDir disk, reference;
        ASSERT_EQ(mount("tmpfs", disk.path().c_str(), "tmpfs", 0, "size=20m"), 0) << std::strerror(errno);
        struct Unmount {
            std::string at;
            ~Unmount() { umount(at.c_str()); }
        } unmount{disk.path().string()};

        std::vector<std::string> args{"--yes", "--count=8"}, referenceArgs = args;
        if (ansi) {
            args.push_back("--ansi");
            referenceArgs.push_back("--ansi");
        }
        for (int i = 0; i <= kSmall; ++i) {
            const std::string name = "f" + std::to_string(i) + ".txt";
            const bool big = i == kBigAt;
            WriteFile(disk / name, big ? std::string(12 << 20, 'x') : Prose(ansi, 60));
            args.push_back((disk / name).string());
            if (big) continue;
            WriteFile(reference / name, Prose(ansi, 60));
            referenceArgs.push_back((reference / name).string());
        }
        // Leave 3 MB: room for every small result, not for the big one.
        struct statvfs room {};
        ASSERT_EQ(statvfs(disk.path().c_str(), &room), 0);
        const std::size_t free = room.f_bavail * room.f_frsize;
        ASSERT_GT(free, std::size_t{3 << 20});
        WriteFile(disk / "filler", std::string(free - (3 << 20), 'f'));
        Snapshot expected = Take(disk.path());

        ASSERT_EQ(RunCli(referenceArgs).status, 0);
        const Call call = RunCli(args);
        EXPECT_EQ(call.status, 1) << Row(ansi) << "\n" << call.err;
        ASSERT_EQ(call.lines.size(), std::size_t{kSmall + 1}) << Row(ansi) << "\n" << call.err;
        for (int i = 0; i <= kSmall; ++i) {
            const std::string name = "f" + std::to_string(i);
            const std::string& line = call.lines[i];
            EXPECT_TRUE(line.starts_with((disk / (name + ".txt")).string() + ": ")) << line;
            if (i == kBigAt) {
                EXPECT_NE(line.find("An error occurred while writing. (no space left)"), std::string::npos) << line;
                continue;
            }
            EXPECT_NE(line.find("Finished."), std::string::npos) << Row(ansi) << ": " << line;
            expected[name + "-J.txt"] = Take(reference.path())[name + "-J.txt"];
        }
        EXPECT_TRUE(Take(disk.path()) == expected) << Row(ansi);
    }
}

// Whatever is at an input's name when it is opened is what the run judges: a FIFO put
// there after any look at the name is refused at once, with the reason, instead of
// waiting for a writer.
TEST(GroupFaults, FifoPutAtTheInputAsItIsOpened)
{
    for (bool ansi : {false, true}) {
        TempDir dir;
        WriteFile(dir / "swapped.txt", "abcdef");
        WriteFile(dir / "plain.txt", "ghijkl");
        std::vector<std::string> prefix{"env"};
        for (const std::string& e : ShimEnv("TOLVERN_SHIM_FIFO_AT_OPEN=swapped.txt")) prefix.push_back(e);
        std::vector<std::string> args{"--yes", "--count=3"};
        if (ansi) args.push_back("--ansi");
        args.insert(args.end(), {(dir / "swapped.txt").string(), (dir / "plain.txt").string()});
        const testing::CliRun run = testing::RunProcess(TOLVERN_CLI_PATH, args, std::chrono::seconds(30), prefix);
        ASSERT_TRUE(run.finished) << Row(ansi) << ": the run waited on the FIFO";
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find((dir / "swapped.txt").string() + ": Cannot open the input file. (not a regular file"),
                  std::string::npos) << run.err;
        struct stat info {};
        ASSERT_EQ(lstat((dir / "swapped.txt").c_str(), &info), 0);
        EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the shim did not put its FIFO in place";
        fs::remove(dir / "swapped.txt");
        const Snapshot expected{{"plain.txt", "0644 ghijkl"}, {"plain-J.txt", "0644 ghi\r\njkl"}};
        EXPECT_EQ(Take(dir.path()), expected) << Row(ansi);
    }
}

// Under the lowest limit on open files at which one input is converted alone (six,
// unless a sanitizer's runtime needs some), three inputs in one call are converted
// too: the groups are made to fit what they hold at once.
TEST(GroupFaults, LowLimitOnOpenFiles)
{
    for (bool ansi : {false, true}) {
        TempDir dir;
        std::vector<std::string> args{"--yes", "--count=4"};
        if (ansi) args.push_back("--ansi");
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
            WriteFile(dir / name, Prose(ansi, 3));
            args.push_back((dir / name).string());
        }
        Child how;
        std::vector<std::string> alone = args;
        alone.resize(alone.size() - 2);
        for (how.openFilesLimit = 4; how.openFilesLimit < 64; ++how.openFilesLimit)
            if (RunCli(alone, how).status == 0) break;
        ASSERT_LT(how.openFilesLimit, 64u) << "one file alone never finished";
        fs::remove(dir / "a-J.txt");

        const Call call = RunCli(args, how);
        EXPECT_EQ(call.status, 0) << Row(ansi) << ", limit " << how.openFilesLimit << "\n" << call.err;
        ASSERT_EQ(call.lines.size(), 3u) << call.err;
        for (const std::string& line : call.lines) EXPECT_NE(line.find("Finished."), std::string::npos) << line;
        for (const char* name : {"a-J.txt", "b-J.txt", "c-J.txt"}) EXPECT_TRUE(fs::exists(dir / name)) << name;
    }
}

// The hidden files a run leaves when it is killed: the result, named but not yet
// renamed over the old output, or (where the file system has no files without names)
// the result being written. The next run in the folder removes them, and nothing
// else: not a hidden file of a process that still runs, not one of another form, not
// a folder.
TEST(GroupFaults, HiddenFilesOfAKilledRunAreClearedByTheNext)
{
    struct Case {
        const char* why;
        std::vector<std::string> shim;
    };
    const Case cases[] = {
        {"killed between naming and renaming", ShimEnv("TOLVERN_SHIM_KILL_AT_RENAME=1")},
        {"killed at the sync, without files without names", [] {
             std::vector<std::string> env = ShimEnv("TOLVERN_SHIM_NO_TMPFILE=1");
             env.push_back("TOLVERN_SHIM_KILL_AT_SYNC=1");
             return env;
         }()},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteFile(dir / "a.txt", "abcdef");
        WriteFile(dir / "a-J.txt", "old");
        WriteFile(dir / "b.txt", "ghijkl");
        Child killed;
        killed.env = c.shim;
        const int status = WaitFor(StartCli({"--yes", "--count=3", (dir / "a.txt").string()}, killed));
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << c.why;
        std::string left;
        for (const auto& [name, what] : Take(dir.path()))
            if (name.starts_with(".tolvern-")) left = name;
        ASSERT_FALSE(left.empty()) << c.why << ": the kill left no hidden file";

        // The same form, but of a process that runs (this one), and other things.
        const std::size_t pidAt = left.find('-', std::string(".tolvern-").size()) + 1;
        const std::size_t pidEnd = left.find('-', pidAt);
        const std::string live = left.substr(0, pidAt) + std::to_string(getpid()) + left.substr(pidEnd);
        WriteFile(dir / live, "a live run's");
        WriteFile(dir / ".tolvern-abcdefgh.tmp", "another form");
        fs::create_directory(dir / (left.substr(0, pidEnd) + "-zzzzzzzz.tmp"));
        Snapshot expected = Take(dir.path());
        expected.erase(left);
        expected["b-J.txt"] = "0644 ghi\r\njkl";

        const Call next = RunCli({"--yes", "--count=3", (dir / "b.txt").string()});
        EXPECT_EQ(next.status, 0) << next.err;
        EXPECT_TRUE(Take(dir.path()) == expected) << c.why;
    }
}

}  // namespace
}  // namespace tolvern
