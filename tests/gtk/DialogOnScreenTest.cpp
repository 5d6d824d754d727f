// End-to-end tests of bin/tolvern on a real X display (run under Xvfb): files
// are dragged in from a drag-source helper, keys and clicks go through xdotool,
// and every result is read back from disk.
#include <gtest/gtest.h>

#include <iconv.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <thread>

#include "Desktop.h"
#include "support/Hex.h"

namespace fs = std::filesystem;
using namespace tolvern::desktop;

namespace {

const char* const kDialogTitle = "^指定の文字数で改行$";
const char* const kQuestionTitle = "^tolvern$";
constexpr Millis kWindowWait = 15s;
constexpr Millis kFileWait = 15s;

std::string EnvOrEmpty(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// UTF-8 to code page 932 through the C library's converter, independent of
// the program's own tables.
std::string Cp932(const std::string& utf8)
{
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no CP932 converter");
    std::string in = utf8, out(utf8.size() * 2 + 16, '\0');
    char* inPtr = in.data();
    char* outPtr = out.data();
    size_t inLeft = in.size(), outLeft = out.size();
    size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (done == static_cast<size_t>(-1)) throw std::runtime_error("not convertible to CP932");
    out.resize(out.size() - outLeft);
    return out;
}

// `count` consecutive characters starting at code point `first` (all below U+10000).
std::string Chars(char32_t first, int count)
{
    std::string text;
    for (char32_t c = first; c < first + count; ++c) {
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
    return text;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

using tolvern::testing::Hex;

class DialogOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(EnvOrEmpty("DISPLAY").empty()) << "these tests need an X display";
        tolvernExe_ = EnvOrEmpty("TOLVERN_EXE");
        dragSourceExe_ = EnvOrEmpty("TOLVERN_DRAG_SOURCE");
        ASSERT_FALSE(tolvernExe_.empty() || dragSourceExe_.empty())
            << "TOLVERN_EXE and TOLVERN_DRAG_SOURCE name the programs under test";
        std::string pattern = (fs::temp_directory_path() / "tolvern-e2e-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }

    void TearDown() override
    {
        program_.reset();
        std::error_code ignored;
        if (!dir_.empty()) fs::remove_all(dir_, ignored);
    }

    // Starts the program and focuses its dialog.
    void StartDialog(const std::vector<std::string>& env = {})
    {
        program_ = std::make_unique<ChildProcess>(std::vector<std::string>{tolvernExe_}, env);
        auto windows = FindWindows(program_->Pid(), kDialogTitle, kWindowWait);
        ASSERT_EQ(windows.size(), 1u) << "the dialog did not show up as one visible window";
        dialog_ = windows[0];
        FocusWindow(dialog_);
    }

    // Drags `files` from the helper onto the dialog at (`x`, `y`) relative to it.
    void DropFiles(const std::vector<fs::path>& files, int x, int y)
    {
        std::vector<std::string> argv{dragSourceExe_};
        for (const auto& file : files) argv.push_back(file.string());
        ChildProcess source(argv);
        ASSERT_TRUE(source.WaitForLine("ready", kWindowWait)) << source.Output();
        auto windows = FindWindows(source.Pid(), "^tolvern-drag-source$", kWindowWait);
        ASSERT_FALSE(windows.empty());
        Rect from = WindowGeometry(windows[0]);
        Rect to = WindowGeometry(dialog_);
        Drag(from.CenterX(), from.CenterY(), to.x + x, to.y + y);
        auto status = source.WaitForExit(kWindowWait);
        ASSERT_TRUE(status.has_value()) << "the drag did not end: " << source.Output();
        ASSERT_EQ(*status, 0) << "the drop found no target: " << source.Output();
        FocusWindow(dialog_);
    }

    void DropOnDialogCenter(const std::vector<fs::path>& files)
    {
        Rect rect = WindowGeometry(dialog_);
        DropFiles(files, rect.width / 2, rect.height / 2);
    }

    // What a user does after a drop: types 40 in the count box, then moves with Tab
    // past 。で改行 to 元の改行を残す and ticks it with Space.
    void TypeFortyAndKeepLineEnds()
    {
        TypeText("40");
        PressKey("Tab");  // 。で改行
        PressKey("Tab");  // 元の改行を残す
        PressKey("space");
    }

    // Waits until `path` holds exactly `expected`.
    void ExpectFileSoon(const fs::path& path, const std::string& expected)
    {
        const auto end = std::chrono::steady_clock::now() + kFileWait;
        std::string actual;
        do {
            actual = ReadFile(path);
            if (fs::exists(path) && actual == expected) return;
            std::this_thread::sleep_for(100ms);
        } while (std::chrono::steady_clock::now() < end);
        ADD_FAILURE() << path.filename() << (fs::exists(path) ? "" : " does not exist")
                      << "\n  expected: " << Hex(expected) << "\n  actual:   " << Hex(actual);
    }

    std::string AwaitQuestion()
    {
        auto windows = FindWindows(program_->Pid(), kQuestionTitle, kWindowWait);
        if (windows.empty()) {
            ADD_FAILURE() << "the overwrite question did not show up";
            return {};
        }
        FocusWindow(windows[0]);
        return windows[0];
    }

    fs::path dir_;
    std::string tolvernExe_, dragSourceExe_;
    std::unique_ptr<ChildProcess> program_;
    std::string dialog_;
};

// The input of the main scenario: a UTF-8 file with a byte-order mark holding a
// 50-character line, a line of exactly 40 characters and an unterminated line.
const std::string kLongLine = Chars(U'あ', 50);
const std::string kFortyLine = Chars(U'ア', 40);
const std::string kLastLine = "ソース。abc";
const std::string kUtf8Input = "\xEF\xBB\xBF" + kLongLine + "\r\n" + kFortyLine + "\r\n" + kLastLine;

// Wrapped at 40 with the input's line ends kept: the inserted break after the
// 40-character line and its own line end make one line end.
std::string ExpectedAt40KeepingLineEnds()
{
    return Cp932(kLongLine.substr(0, 40 * 3) + "\r\n" + kLongLine.substr(40 * 3) + "\r\n" +
                 kFortyLine + "\r\n" + kLastLine);
}

TEST_F(DialogOnScreen, DroppedJapaneseNamedFileIsWrappedWithCountTickAndEnter)
{
    const fs::path input = dir_ / "ソース メモ.txt";
    WriteFile(input, kUtf8Input);
    ASSERT_NO_FATAL_FAILURE(StartDialog());
    ASSERT_NO_FATAL_FAILURE(DropOnDialogCenter({input}));

    TypeFortyAndKeepLineEnds();
    PressKey("Return");

    ExpectFileSoon(dir_ / "ソース メモ-J.txt", ExpectedAt40KeepingLineEnds());
    EXPECT_FALSE(fs::exists(dir_ / "ソース メモ-temp.txt")) << "the temporary file was left behind";
}

// The wave dash that input methods type (U+301C) has no exact form in code page 932;
// the file named with it is converted, and the one whose name it would become there
// (with U+FF5E) is neither read nor written.
TEST_F(DialogOnScreen, DroppedFileWithAWaveDashIsConvertedAndItsLookAlikeLeftAlone)
{
    const fs::path input = dir_ / "〜メモ.txt";
    const fs::path lookAlike = dir_ / "～メモ.txt";
    WriteFile(input, kUtf8Input);
    WriteFile(lookAlike, "a look-alike");
    ASSERT_NO_FATAL_FAILURE(StartDialog());
    ASSERT_NO_FATAL_FAILURE(DropOnDialogCenter({input}));

    TypeFortyAndKeepLineEnds();
    PressKey("Return");

    ExpectFileSoon(dir_ / "〜メモ-J.txt", ExpectedAt40KeepingLineEnds());
    EXPECT_EQ(ReadFile(lookAlike), "a look-alike");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"〜メモ-J.txt", "〜メモ.txt", "～メモ.txt"}));
}

TEST_F(DialogOnScreen, SecondExecuteAsksBeforeOverwritingEscIgnoredNoKeepsYesRewrites)
{
    const fs::path input = dir_ / "ソース メモ.txt";
    const fs::path output = dir_ / "ソース メモ-J.txt";
    WriteFile(input, kUtf8Input);
    ASSERT_NO_FATAL_FAILURE(StartDialog());
    ASSERT_NO_FATAL_FAILURE(DropOnDialogCenter({input}));
    TypeFortyAndKeepLineEnds();
    PressKey("Return");
    ExpectFileSoon(output, ExpectedAt40KeepingLineEnds());

    WriteFile(output, "stale");
    PressKey("Return");
    std::string question = AwaitQuestion();
    ASSERT_FALSE(question.empty());
    PressKey("Escape");
    EXPECT_FALSE(WaitUntilGone(program_->Pid(), kQuestionTitle, 1s))
        << "Esc answered the question";
    PressKey("Tab");  // from はい to いいえ
    PressKey("Return");
    ASSERT_TRUE(WaitUntilGone(program_->Pid(), kQuestionTitle, kWindowWait));
    EXPECT_EQ(ReadFile(output), "stale") << "No must leave the output alone";

    FocusWindow(dialog_);
    PressKey("Return");
    ASSERT_FALSE(AwaitQuestion().empty());
    PressKey("Return");  // はい is the default
    ExpectFileSoon(output, ExpectedAt40KeepingLineEnds());
}

TEST_F(DialogOnScreen, ClickAndArrowKeysPickTheInputEncoding)
{
    const std::string text = "あいうえおかきくけこ";
    const std::string expected = Cp932("あいう\r\nえおか\r\nきくけ\r\nこ");
    const fs::path input = dir_ / "kana.txt";
    const fs::path output = dir_ / "kana-J.txt";
    WriteFile(input, Cp932(text));
    ASSERT_NO_FATAL_FAILURE(StartDialog());
    ASSERT_NO_FATAL_FAILURE(DropOnDialogCenter({input}));
    TypeText("3");

    // The ANSI radio button sits at 61,76 (32 x 10) in the dialog's 118 x 112 units.
    Rect rect = WindowGeometry(dialog_);
    Click(rect.x + (61 + 16) * rect.width / 118, rect.y + (76 + 5) * rect.height / 112);
    PressKey("Return");
    ExpectFileSoon(output, expected);

    fs::remove(output);
    WriteFile(input, text);
    PressKey("Left");  // back to UTF-8 inside the radio group
    PressKey("Return");
    ExpectFileSoon(output, expected);
}

// Where a drop lands does not matter, and only the first of several files counts.
TEST_F(DialogOnScreen, DropAnywhereKeepsTheFirstFile)
{
    struct Case {
        const char* name;
        int x, y;  // in dialog units
    };
    const Case cases[] = {{"on the count box", 21, 13}, {"on the status label", 93, 30},
                          {"on 実行", 38, 98}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path first = dir_ / "first.txt", second = dir_ / "second.txt";
        WriteFile(first, "abcdefgh");
        WriteFile(second, "12345678");
        ASSERT_NO_FATAL_FAILURE(StartDialog());
        Rect rect = WindowGeometry(dialog_);
        ASSERT_NO_FATAL_FAILURE(
            DropFiles({first, second}, c.x * rect.width / 118, c.y * rect.height / 112));
        TypeText("5");
        PressKey("Return");
        ExpectFileSoon(dir_ / "first-J.txt", "abcde\r\nfgh");
        EXPECT_FALSE(fs::exists(dir_ / "second-J.txt"));
        PressKey("Escape");
        ASSERT_EQ(program_->WaitForExit(kWindowWait), std::optional<int>(0));
        fs::remove(dir_ / "first-J.txt");
    }
}

// Each way out ends the program with status 0; Tab and Shift+Tab follow the
// template's order (edit, three check boxes, 実行, 閉じる).
TEST_F(DialogOnScreen, EscAndEnterOnCloseEndTheProgram)
{
    const std::vector<std::vector<std::string>> ways = {
        {"Escape"},
        {"Tab", "Tab", "Tab", "Tab", "Tab", "Return"},
        {"shift+Tab", "Return"},
    };
    for (const auto& keys : ways) {
        std::string trace;
        for (const auto& key : keys) trace += key + " ";
        SCOPED_TRACE(trace);
        ASSERT_NO_FATAL_FAILURE(StartDialog());
        for (const auto& key : keys) PressKey(key);
        EXPECT_EQ(program_->WaitForExit(kWindowWait), std::optional<int>(0));
        program_.reset();
    }
}

// The program's own check (TOLVERN_LAYOUT_CHECK=1): once the dialog is laid out
// it reports each control whose pixels differ from its dialog units, then closes.
TEST_F(DialogOnScreen, EveryControlFillsExactlyItsRectangle)
{
    ChildProcess program({tolvernExe_}, {"TOLVERN_LAYOUT_CHECK=1"});
    auto status = program.WaitForExit(kWindowWait);
    ASSERT_TRUE(status.has_value()) << "the layout check did not close the dialog";
    EXPECT_EQ(*status, 0);
    const std::string& report = program.Output();
    EXPECT_NE(report.find("layout: 11 controls checked, 0 differences"), std::string::npos) << report;
}

// 118 x 112 dialog units in the template's 11-point Mincho (base units 9 x 15
// through the font alias): a fallback font would give another size.
TEST_F(DialogOnScreen, DialogHasTheTemplatesSizeInItsFont)
{
    ASSERT_NO_FATAL_FAILURE(StartDialog());
    Rect rect = WindowGeometry(dialog_);
    EXPECT_EQ(rect.width, 266);
    EXPECT_EQ(rect.height, 210);
}

// The window manager gets icon 128 (100 x 100) for the title bar and the task list.
TEST_F(DialogOnScreen, WindowCarriesTheProgramsIcon)
{
    ASSERT_NO_FATAL_FAILURE(StartDialog());
    ToolResult icon = RunTool({"xprop", "-id", dialog_, "_NET_WM_ICON"});
    EXPECT_NE(icon.output.find("Icon (100 x 100)"), std::string::npos) << icon.output.substr(0, 200);
}

// Leaves a picture of the dialog in the build folder, after a drop and with a
// count typed and one option ticked, for a person to look at.
TEST_F(DialogOnScreen, ScreenshotOfTheDialogInUse)
{
    const std::string shot = EnvOrEmpty("TOLVERN_SCREENSHOT");
    ASSERT_FALSE(shot.empty()) << "TOLVERN_SCREENSHOT names the picture to write";
    const fs::path input = dir_ / "memo.txt";
    WriteFile(input, "abc");
    ASSERT_NO_FATAL_FAILURE(StartDialog());
    ASSERT_NO_FATAL_FAILURE(DropOnDialogCenter({input}));
    TypeFortyAndKeepLineEnds();
    std::this_thread::sleep_for(500ms);  // let the dialog repaint
    fs::remove(shot);
    ASSERT_TRUE(SaveScreenshot(dialog_, shot));

    Rect rect = WindowGeometry(dialog_);
    ToolResult size = RunTool({"identify", "-format", "%w %h %k", shot});
    std::istringstream fields(size.output);
    int width = 0, height = 0, colours = 0;
    fields >> width >> height >> colours;
    EXPECT_EQ(width, rect.width);
    EXPECT_EQ(height, rect.height);
    EXPECT_GT(colours, 16) << "the picture looks empty";
}

TEST(ProgramWithoutDisplay, SaysSoInOneLineAndFails)
{
    const std::string exe = EnvOrEmpty("TOLVERN_EXE");
    ASSERT_FALSE(exe.empty());
    ChildProcess program({exe}, {"DISPLAY", "WAYLAND_DISPLAY"}, true);
    auto status = program.WaitForExit(kWindowWait);
    ASSERT_TRUE(status.has_value());
    EXPECT_NE(*status, 0);
    const std::string& said = program.Output();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("display"), std::string::npos) << said;
}

}  // namespace
