#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <set>

#include "support/TempDir.h"
#include "support/ReferenceWrap.h"
#include "codepage/AnsiText.h"
#include "run/Run.h"
#include "run/StatusTexts.h"
#include "run/Utf8PrePass.h"

namespace tolvern {
namespace {

namespace fs = std::filesystem;
using testing::Listing;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Records what the run shows and answers its questions from a script.
class ScriptedHost : public RunHost {
public:
    void ShowStatus(StatusId id, const std::string& text, const RunError& why) override
    {
        ids.push_back(id);
        texts.push_back(text);
        reasons.push_back(why);
        if (told) *told += name + ": " + AnsiToUtf8(text) + "\n";
    }
    void RunSettled(RunOutcome) override
    {
        if (told) *told += name + " settled\n";
    }
    bool ConfirmOverwrite(const std::string& question) override
    {
        questions.push_back(question);
        if (whileAsked) whileAsked();
        if (answers.empty()) ADD_FAILURE() << "unexpected overwrite question";
        const bool yes = answers.empty() || answers.front();
        if (!answers.empty()) answers.pop_front();
        return yes;
    }
    std::string LastText() const { return texts.empty() ? "(none)" : AnsiToUtf8(texts.back()); }

    std::vector<StatusId> ids;
    std::vector<std::string> texts;
    std::vector<RunError> reasons;
    std::vector<std::string> questions;
    std::deque<bool> answers;
    std::function<void()> whileAsked;  // what happens on disk while the question is open
    // Where the statuses of several hosts are noted in the order they come, with
    // this host's name.
    std::string* told = nullptr;
    std::string name;
};

// In code page 932 the second byte of both ソ and 表 is 5C, a backslash, so code that looks at
// single bytes would stumble here.
const std::string kJapanese = "日本語の文章です。二行目は少し長くなります、ソースとコードの表。\r\n三行目\r\n";

// The path is converted to code page 932 because the request carries it in that form. The three
// wrapping options keep the defaults of RunRequest unless a test sets them.
RunRequest Request(const fs::path& input, std::string count, InputMode mode)
{
    RunRequest r;
    r.droppedPath = Utf8ToAnsiText(input.string());
    r.countText = std::move(count);
    r.mode = mode;
    return r;
}

// What a report holds, in one line, for comparing runs.
std::string Described(const text::TextReport& r)
{
    std::string said = "unwritable " + std::to_string(r.unwritable) + " invalid " + std::to_string(r.invalid) +
                       " at " + std::to_string(r.firstInvalid.line) + ":" + std::to_string(r.firstInvalid.column) +
                       " utf16 " + std::to_string(static_cast<int>(r.utf16)) + " lone " +
                       std::to_string(r.loneLineEnds) + " read as " + text::EncodingName(r.readAs) + " looks like " +
                       (r.looksLike ? text::EncodingName(*r.looksLike) : "-");
    for (const text::TextPlace& place : r.unwritableAt)
        said += " " + std::to_string(place.line) + ":" + std::to_string(place.column) + "=" +
                std::to_string(static_cast<unsigned>(place.cps[0]));
    return said;
}

// The limit is passed as a number instead of being read from r.countText, so that a mistake in
// parsing the count cannot slip into the expected text as well.
std::string Expected(const std::string& ansiText, const RunRequest& r, std::int32_t limit)
{
    return reference::ReferenceWrap(ansiText, WrapSettings{limit, r.breakAtFullStop, r.keepLineEnds, r.countHalfWidth});
}

// The bits of flags select the options: 5, for example, sets breakAtFullStop and countHalfWidth
// but not keepLineEnds. The input starts with a byte-order mark while the expected text is built
// without one, so the run has to drop it.
TEST(ExecuteRun, Utf8RunWithEachOption)
{
    TempDir dir;
    const fs::path input = dir / "memo.txt";
    WriteFile(input, "\xEF\xBB\xBF" + kJapanese + kJapanese);
    const std::string ansi = Utf8ToAnsi(kJapanese + kJapanese);

    for (int flags = 0; flags < 8; ++flags) {
        RunRequest r = Request(input, "7", InputMode::Utf8);
        r.breakAtFullStop = flags & 1;
        r.keepLineEnds = flags & 2;
        r.countHalfWidth = flags & 4;
        ScriptedHost host;
        host.answers = {true};  // from the second run on, the output exists
        EXPECT_EQ(ExecuteRun(r, host), RunOutcome::Finished) << host.LastText();
        EXPECT_EQ(host.ids, std::vector<StatusId>{StatusId::Finished});
        EXPECT_EQ(host.texts.back(), StatusText(StatusId::Finished));
        // The first pass finds no output file and must not ask; the later passes find the one left
        // by the pass before.
        EXPECT_EQ(host.questions.size(), flags == 0 ? 0u : 1u);
        EXPECT_TRUE(ReadFile(dir / "memo-J.txt") == Expected(ansi, r, 7)) << "flags " << flags;
        EXPECT_EQ(Listing(dir.path()), "memo-J.txt memo.txt ") << "the temporary file is gone";
    }
}

// The three mark bytes stay in the text given to the reference model, so they must be wrapped and
// written like other bytes. The count is typed in full-width digits and has to be read as 10.
TEST(ExecuteRun, AnsiRunReadsBytesAsTheyAre)
{
    TempDir dir;
    const fs::path input = dir / "sjis.txt";
    const std::string bytes = "\xEF\xBB\xBF" + Utf8ToAnsi(kJapanese);  // no BOM is looked for
    WriteFile(input, bytes);
    RunRequest r = Request(input, "\x82\x50\x82\x4F", InputMode::Ansi);  // １０
    r.countHalfWidth = true;
    ScriptedHost host;
    EXPECT_EQ(ExecuteRun(r, host), RunOutcome::Finished) << host.LastText();
    EXPECT_EQ(ReadFile(dir / "sjis-J.txt"), Expected(bytes, r, 10));
    EXPECT_EQ(Listing(dir.path()), "sjis-J.txt sjis.txt ") << "no temporary file in ANSI mode";
}

// The input is readable, so the empty count alone stops the run. The host has no answers, so an
// overwrite question would fail the test too.
TEST(ExecuteRun, EmptyCountStopsFirst)
{
    TempDir dir;
    WriteFile(dir / "a.txt", "abc");
    ScriptedHost host;
    EXPECT_EQ(ExecuteRun(Request(dir / "a.txt", "", InputMode::Utf8), host), RunOutcome::Failed);
    EXPECT_EQ(host.ids, std::vector<StatusId>{StatusId::EnterCount});
    EXPECT_EQ(AnsiToUtf8(host.texts[0]), "改行する文字数を入れてください。");
    EXPECT_EQ(Listing(dir.path()), "a.txt ");
}

// Declining shows no status at all and leaves the old output byte for byte. Agreeing replaces it:
// "abcdef" at 3 characters per line becomes "abc", a line end and "def", with no line end added
// after the last line.
TEST(ExecuteRun, OverwriteQuestionNoChangesNothingYesOverwrites)
{
    TempDir dir;
    WriteFile(dir / "a.txt", "abcdef");
    WriteFile(dir / "a-J.txt", "old");
    {
        ScriptedHost host;
        host.answers = {false};
        EXPECT_EQ(ExecuteRun(Request(dir / "a.txt", "3", InputMode::Utf8), host), RunOutcome::Declined);
        EXPECT_TRUE(host.ids.empty()) << "the label keeps its text";
        ASSERT_EQ(host.questions.size(), 1u);
        EXPECT_EQ(AnsiToUtf8(host.questions[0]), "ファイルを上書きします。");
        EXPECT_EQ(ReadFile(dir / "a-J.txt"), "old");
        EXPECT_EQ(Listing(dir.path()), "a-J.txt a.txt ");
    }
    {
        ScriptedHost host;
        host.answers = {true};
        EXPECT_EQ(ExecuteRun(Request(dir / "a.txt", "3", InputMode::Utf8), host), RunOutcome::Finished);
        EXPECT_EQ(ReadFile(dir / "a-J.txt"), "abc\r\ndef");
    }
}

// The answer is about the file that was there: one put in its place meanwhile brings
// the dialog's question again, and No leaves that file as it is.
TEST(ExecuteRun, AnotherFileInPlaceOfTheOneAgreedToBringsTheQuestionAgain)
{
    for (bool second : {false, true}) {
        for (InputMode mode : {InputMode::Utf8, InputMode::Ansi}) {
            TempDir dir;
            WriteFile(dir / "a.txt", "abcdef");
            WriteFile(dir / "a-J.txt", "old");
            ScriptedHost host;
            host.answers = {true, second};
            // Called at both questions, but it must swap the file just once. At the first, a-J.txt
            // still holds "old" and is replaced; at the second it holds "someone's notes", so the
            // guard returns and the second answer applies to the file then in place.
            host.whileAsked = [&dir] {
                if (fs::exists(dir / "notes.txt") || ReadFile(dir / "a-J.txt") != "old") return;
                WriteFile(dir / "notes.txt", "someone's notes");
                // Renaming puts a different file at the path, where writing into a-J.txt would
                // only have changed the contents of the same one.
                fs::rename(dir / "notes.txt", dir / "a-J.txt");
            };
            const RunOutcome outcome = ExecuteRun(Request(dir / "a.txt", "3", mode), host);
            // With second false the run is declined and the notes survive; with true they are
            // overwritten, because that answer was given about them.
            EXPECT_EQ(outcome, second ? RunOutcome::Finished : RunOutcome::Declined);
            ASSERT_EQ(host.questions.size(), 2u);
            EXPECT_EQ(AnsiToUtf8(host.questions[1]), "ファイルを上書きします。");
            EXPECT_EQ(ReadFile(dir / "a-J.txt"), second ? "abc\r\ndef" : "someone's notes");
            EXPECT_EQ(Listing(dir.path()), "a-J.txt a.txt ");
        }
    }
}

// A folder at the output path brings the question like a file does, but agreeing cannot help:
// opening it for writing fails. The folder must remain, and in UTF-8 mode the temporary file must
// be gone as well.
TEST(ExecuteRun, FolderAtTheOutputPath)
{
    for (InputMode mode : {InputMode::Utf8, InputMode::Ansi}) {
        TempDir dir;
        WriteFile(dir / "a.txt", "abc");
        fs::create_directory(dir / "a-J.txt");
        ScriptedHost host;
        host.answers = {true};
        EXPECT_EQ(ExecuteRun(Request(dir / "a.txt", "3", mode), host), RunOutcome::Failed);
        EXPECT_EQ(host.questions.size(), 1u);
        EXPECT_EQ(host.ids, std::vector<StatusId>{StatusId::OutputOpenFailed});
        EXPECT_EQ(AnsiToUtf8(host.texts[0]), "書き込みファイルをオープンできません。");
        EXPECT_EQ(Listing(dir.path()), "a-J.txt a.txt ");
    }
}

// Runs in `dir` as the current directory, as a dialog with nothing dropped does.
class InDirectory {
public:
    // saved_ is initialized before the body changes the directory, so it holds the old one for the
    // destructor to restore.
    explicit InDirectory(const fs::path& dir) : saved_(fs::current_path()) { fs::current_path(dir); }
    ~InDirectory() { fs::current_path(saved_); }

private:
    fs::path saved_;
};

TEST(ExecuteRun, UnreadableInputCreatesAndEmptiesNothing)
{
    TempDir dir;
    // Declared after dir and so destroyed before it: the process leaves the folder before the
    // folder's own cleanup runs.
    InDirectory cd(dir.path());
    // This is the output path for "gone.txt". A run that opened its output before its input would
    // empty this file.
    WriteFile(dir / "gone-J.txt", "old result");

    struct Case {
        std::string dropped;
        InputMode mode;
        StatusId id;
        std::string text;
    };
    // The modes report an unreadable input differently: UTF-8 shows the drag prompt followed by
    // -1, while ANSI shows the dropped path itself, which is empty when nothing was dropped.
    const std::vector<Case> cases = {
        {"", InputMode::Utf8, StatusId::InputOpenFailed, "テキストファイルをここへドラッグします。-1"},
        {"", InputMode::Ansi, StatusId::InputPath, ""},
        {"gone.txt", InputMode::Utf8, StatusId::InputOpenFailed, "テキストファイルをここへドラッグします。-1"},
        {"gone.txt", InputMode::Ansi, StatusId::InputPath, "gone.txt"},
        {".", InputMode::Ansi, StatusId::InputPath, "."},  // a folder dropped as input
    };
    for (const auto& c : cases) {
        RunRequest r;
        r.droppedPath = c.dropped;
        r.countText = "10";
        r.mode = c.mode;
        ScriptedHost host;
        // The host would agree to overwriting, so the old result survives because the run fails,
        // not because of a refusal.
        host.answers = {true};
        EXPECT_EQ(ExecuteRun(r, host), RunOutcome::Failed) << "dropped '" << c.dropped << "'";
        ASSERT_EQ(host.ids.size(), 1u);
        EXPECT_EQ(host.ids[0], c.id) << "dropped '" << c.dropped << "'";
        EXPECT_EQ(AnsiToUtf8(host.texts[0]), c.text);
        EXPECT_EQ(Listing(dir.path()), "gone-J.txt ") << "dropped '" << c.dropped << "'";
        EXPECT_EQ(ReadFile(dir / "gone-J.txt"), "old result");
    }
}

// A group converted on several threads leaves what it leaves on one: the same files,
// statuses and reports, in the same order, whatever the inputs, modes and failures.
// So do the same runs cut into groups of random sizes, each prepared and converted
// while the one before it is synced.
TEST(ExecuteRunGroup, ConvertingAtOnceChangesNothing)
{
    const auto runGroup = [](const fs::path& dir, std::uint32_t seed, unsigned converters, bool inGroups) {
        std::mt19937 random(seed);
        const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        const std::string pieces[] = {"日本語の", "文章", "です。", "abc def ", "\r\n", "\n", "\x82\xA0", "\xFF", "、"};
        const int files = 24;
        std::vector<RunRequest> requests(files);
        std::vector<text::TextReport> reports(files);
        std::vector<ScriptedHost> hosts(files);
        std::vector<GroupedRun> runs;
        for (int i = 0; i < files; ++i) {
            const fs::path input = dir / ("f" + std::to_string(i) + ".txt");
            std::string body;
            for (int n = pick(300); n > 0; --n) body += pieces[pick(std::size(pieces))];
            switch (pick(12)) {
            case 0: break;  // no input: the run fails before it converts
            case 1:  // a folder at the output: the run fails once the question is answered
                fs::create_directory(dir / ("f" + std::to_string(i) + "-J.txt"));
                hosts[i].answers.push_back(true);
                [[fallthrough]];
            default: WriteFile(input, body);
            }
            if (pick(8) == 0 && fs::exists(input) && !fs::exists(dir / ("f" + std::to_string(i) + "-J.txt"))) {
                WriteFile(dir / ("f" + std::to_string(i) + "-J.txt"), "old");
                hosts[i].answers.push_back(pick(2) == 0);
            }
            RunRequest& r = requests[i];
            r = Request(input, std::to_string(1 + pick(30)), pick(2) == 0 ? InputMode::Utf8 : InputMode::Ansi);
            r.breakAtFullStop = pick(2) == 0;
            r.keepLineEnds = pick(2) == 0;
            r.countHalfWidth = pick(2) == 0;
            if (pick(3) == 0) {  // the second pipeline
                r.text.emplace();
                r.text->anyLineEnd = pick(2) == 0;
            }
            r.report = &reports[i];
            runs.push_back({&r, &hosts[i]});
        }
        std::string told;  // every status, in the order the hosts are told
        for (int i = 0; i < files; ++i) {
            hosts[i].told = &told;
            hosts[i].name = "f" + std::to_string(i);
        }
        std::vector<RunOutcome> outcomes;
        if (!inGroups) outcomes = ExecuteRunGroup(runs, converters);
        const auto finish = [&outcomes](RunGroup& group) {
            for (const RunOutcome outcome : group.Finish()) outcomes.push_back(outcome);
        };
        std::unique_ptr<RunGroup> before;
        for (std::size_t at = 0, n; inGroups && at < runs.size(); at += n) {
            n = std::min<std::size_t>(1 + pick(8), runs.size() - at);
            auto next = std::make_unique<RunGroup>(std::vector<GroupedRun>(runs.begin() + at, runs.begin() + at + n),
                                                   converters);
            if (before) finish(*before);
            before = std::move(next);
        }
        if (before) finish(*before);
        for (int i = 0; i < files; ++i) {
            told += std::to_string(static_cast<int>(outcomes[i])) + " " + hosts[i].LastText() + "\n";
            told += Described(reports[i]) + "\n";
        }
        std::set<fs::path> names;
        for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path());
        for (const fs::path& name : names)
            told += name.filename().string() + ": " + (fs::is_regular_file(name) ? ReadFile(name) : "(folder)") + "\n";
        for (std::size_t at; (at = told.find(dir.string())) != std::string::npos;) told.replace(at, dir.string().size(), "DIR");
        return told;
    };
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        TempDir one, four, groups;
        const std::string inTurn = runGroup(one.path(), seed, 1, false);
        EXPECT_EQ(inTurn, runGroup(four.path(), seed, 4, false)) << "seed " << seed;
        EXPECT_EQ(inTurn, runGroup(groups.path(), seed, 4, true)) << "seed " << seed;
    }
}

