// Whole runs through the dialog: drop, type, tick, press 実行 or Enter, answer the
// question, and check the "-J" file on disk against the plain re-wrapping model.
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "DialogFixture.h"
#include "support/CodepageReference.h"
#include "support/HardNames.h"
#include "support/ReferenceWrap.h"

namespace tolvern::testing {
namespace {

namespace fs = std::filesystem;
using platform::Key;
using platform::MessageAnswer;

// Lines of mixed width, full stops and CR LF ends, all of it in code page 932.
const std::string kText =
    "今日は良い天気です。散歩に行きましょう。\r\n"
    "ABC 半角ｶﾅ mixed with 全角、そして「引用」。\r\n"
    "\r\n"
    "短い行\r\n"
    "最後の行は改行なしで終わる。";

struct Options {
    bool fullStop = false;
    bool keepLineEnds = false;
    bool halfWidth = false;
    bool ansi = false;
};

std::string Describe(const Options& o)
{
    return std::string(o.ansi ? "ANSI" : "UTF-8") + (o.fullStop ? " +fullstop" : "") +
           (o.keepLineEnds ? " +keep" : "") + (o.halfWidth ? " +half" : "");
}

class DialogRunTest : public DialogTest {
protected:
    // Sets the dialog's controls as the user would; the boxes start clear.
    void SetOptions(const Options& o, const std::string& count)
    {
        if (o.fullStop) ui.Click(IDC_CHECK_FULLSTOP);
        if (o.keepLineEnds) ui.Click(IDC_CHECK_KEEPLINEENDS);
        if (o.halfWidth) ui.Click(IDC_CHECK_HALFWIDTH);
        if (o.ansi) ui.Click(IDC_RADIO_ANSI);
        ui.Click(IDC_EDIT_COUNT);
        ui.Type(count);
    }

