// Hostile inputs through tolvern-cli, each run as a process on real files in a
// folder of its own. Every one must end with a clear message or a correct result:
// never a crash, never a hang, never a changed input, never a stray file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <random>

#include "support/ChildProcess.h"
#include "support/TempDir.h"
#include "support/ReferenceWrap.h"
#include "run/Utf8PrePass.h"

namespace tolvern {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Generous: a hang is a run that never ends, and sanitizer builds are slow.
constexpr std::chrono::seconds kAllowed{120};
constexpr const char* kFinished = "Finished.";
constexpr const char* kCannotRead = "Cannot open the input file.";
constexpr const char* kCannotWrite = "Cannot open the output file.";

struct HostileCase {
    const char* name;
    std::string fileName;  // UTF-8, as typed on the command line
    // Makes the input (and anything beside it) in the case's folder.
    std::function<void(const fs::path& folder, const fs::path& input)> create;
    bool utf8;
    WrapSettings settings;
    const char* refusal = nullptr;  // what a refused run says; null when the run must finish
    std::string outputName = {};  // the "-J" file of a finished run
    bool unprivileged = false;   // run as an ordinary user, for whom permissions hold
};

// What the folder holds: name to type and contents, for "nothing changed".
std::map<std::string, std::string> Snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> entries;
    for (const auto& e : fs::directory_iterator(folder)) {
        struct stat info {};
        lstat(e.path().c_str(), &info);
        std::string what = std::to_string(info.st_mode) + " " + std::to_string(info.st_mtim.tv_sec) + "." +
                           std::to_string(info.st_mtim.tv_nsec) + " ";
        if (S_ISREG(info.st_mode)) what += ReadFile(e.path());
        entries[e.path().filename().string()] = what;
    }
    return entries;
}

// What the run must write: the plain models of the pre-pass and the engine.
std::string ExpectedOutput(const HostileCase& c, const std::string& input)
{
    std::string text = input;
    if (c.utf8) {
        if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
        text = Utf8ToAnsi(text);
    }
    return reference::ReferenceWrap(text, c.settings);
}

std::vector<std::string> Options(const HostileCase& c)
{
    std::vector<std::string> o = {"--count=" + std::to_string(c.settings.limit), c.utf8 ? "--utf8" : "--ansi"};
    if (c.settings.breakAtFullStop) o.push_back("--full-stop");
    if (c.settings.keepLineEnds) o.push_back("--keep-line-ends");
    if (c.settings.countHalfWidth) o.push_back("--half-width");
    return o;
}

void Write(const fs::path& p, const std::string& bytes) { WriteFile(p, bytes); }

std::string RandomBytes(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng() & 0xFF);
    return s;
}

std::string OnlyLeadBytes(std::size_t n)
{
    std::string s;
    while (s.size() < n) {
        for (int b = 0x81; b <= 0x9F; ++b) s += static_cast<char>(b);
        for (int b = 0xE0; b <= 0xEF; ++b) s += static_cast<char>(b);
    }
    return s;
}

// One line of about 50 MB: Japanese and ASCII in code page 932, no line end.
std::string LongLine()
{
    const std::string unit = Utf8ToAnsi("長い一行、改行なし。Japanese text with ASCII ｶﾀｶﾅ ");
    std::string s;
    s.reserve(50u << 20);
    while (s.size() < (50u << 20)) s += unit;
    return s;
}

std::vector<HostileCase> Cases()
{
    const WrapSettings half40{40, false, false, true}, allFlags40{40, true, true, true}, chars3{3, false, false, false};
    auto file = [](std::string bytes) {
        return [bytes](const fs::path&, const fs::path& input) { Write(input, bytes); };
    };
    auto fileWithTwin = [](std::string twinName) {
        return [twinName](const fs::path& folder, const fs::path& input) {
            Write(input, "the file named on the command line");
            Write(folder / twinName, "a different file whose name the first one's looks like in 932");
        };
    };
    auto folder = [](const fs::path&, const fs::path& input) { fs::create_directory(input); };
    auto fifo = [](const fs::path&, const fs::path& input) { ASSERT_EQ(mkfifo(input.c_str(), 0644), 0); };
    auto readOnlyFolder = [](const fs::path& folder, const fs::path& input) {
        Write(input, "abcdef\r\nghi");
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    };

    return {
        {"binary file, ANSI", "data.bin", file(RandomBytes(300000, 1)), false, half40, nullptr, "data-J.bin"},
        {"binary file, UTF-8", "data.bin", file(RandomBytes(300000, 2)), true, allFlags40, nullptr, "data-J.bin"},
        {"empty file, ANSI", "empty.txt", file(""), false, half40, nullptr, "empty-J.txt"},
        {"empty file, UTF-8", "empty.txt", file(""), true, half40, nullptr, "empty-J.txt"},
        {"only lead bytes, ANSI", "lead.txt", file(OnlyLeadBytes(200000)), false, chars3, nullptr, "lead-J.txt"},
        {"only lead bytes, UTF-8", "lead.txt", file(OnlyLeadBytes(200000)), true, half40, nullptr, "lead-J.txt"},
        {"only CR, ANSI", "cr.txt", file(std::string(100000, '\r')), false, allFlags40, nullptr, "cr-J.txt"},
        {"only CR, UTF-8", "cr.txt", file(std::string(100000, '\r')), true, chars3, nullptr, "cr-J.txt"},
        {"a line of 50 MB", "long.txt", file(LongLine()), false, half40, nullptr, "long-J.txt"},
        {"name with é, its best-fit twin beside it", "café.txt", fileWithTwin("cafe.txt"), true, half40, nullptr,
         "café-J.txt"},
        {"emoji name, a '?' twin beside it", "\xF0\x9F\x98\x80.txt", fileWithTwin("?.txt"), false, half40,
         nullptr, "\xF0\x9F\x98\x80-J.txt"},
        {"name that is not UTF-8", "\x83\x5C.txt", file("abc"), false, half40, nullptr, "\x83\x5C-J.txt"},
        {"folder as input, ANSI", "folder.txt", folder, false, half40, kCannotRead},
        {"folder as input, UTF-8", "folder.txt", folder, true, half40, kCannotRead},
        {"FIFO without a writer, ANSI", "pipe.txt", fifo, false, half40, kCannotRead},
        {"FIFO without a writer, UTF-8", "pipe.txt", fifo, true, half40, kCannotRead},
        {"read-only folder for the output, ANSI", "in.txt", readOnlyFolder, false, half40, kCannotWrite, {}, true},
        {"read-only folder for the output, UTF-8", "in.txt", readOnlyFolder, true, half40, kCannotWrite, {}, true},
    };
}