// The run has to pass over both taken names, a-temp.txt and a-temp1.txt. A check that follows
// links would see the dangling one as free, and writing through it would create "target"; the test
// therefore looks for that file as well.
TEST(ExecuteRun, TemporaryFileIsOurOwn)
{
    TempDir dir;
    WriteFile(dir / "a.txt", "abcdef");
    WriteFile(dir / "a-temp.txt", "someone's file");
    fs::create_symlink(dir / "target", dir / "a-temp1.txt");  // a dangling link is taken too
    ScriptedHost host;
    EXPECT_EQ(ExecuteRun(Request(dir / "a.txt", "3", InputMode::Utf8), host), RunOutcome::Finished)
        << host.LastText();
    EXPECT_EQ(ReadFile(dir / "a-J.txt"), "abc\r\ndef");
    EXPECT_EQ(ReadFile(dir / "a-temp.txt"), "someone's file");
    EXPECT_TRUE(fs::is_symlink(dir / "a-temp1.txt"));
    EXPECT_FALSE(fs::exists(dir / "target"));
    EXPECT_EQ(Listing(dir.path()), "a-J.txt a-temp.txt a-temp1.txt a.txt ");
}

TEST(ExecuteRun, ReadErrorIsNotSuccess)
{
    // Reading the start of a process's own memory file fails with an I/O error.
    if (!fs::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc/self/mem to fail a read";
    for (InputMode mode : {InputMode::Utf8, InputMode::Ansi}) {
        TempDir dir;
        // The link can be opened like an ordinary file, so the failure comes at the first read,
        // after the checks that stop a missing input. It must be reported as a read error, not
        // taken for an empty file.
        fs::create_symlink("/proc/self/mem", dir / "mem.txt");
        ScriptedHost host;
        EXPECT_EQ(ExecuteRun(Request(dir / "mem.txt", "3", mode), host), RunOutcome::Failed);
        EXPECT_EQ(host.ids, std::vector<StatusId>{StatusId::ReadError});
        EXPECT_EQ(AnsiToUtf8(host.texts.at(0)), "読み込み中にエラーが発生しました。");
        EXPECT_EQ(Listing(dir.path()), "mem.txt ") << "no output and no temporary file are left";
    }
}

// A small file system of its own fills up during the run.
class FullDisk : public ::testing::Test {
protected:
    // Skipping here also skips the test body, but TearDown still runs; mounted_ tells it whether
    // there is anything to unmount.
    void SetUp() override
    {
        if (mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, "size=64k") != 0)
            GTEST_SKIP() << "cannot mount a small tmpfs here (needs root and mount rights): "
                         << std::strerror(errno);
        mounted_ = true;
    }
    void TearDown() override
    {
        // TearDown runs before dir_ is destroyed, so the folder is no longer a mount point when
        // its cleanup comes.
        if (mounted_) umount(dir_.path().c_str());
    }
    TempDir dir_;
    bool mounted_ = false;
};

