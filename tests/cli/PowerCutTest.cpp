// A power cut right after tolvern-cli ends. The run works on a small ext4 file system
// of its own (an image on a loop device), which is then shut down without writing its
// journal, as a power cut leaves it, and mounted again. Every output whose status line
// said 終了 must then be there and whole; every other output must be as it was before
// the run (absent, or its old content). Needs root and a loop device: without them the
// tests are skipped, except under CI=true, where they fail.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/CaseName.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace tolvern {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// ext4's shutdown call, and its flag that drops what the journal has not yet written
// (the kernel's own header is not installed everywhere).
constexpr unsigned long kExt4Shutdown = _IOR('X', 125, std::uint32_t);
constexpr std::uint32_t kShutdownNoLogFlush = 0x2;

std::string Reason(const std::string& what, int error = errno)
{
    return what + ": " + std::strerror(error);
}

// The program in PATH or in the system folders root's PATH has; "" when there is none.
std::string FindProgram(const std::string& name)
{
    std::vector<std::string> dirs;
    if (const char* path = std::getenv("PATH")) {
        std::string all = path;
        for (std::size_t at = 0, end; at <= all.size(); at = end + 1) {
            end = all.find(':', at);
            if (end == std::string::npos) end = all.size();
            dirs.push_back(all.substr(at, end - at));
        }
    }
    for (const char* dir : {"/usr/sbin", "/sbin"}) dirs.push_back(dir);
    for (const std::string& dir : dirs) {
        const std::string candidate = dir + "/" + name;
        if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

// A small ext4 file system in a sparse image, on a loop device, mounted in a folder of
// its own. Everything it set up is undone when it goes, however the test ended.
class Ext4Image {
public:
    ~Ext4Image()
    {
        if (mounted_ && umount(mountPoint().c_str()) != 0) umount2(mountPoint().c_str(), MNT_DETACH);
        if (loopFd_ >= 0) {
            ioctl(loopFd_, LOOP_CLR_FD, 0);
            close(loopFd_);
        }
        if (imageFd_ >= 0) close(imageFd_);
    }

    // Makes the file system and mounts it; what is missing for that, or "".
    std::string Attach()
    {
        if (geteuid() != 0) return "needs root (to attach a loop device and mount it)";
        const std::string mkfs = FindProgram("mkfs.ext4");
        if (mkfs.empty()) return "no mkfs.ext4 (e2fsprogs)";
        const fs::path image = dir_ / "ext4.img";
        imageFd_ = open(image.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (imageFd_ < 0 || ftruncate(imageFd_, 64 << 20) != 0) return Reason("cannot make the image");
        const testing::CliRun made = testing::RunProcess(
            mkfs, {"-q", "-E", "lazy_itable_init=0,lazy_journal_init=0", image.string()}, std::chrono::seconds(60));
        if (made.exitCode != 0) return "mkfs.ext4 failed: " + made.err;
        if (std::string why = AttachLoop(); !why.empty()) return why;
        fs::create_directory(mountPoint());
        if (std::string why = Mount(); !why.empty()) return why;
        return "";
    }

    fs::path mountPoint() const { return dir_ / "mnt"; }

    // Puts everything written so far on the disk, as before a run.
    std::string Sync() const
    {
        const int fd = open(mountPoint().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return Reason("cannot open the mount point");
        const bool synced = syncfs(fd) == 0;
        const int error = errno;
        close(fd);
        return synced ? "" : Reason("syncfs", error);
    }

    // The power cut: the file system stops at once, what its journal has not written
    // is lost, and it is mounted again from what the disk holds.
    std::string Cut()
    {
        const int fd = open(mountPoint().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return Reason("cannot open the mount point");
        std::uint32_t flags = kShutdownNoLogFlush;
        const bool shut = ioctl(fd, kExt4Shutdown, &flags) == 0;
        const int error = errno;
        close(fd);
        if (!shut) return Reason("ext4 shutdown", error);
        if (umount(mountPoint().c_str()) != 0) return Reason("umount after the shutdown");
        mounted_ = false;
        return Mount();
    }

private:
    std::string AttachLoop()
    {
        const int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
        if (control < 0) return Reason("no loop device (/dev/loop-control)");
        std::string why = "no free loop device";
        // Another program may take the free device first: then the next one is asked for.
        for (int attempt = 0; attempt < 10 && loopFd_ < 0; ++attempt) {
            const int number = ioctl(control, LOOP_CTL_GET_FREE);
            if (number < 0) {
                why = Reason("no free loop device");
                break;
            }
            loopDevice_ = "/dev/loop" + std::to_string(number);
            const int fd = open(loopDevice_.c_str(), O_RDWR | O_CLOEXEC);
            if (fd < 0) {
                why = Reason("cannot open " + loopDevice_);
                continue;
            }
            loop_config config{};
            config.fd = static_cast<std::uint32_t>(imageFd_);
            // Should the test end before its clean-up, the device still goes free with
            // its last user.
            config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
            if (ioctl(fd, LOOP_CONFIGURE, &config) == 0) {
                loopFd_ = fd;
            } else {
                why = Reason("cannot attach the image to " + loopDevice_);
                close(fd);
                if (errno != EBUSY) break;
            }
        }
        close(control);
        return loopFd_ >= 0 ? "" : why;
    }

    // A journal commit of its own every 60 s rather than 5: what is on the disk after
    // the cut is then what the run itself put there.
    std::string Mount()
    {
        if (mount(loopDevice_.c_str(), mountPoint().c_str(), "ext4", 0, "commit=60") != 0)
            return Reason("cannot mount " + loopDevice_ + " as ext4");
        mounted_ = true;
        return "";
    }

    TempDir dir_;  // the image and the mount point
    int imageFd_ = -1;
    int loopFd_ = -1;
    std::string loopDevice_;
    bool mounted_ = false;
};

// A Japanese text of `chars` characters for input `seed`: hiragana with 。 and CR LF
// here and there, in UTF-8 or code page 932 (where the hiragana are in the same order).
std::string JapaneseText(unsigned seed, std::size_t chars, bool ansi)
{
    std::mt19937 random(seed);
    std::string text;
    for (std::size_t i = 0; i < chars; ++i) {
        const unsigned pick = random() % 100;
        if (pick < 4) {
            text += ansi ? "\x81\x42" : "。";
        } else if (pick < 6) {
            text += "\r\n";
        } else {
            const unsigned kana = random() % 83;  // ぁ (U+3041, 82 9F) to ん (U+3093, 82 F1)
            if (ansi) {
                text += '\x82';
                text += static_cast<char>(0x9F + kana);
            } else {
                const unsigned cp = 0x3041 + kana;
                text += static_cast<char>(0xE0 | (cp >> 12));
                text += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                text += static_cast<char>(0x80 | (cp & 0x3F));
            }
        }
    }
    return text;
}

// One call of tolvern-cli on a set of files.
struct Case {
    const char* name;
    bool ansi;
    bool yes;           // without it (and without a terminal) old outputs stay
    int files;
    int oldEvery;       // every oldEvery-th file has an old output (0: none)
    bool subfolder;     // the second half of the files is in a folder below
    std::size_t large;  // the first file's length in characters (0: as the others)
    std::vector<std::string> options;
};

// The files of a case, relative to the folder they are in.
struct Files {
    std::vector<std::string> inputs, outputs;
    std::vector<std::string> old;  // an output's content before the run; "" for none
};

Files Lay(const Case& c)
{
    Files f;
    for (int i = 0; i < c.files; ++i) {
        const std::string base = (c.subfolder && i >= c.files / 2 ? "sub/f" : "f") + std::to_string(i);
        f.inputs.push_back(base + ".txt");
        f.outputs.push_back(base + "-J.txt");
        f.old.push_back(c.oldEvery > 0 && i % c.oldEvery == 0 ? "the old result of " + base : "");
    }
    return f;
}

void Write(const Case& c, const Files& f, const fs::path& dir)
{
    if (c.subfolder) fs::create_directory(dir / "sub");
    for (int i = 0; i < c.files; ++i) {
        const std::size_t chars = i == 0 && c.large > 0 ? c.large : 200 + 37 * static_cast<std::size_t>(i);
        WriteFile(dir / f.inputs[i], JapaneseText(static_cast<unsigned>(i + 1), chars, c.ansi));
        if (!f.old[i].empty()) WriteFile(dir / f.outputs[i], f.old[i]);
    }
}

struct Said {
    bool ranToTheEnd = false;
    std::vector<std::string> lines;  // the status lines, in the order of the files
    std::string err;
};

Said RunOn(const Case& c, const Files& f, const fs::path& dir)
{
    std::vector<std::string> args{"--count=40"};
    if (c.yes) args.push_back("--yes");
    if (c.ansi) args.push_back("--ansi");
    args.insert(args.end(), c.options.begin(), c.options.end());
    for (const std::string& input : f.inputs) args.push_back((dir / input).string());
    const testing::CliRun run = testing::RunProcess(TOLVERN_CLI_PATH, args, std::chrono::seconds(120));
    Said said{run.finished && !run.signalled, {}, run.err};
    for (std::size_t at = 0, end; at < run.err.size(); at = end + 1) {
        end = run.err.find('\n', at);
        if (end == std::string::npos) end = run.err.size();
        said.lines.push_back(run.err.substr(at, end - at));
    }
    return said;
}

bool Finished(const Said& said, const fs::path& dir, const std::string& input, int i)
{
    return said.lines[i].starts_with((dir / input).string() + ": Finished.");
}

// What is at `path`: its bytes, or nullopt where there is nothing.
std::optional<std::string> Content(const fs::path& path)
{
    if (!fs::is_regular_file(path)) return std::nullopt;
    return ReadFile(path);
}

// Every name below `dir` but the file system's own lost+found.
std::set<std::string> Names(const fs::path& dir)
{
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string name = fs::relative(e.path(), dir).string();
        if (!name.starts_with("lost+found")) names.insert(name);
    }
    return names;
}

class PowerCut : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        oldUmask_ = umask(022);
        const std::string missing = image_.Attach();
        if (missing.empty()) return;
        const char* ci = std::getenv("CI");
        if (ci && std::string(ci) == "true") FAIL() << "a power cut needs an ext4 image on a loop device: " << missing;
        GTEST_SKIP() << "no power cut here: " << missing;
    }
    void TearDown() override { umask(oldUmask_); }

    Ext4Image image_;
    mode_t oldUmask_ = 0;
};

TEST_P(PowerCut, EveryFinishedResultSurvivesAndNoOtherOutputChanges)
{
    const Case& c = GetParam();
    const Files f = Lay(c);

    // What the same call gives on an ordinary folder.
    TempDir plain;
    Write(c, f, plain.path());
    const Said reference = RunOn(c, f, plain.path());
    ASSERT_TRUE(reference.ranToTheEnd) << reference.err;
    ASSERT_EQ(reference.lines.size(), f.inputs.size()) << reference.err;

    const fs::path dir = image_.mountPoint();
    Write(c, f, dir);
    ASSERT_EQ(image_.Sync(), "");
    const std::set<std::string> before = Names(dir);
    const Said said = RunOn(c, f, dir);
    ASSERT_TRUE(said.ranToTheEnd) << said.err;
    ASSERT_EQ(said.lines.size(), f.inputs.size()) << said.err;

    // Each output as the run left it, and as it must be after the cut.
    std::vector<std::optional<std::string>> expected;
    std::set<std::string> expectedNames = before;
    int finished = 0;
    for (int i = 0; i < c.files; ++i) {
        const std::string& output = f.outputs[i];
        if (Finished(said, dir, f.inputs[i], i)) {
            ++finished;
            ASSERT_TRUE(Finished(reference, plain.path(), f.inputs[i], i)) << reference.lines[i];
            expected.push_back(ReadFile(plain / output));
            ASSERT_NE(expected.back(), f.old[i]) << output;
            expectedNames.insert(output);
        } else {
            expected.push_back(f.old[i].empty() ? std::nullopt : std::optional(f.old[i]));
        }
        ASSERT_EQ(Content(dir / output), expected.back()) << output << " before the cut: " << said.lines[i];
    }
    EXPECT_GT(finished, 0) << said.err;

    ASSERT_EQ(image_.Cut(), "");

    int gone = 0, reverted = 0, torn = 0;
    std::string which;
    for (int i = 0; i < c.files; ++i) {
        const std::optional<std::string> now = Content(dir / f.outputs[i]);
        if (now == expected[i]) continue;
        std::string what;
        if (!now) {
            ++gone;
            what = "gone";
        } else if (*now == f.old[i]) {
            ++reverted;
            what = "its old content";
        } else {
            ++torn;
            what = std::to_string(now->size()) + " bytes of something else";
        }
        if (gone + reverted + torn <= 10) which += "\n  " + f.outputs[i] + ": " + what + " (" + said.lines[i] + ")";
    }
    EXPECT_EQ(gone + reverted + torn, 0)
        << "of " << c.files << " outputs (" << finished << " reported 終了), after the cut " << gone
        << " were gone, " << reverted << " had their old content again and " << torn
        << " held something else; the first:" << which;
    EXPECT_EQ(Names(dir), expectedNames) << "the files after the cut";
}

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

// One file and groups of files, new outputs and replaced ones, the UTF-8 mode (with its
// copy) and --ansi, a large file beside small ones, two folders, old outputs left as
// they are without --yes, the second pipeline, more files than one group holds.
INSTANTIATE_TEST_SUITE_P(
    Calls, PowerCut,
    ::testing::Values(
        Case{"OneNewFile", false, true, 1, 0, false, 0, {}},
        Case{"OneReplacedFileAnsi", true, true, 1, 1, false, 0, {}},
        Case{"FortyFilesInTwoFolders", false, true, 40, 3, true, 1 << 20, {}},
        Case{"FortyFilesInTwoFoldersAnsi", true, true, 40, 3, true, 1 << 20, {}},
        Case{"FortyFilesOldOnesKept", false, false, 40, 3, false, 0, {}},
        Case{"FortyFilesWithRules", false, true, 40, 4, true, 0, {"--kinsoku", "--output-encoding=utf-8"}},
        Case{"ThreeHundredFilesInGroupsAnsi", true, true, 300, 7, false, 0, {}}),
    testing::NamedBy<&Case::name>());

}  // namespace
}  // namespace tolvern