// A copy of the program that an unprivileged user can reach, and the prefix that
// runs it as that user (when the tests run as root, permissions would not hold).
struct Runner {
    TempDir bin;
    std::string program = TOLVERN_CLI_PATH;
    std::vector<std::string> prefix;

    explicit Runner(bool unprivileged)
    {
        if (!unprivileged || geteuid() != 0) return;
        prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        fs::permissions(bin.path(), fs::perms::all);
        fs::copy_file(program, bin / "tolvern-cli");
        program = (bin / "tolvern-cli").string();
    }
};

TEST(HostileInput, EachEndsWithAMessageOrTheRightResult)
{
    for (const HostileCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fs::permissions(dir.path(), fs::perms::all);
        const fs::path folder = dir / "case";
        fs::create_directory(folder);
        fs::permissions(folder, fs::perms::all);
        const fs::path input = folder / c.fileName;
        c.create(folder, input);
        const auto before = Snapshot(folder);
        const std::string inputBytes = fs::is_regular_file(input) ? ReadFile(input) : "";

        Runner runner(c.unprivileged);
        std::vector<std::string> args = Options(c);
        args.push_back(input.string());
        const testing::CliRun run = testing::RunProcess(runner.program, args, kAllowed, runner.prefix);

        ASSERT_TRUE(run.finished) << "the run did not end";
        EXPECT_FALSE(run.signalled) << run.err;
        auto after = Snapshot(folder);
        if (c.refusal) {
            EXPECT_EQ(run.exitCode, 1) << run.err;
            EXPECT_NE(run.err.find(c.refusal), std::string::npos) << "said: " << run.err;
        } else {
            EXPECT_EQ(run.exitCode, 0) << run.err;
            EXPECT_NE(run.err.find(kFinished), std::string::npos) << "said: " << run.err;
            ASSERT_EQ(after.count(c.outputName), 1u) << "no output " << c.outputName;
            EXPECT_TRUE(ReadFile(folder / c.outputName) == ExpectedOutput(c, inputBytes))
                << "the output differs from the plain models";
            after.erase(c.outputName);
        }
        EXPECT_TRUE(after == before) << "the folder's files changed, or a stray file was left";
        fs::permissions(folder, fs::perms::all);
    }
}

#if !defined(__SANITIZE_ADDRESS__)
// Memory does not grow with the input: a 50 MB line takes no more than a tiny file.
// The peak is measured by time(1), which starts the program from a small process of
// its own (a child started from this large test process would count its size).
TEST(HostileInput, MemoryDoesNotGrowWithTheInput)
{
    TempDir dir;
    WriteFile(dir / "small.txt", Utf8ToAnsi("短い。\r\n"));
    WriteFile(dir / "long.txt", LongLine());
    for (const char* name : {"small.txt", "long.txt"}) {
        for (const char* mode : {"--ansi", "--utf8"}) {
            SCOPED_TRACE(std::string(name) + " " + mode);
            const fs::path peak = dir / "peak";
            const testing::CliRun run = testing::RunProcess(
                "/usr/bin/time", {"-f", "%M", "-o", peak.string(), TOLVERN_CLI_PATH, "--count=40", "--half-width",
                                  "--yes", mode, (dir / name).string()},
                kAllowed);
            ASSERT_TRUE(run.finished && run.exitCode == 0) << run.err;
            const long kilobytes = std::stol(ReadFile(peak));
            EXPECT_GT(kilobytes, 0);
            EXPECT_LT(kilobytes, 16 * 1024);
        }
    }
}
#endif

}  // namespace
}  // namespace tolvern