TEST_F(FullDisk, WriteErrorIsNotSuccess)
{
    // 24 KB in, 72 KB out at one character per line: the output cannot fit.
    const std::string text(24 * 1024, 'x');
    // The disk holds 64 KB. Input and, in UTF-8 mode, a temporary copy of the same size take 48 KB
    // and still fit, so it is the output of 73,726 bytes that fails: 24,576 characters with a
    // two-byte line end between them. The partial output must be removed, which also gives the
    // next mode its space back.
    for (InputMode mode : {InputMode::Utf8, InputMode::Ansi}) {
        WriteFile(dir_.path() / "big.txt", text);
        ScriptedHost host;
        EXPECT_EQ(ExecuteRun(Request(dir_.path() / "big.txt", "1", mode), host), RunOutcome::Failed);
        EXPECT_EQ(host.ids, std::vector<StatusId>{StatusId::WriteError});
        EXPECT_EQ(AnsiToUtf8(host.texts.at(0)), "書き込み中にエラーが発生しました。");
        EXPECT_EQ(Listing(dir_.path()), "big.txt ");
        EXPECT_EQ(ReadFile(dir_.path() / "big.txt"), text);
    }
    // The pre-pass's own temporary file does not fit either.
    WriteFile(dir_.path() / "big.txt", std::string(40 * 1024, 'y'));
    // The input takes 40 KB and leaves 24 KB, too little for a converted copy of 40 KB, so this
    // run fails before wrapping begins. It must report the same write error and leave no temporary
    // file.
    ScriptedHost host;
    EXPECT_EQ(ExecuteRun(Request(dir_.path() / "big.txt", "100", InputMode::Utf8), host), RunOutcome::Failed);
    EXPECT_EQ(host.ids, std::vector<StatusId>{StatusId::WriteError});
    EXPECT_EQ(Listing(dir_.path()), "big.txt ");
}

}  // namespace
}  // namespace tolvern