    static std::string Expected(const std::string& ansiText, const Options& o, int limit)
    {
        WrapSettings s;
        s.limit = limit;
        s.breakAtFullStop = o.fullStop;
        s.keepLineEnds = o.keepLineEnds;
        s.countHalfWidth = o.halfWidth;
        return reference::ReferenceWrap(ansiText, s);
    }
};

TEST_F(DialogRunTest, EachModeAndOptionWritesTheWrappedFile)
{
    const std::string ansi = Utf8ToAnsiText(kText);
    const Options cases[] = {
        {}, {true, false, false, false}, {false, true, false, false}, {false, false, true, false},
        {true, true, true, false}, {false, false, false, true}, {true, true, false, true}, {false, true, true, true},
    };
    for (const Options& o : cases) {
        SCOPED_TRACE(Describe(o));
        TempDir files;
        const fs::path input = files / "入力 ソ.txt";
        // UTF-8 input with its byte-order mark; the ANSI input in code page 932.
        WriteFile(input, o.ansi ? ansi : "\xEF\xBB\xBF" + kText);
        RunProgram([&] {
            ui.Drop({input.string()});
            SetOptions(o, "9");
            ui.Click(IDC_BUTTON_EXECUTE);
            EXPECT_EQ(Status(), kFinishedText);
            ui.Press(Key::Escape);
        });
        EXPECT_EQ(ReadFile(files / "入力 ソ-J.txt"), Expected(ansi, o, 9));
        EXPECT_EQ(Listing(files.path()), "入力 ソ-J.txt 入力 ソ.txt ");  // no temporary file left
        EXPECT_TRUE(ui.MessageBoxes().empty());
    }
}

TEST_F(DialogRunTest, OverwriteQuestionAnsweredNoThenYes)
{
    const fs::path input = dir / "memo.txt";
    WriteFile(input, kText);
    const fs::path output = dir / "memo-J.txt";
    RunProgram([&] {
        ui.Drop({input.string()});
        ui.Type("12");
        ui.Press(Key::Enter);
        ASSERT_EQ(Status(), kFinishedText);
        ASSERT_TRUE(ui.MessageBoxes().empty());

        WriteFile(output, "kept");
        ui.Drop({input.string()});  // the label shows the drop text again
        ui.AnswerMessageBoxes({MessageAnswer::No});
        ui.Click(IDC_BUTTON_EXECUTE);
        EXPECT_EQ(ReadFile(output), "kept");
        EXPECT_EQ(Status(), kDropText);  // a No leaves the label alone

        ui.AnswerMessageBoxes({MessageAnswer::Yes});
        ui.Click(IDC_BUTTON_EXECUTE);
        EXPECT_EQ(Status(), kFinishedText);
        ui.Press(Key::Escape);
    });
    EXPECT_EQ(ReadFile(output), Expected(Utf8ToAnsiText(kText), {}, 12));
    ASSERT_EQ(ui.MessageBoxes().size(), 2u);
    for (const headless::MessageBoxRecord& box : ui.MessageBoxes()) {
        EXPECT_EQ(AnsiToUtf8(box.desc.text), "ファイルを上書きします。");
        EXPECT_EQ(box.desc.caption, "tolvern");  // named after the executable
        EXPECT_EQ(box.desc.buttons, platform::MessageButtons::YesNo);
        EXPECT_EQ(box.desc.icon, platform::MessageIcon::Question);
        EXPECT_EQ(box.desc.defaultButton, 0);  // Yes
        EXPECT_TRUE(box.answeredByTest);
    }
}

TEST_F(DialogRunTest, EnterFromTheCountBoxOrACheckBoxRunsExecute)
{
    struct Case {
        const char* name;
        int focus;
    };
    const Case cases[] = {{"count box", IDC_EDIT_COUNT}, {"check box", IDC_CHECK_KEEPLINEENDS}, {"radio button", IDC_RADIO_UTF8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir files;
        WriteFile(files / "a.txt", kText);
        RunProgram([&] {
            ui.Drop({(files / "a.txt").string()});
            ui.Type("20");
            ui.Click(c.focus);
            ASSERT_EQ(ui.FocusedId(), c.focus);
            EXPECT_TRUE(ui.HasDefaultLook(IDC_BUTTON_EXECUTE));
            ui.Press(Key::Enter);
            EXPECT_TRUE(ui.DialogOpen());
            EXPECT_EQ(Status(), kFinishedText);
            ui.Press(Key::Escape);
        });
        const bool keep = c.focus == IDC_CHECK_KEEPLINEENDS;  // clicking it ticked it
        EXPECT_EQ(ReadFile(files / "a-J.txt"), Expected(Utf8ToAnsiText(kText), {false, keep, false, false}, 20));
    }
}

TEST_F(DialogRunTest, SettingsAndStatusStayBetweenRuns)
{
    const std::string ansi = Utf8ToAnsiText(kText);
    WriteFile(dir / "one.txt", ansi);
    WriteFile(dir / "two.txt", ansi + ansi);
    const Options o{true, false, true, true};
    RunProgram([&] {
        ui.Drop({(dir / "one.txt").string()});
        SetOptions(o, "15");
        ui.Press(Key::Enter);
        EXPECT_EQ(Status(), kFinishedText);
        // Moving about does not touch the label or the settings.
        ui.Press(Key::Tab);
        ui.Press(Key::Tab);
        EXPECT_EQ(Status(), kFinishedText);
        EXPECT_EQ(ui.Text(IDC_EDIT_COUNT), "15");
        EXPECT_TRUE(ui.Checked(IDC_CHECK_FULLSTOP));
        EXPECT_FALSE(ui.Checked(IDC_CHECK_KEEPLINEENDS));
        EXPECT_TRUE(ui.Checked(IDC_CHECK_HALFWIDTH));
        EXPECT_TRUE(ui.Checked(IDC_RADIO_ANSI));
        EXPECT_FALSE(ui.Checked(IDC_RADIO_UTF8));

        ui.Drop({(dir / "two.txt").string()});
        ui.Click(IDC_BUTTON_EXECUTE);
        EXPECT_EQ(Status(), kFinishedText);
        ui.Press(Key::Escape);
    });
    EXPECT_EQ(ReadFile(dir / "one-J.txt"), Expected(ansi, o, 15));
    EXPECT_EQ(ReadFile(dir / "two-J.txt"), Expected(ansi + ansi, o, 15));
}

TEST_F(DialogRunTest, FailedRunsReportInTheLabelAndKeepTheirText)
{
    fs::create_directory(dir / "folder.txt");
    WriteFile(dir / "plain.txt", kText);
    RunProgram([&] {
        ui.Drop({(dir / "plain.txt").string()});
        ui.Click(IDC_BUTTON_EXECUTE);  // no count typed
        EXPECT_EQ(Status(), kEnterCountText);
        ui.Click(IDC_CHECK_FULLSTOP);
        EXPECT_EQ(Status(), kEnterCountText);

        // A dropped folder is stored like a file; the run fails when it opens it.
        ui.Drop({(dir / "folder.txt").string()});
        EXPECT_EQ(Dropped(), (dir / "folder.txt").string());
        ui.Click(IDC_RADIO_ANSI);
        ui.Click(IDC_EDIT_COUNT);
        ui.Type("5");
        ui.Press(Key::Enter);
        EXPECT_EQ(Status(), (dir / "folder.txt").string());  // ANSI mode names the input it could not open
        ui.Press(Key::Tab);
        EXPECT_EQ(Status(), (dir / "folder.txt").string());
        ui.Press(Key::Escape);
    });
    EXPECT_EQ(Listing(dir.path()), "folder.txt plain.txt ");
}

// What a finished run found wrong follows its status text in one short line, and the
// status label's tooltip holds the status text and the whole report; the output is
// the same as without it. The next drop, and a run with nothing to say, leave no tip.
TEST_F(DialogRunTest, ReportFollowsTheStatusInOneLineAndWholeInTheTooltip)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool ansi;
        std::string line;                 // the line after the status text, empty for none
        std::vector<std::string> inTip;   // each in the tooltip after the status text
    };
    const std::string prose = "吾輩は猫である。名前はまだ無い。";
    const std::string sjis = Utf8ToAnsiText(prose + "\r\n");
    const std::string euc = *reference::GlibcConvert(prose + "\r\n", "UTF-8", "EUC-JP");
    const std::vector<Case> cases = {
        {"LF line ends", "あいうえお\nかきくけこ\n", false, "※ LF/CR 改行 2 か所",
         {"警告: LF だけ、または CR だけの改行が 2 か所あり、文字として扱いました。"}},
        {"UTF-8 read as ANSI", prose + "\r\n", true, "※ UTF-8 のようです",
         {"警告: 入力は UTF-8 のファイルのようです。UTF-8 を選んでください。"}},
        {"Shift_JIS read as UTF-8", sjis, false, "※ Shift_JIS のようです",
         {"正しい UTF-8 ではありません (", "最初は 1 行 1 文字目", "Shift_JIS のファイルのようです。ANSI を選んでください。",
          "「?」と書きました。"}},
        {"EUC-JP read as UTF-8", euc, false, "※ EUC-JP のようです",
         {"EUC-JP のファイルのようです。UTF-8 か Shift_JIS に直してから変換してください。"}},
        {"UTF-16", std::string("\xFF\xFE" "a\0b\0\r\0\n\0", 10), false, "※ UTF-16 のようです",
         {"UTF-16 のファイルのようです"}},
        {"question marks and a lone LF", "a😀b\n한\r\n", false, "※ 2 文字を「?」に",
         {"警告: 2 文字はコードページ 932 で表せないため「?」と書きました。\n  1 行 2 文字目: U+1F600\n"
          "  2 行 1 文字目: U+D55C\n警告: LF だけ"}},
        {"nothing to say", prose + "\r\n", false, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir files;
        WriteFile(files / "in.txt", c.bytes);
        WriteFile(files / "plain.txt", "abc\r\n");
        std::string status, tip, afterDrop, afterClean;
        RunProgram([&] {
            ui.Drop({(files / "in.txt").string()});
            SetOptions({false, true, false, c.ansi}, "20");
            ui.Click(IDC_BUTTON_EXECUTE);
            status = Status();
            tip = ui.Tip(IDC_STATIC_STATUS);
            ui.Drop({(files / "plain.txt").string()});
            afterDrop = ui.Tip(IDC_STATIC_STATUS);
            ui.Press(Key::Enter);
            afterClean = Status() + "|" + ui.Tip(IDC_STATIC_STATUS);
            ui.Press(Key::Escape);
        });
        EXPECT_EQ(ReadFile(files / "in-J.txt"),
                  Expected(c.ansi ? c.bytes : Utf8ToAnsiText(c.bytes), {false, true, false, c.ansi}, 20))
            << "the report changes the output";
        if (c.line.empty()) {
            EXPECT_EQ(status, kFinishedText);
            EXPECT_EQ(tip, "");
        } else {
            EXPECT_EQ(status, kFinishedText + "\n" + c.line);
            EXPECT_EQ(tip.rfind(kFinishedText + "\n警告: ", 0), 0u) << tip;
        }
        for (const std::string& words : c.inTip) EXPECT_NE(tip.find(words), std::string::npos) << tip;
        EXPECT_EQ(afterDrop, "");
        EXPECT_EQ(afterClean, kFinishedText + "|");
    }
}

// Before any drop the paths are "-J" and "-temp" in the current folder.
TEST_F(DialogRunTest, ExecuteBeforeAnyDropRunsOnTheEmptyPath)
{
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    RunProgram([&] {
        ui.Type("5");
        ui.Click(IDC_BUTTON_EXECUTE);
        EXPECT_EQ(Status(), "テキストファイルをここへドラッグします。-1");
        ui.Click(IDC_RADIO_ANSI);
        ui.Click(IDC_BUTTON_EXECUTE);
        EXPECT_EQ(Status(), "");  // the empty path of the input that could not be opened
        // With a "-J" in the folder the question comes first; No ends the run there.
        WriteFile(dir / "-J", "x");
        ui.AnswerMessageBoxes({MessageAnswer::No});
        ui.Press(Key::Enter);
        EXPECT_EQ(Status(), "");
        ui.Press(Key::Escape);
    });
    fs::current_path(before);
    EXPECT_EQ(ui.MessageBoxes().size(), 1u);
    EXPECT_EQ(Listing(dir.path()), "-J ");
    EXPECT_EQ(ReadFile(dir / "-J"), "x");
}

// Links and full disks at the output: every file in the folder is checked afterwards.
TEST_F(DialogRunTest, OutputFaultsChangeNothingButTheResult)
{
    enum class Setup { HardLinkToInput, SymlinkToInput, DanglingSymlink, FullDisk };
    struct Row {
        const char* name;
        Setup setup;
        bool ansi;
        std::string status;
    };
    const std::string refused = "書き込みファイルをオープンできません。";
    const std::vector<Row> rows = {
        {"hard link, UTF-8", Setup::HardLinkToInput, false, refused},
        {"hard link, ANSI", Setup::HardLinkToInput, true, refused},
        {"symbolic link, UTF-8", Setup::SymlinkToInput, false, refused},
        {"symbolic link, ANSI", Setup::SymlinkToInput, true, refused},
        {"dangling link", Setup::DanglingSymlink, false, kFinishedText},
        {"full disk, UTF-8", Setup::FullDisk, false, "書き込み中にエラーが発生しました。"},
        {"full disk, ANSI", Setup::FullDisk, true, "書き込み中にエラーが発生しました。"},
    };
    for (const Row& row : rows) {
        TempDir folder;
        if (row.setup == Setup::FullDisk && mount("tmpfs", folder.path().c_str(), "tmpfs", 0, "size=64k") != 0) {
            std::cout << "[ SKIPPED  ] " << row.name << ": cannot mount a small tmpfs here (needs root)\n";
            continue;
        }
        const fs::path input = folder / "a.txt";
        WriteFile(input, std::string(row.setup == Setup::FullDisk ? 20 * 1024 : 6, 'x'));
        const fs::path output = folder / "a-J.txt";
        switch (row.setup) {
        case Setup::HardLinkToInput: fs::create_hard_link(input, output); break;
        case Setup::SymlinkToInput: fs::create_symlink("a.txt", output); break;
        case Setup::DanglingSymlink: fs::create_symlink("missing.txt", output); break;
        case Setup::FullDisk: WriteFile(output, "the old result"); break;
        }
        const std::string listing = Listing(folder.path());
        const std::string inputBytes = ReadFile(input);
        RunProgram([&] {
            ui.Drop({input.string()});
            if (row.ansi) ui.Click(IDC_RADIO_ANSI);
            ui.Click(IDC_EDIT_COUNT);
            ui.Type("1");
            ui.AnswerMessageBoxes({MessageAnswer::Yes});
            ui.Click(IDC_BUTTON_EXECUTE);
            EXPECT_EQ(Status(), row.status) << row.name;
            ui.Press(Key::Escape);
        });
        EXPECT_EQ(Listing(folder.path()), listing) << row.name;
        EXPECT_EQ(ReadFile(input), inputBytes) << row.name;
        if (row.setup == Setup::DanglingSymlink) {
            EXPECT_FALSE(fs::is_symlink(output)) << "the link itself is replaced";
            EXPECT_EQ(ReadFile(output), Expected(inputBytes, {}, 1));
        }
        if (row.setup == Setup::FullDisk) {
            EXPECT_EQ(ReadFile(output), "the old result");
            umount(folder.path().c_str());
        }
        if (row.setup == Setup::SymlinkToInput) {
            EXPECT_TRUE(fs::is_symlink(output));
        }
    }
}

// Every name as the system gives it, dropped and run: the "-J" file lands beside it,
// byte for byte, and the files whose names look like it in 932 stay untouched.
TEST_F(DialogRunTest, FilesOfAnyNameConvertAndNoLookAlikeIsTouched)
{
    for (const HardName& c : HardNames()) {
        SCOPED_TRACE(c.what);
        TempDir files;
        const fs::path input = MakeHardNameCase(files.path(), c);
        const auto before = Tree(files.path());
        RunProgram([&] {
            ui.Drop({input.string()});
            EXPECT_EQ(Dropped(), input.string());
            SetOptions({}, "3");
            ui.Click(IDC_BUTTON_EXECUTE);
            EXPECT_EQ(Status(), kFinishedText);
            ui.Press(Key::Escape);
        });
        EXPECT_TRUE(Tree(files.path()) == TreeAfterRun(before, c)) << Listing(input.parent_path());
    }
}

TEST_F(DialogRunTest, TheLabelShowsTheRealNameOfAnInputItCannotOpen)
{
    const fs::path input = dir / "〜\x93.txt";
    fs::create_directory(input);  // a folder: the ANSI run fails when it opens it
    Options ansi;
    ansi.ansi = true;
    RunProgram([&] {
        ui.Drop({input.string()});
        SetOptions(ansi, "5");
        ui.Press(Key::Enter);
        EXPECT_EQ(Status(), dir.path().string() + "/〜\\x93.txt");
        ui.Press(Key::Escape);
    });
}

}  // namespace
}  // namespace tolvern::testing
