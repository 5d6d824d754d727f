// End-to-end tests of bin/tolvern on a real X display (run under Xvfb): files
// are dragged in from a drag-source helper, keys and clicks go through xdotool,
// and every result is read back from disk.
#include <gtest/gtest.h>

#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>
#include <map>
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
const char* const kDropText = "ファイルがドラッグされました。文字数を入れて実行をクリック";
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

    // Starts the program, with `args` after its name, and focuses its dialog.
    void StartDialog(const std::vector<std::string>& env = {}, const std::vector<std::string>& args = {})
    {
        std::vector<std::string> argv{tolvernExe_};
        argv.insert(argv.end(), args.begin(), args.end());
        program_ = std::make_unique<ChildProcess>(argv, env);
        auto windows = FindWindows(program_->Pid(), kDialogTitle, kWindowWait);
        ASSERT_EQ(windows.size(), 1u) << "the dialog did not show up as one visible window titled "
                                      << kDialogTitle << " (in WM_NAME, which xdotool reads)";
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

// As the platform's Japanese Yes/No box: はい(Y) and いいえ(N) answer to Y and N.
TEST_F(DialogOnScreen, QuestionAnswersToTheLettersYAndN)
{
    const fs::path input = dir_ / "memo.txt";
    const fs::path output = dir_ / "memo-J.txt";
    WriteFile(input, "abcdef");
    WriteFile(output, "stale");
    ASSERT_NO_FATAL_FAILURE(StartDialog({}, {input.string()}));
    TypeText("3");

    PressKey("Return");
    ASSERT_FALSE(AwaitQuestion().empty());
    PressKey("n");
    ASSERT_TRUE(WaitUntilGone(program_->Pid(), kQuestionTitle, kWindowWait)) << "N did not answer";
    EXPECT_EQ(ReadFile(output), "stale") << "N must answer No";

    FocusWindow(dialog_);
    PressKey("Return");
    ASSERT_FALSE(AwaitQuestion().empty());
    PressKey("Y");
    ExpectFileSoon(output, "abc\r\ndef");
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
    EXPECT_NE(report.find("layout: 11 controls checked, 0 differences, 0 clipped texts"), std::string::npos)
        << report;
}

// At 144 DPI (fonts one and a half times as large) the dialog, the controls and
// the check box and radio indicators all grow by the same factor, and every
// control still fills its rectangle.
TEST_F(DialogOnScreen, IndicatorsGrowWithTheFontsResolution)
{
    std::map<std::string, int> indicator;  // the widest indicator at each scale
    for (const char* scale : {"1", "1.5"}) {
        SCOPED_TRACE(std::string("GDK_DPI_SCALE=") + scale);
        ChildProcess program({tolvernExe_}, {"TOLVERN_LAYOUT_CHECK=1", std::string("GDK_DPI_SCALE=") + scale});
        ASSERT_TRUE(program.WaitForExit(kWindowWait).has_value());
        const std::string& report = program.Output();
        EXPECT_NE(report.find("controls checked, 0 differences, 0 clipped texts"), std::string::npos) << report;
        std::istringstream lines(report);
        int found = 0;
        for (std::string line; std::getline(lines, line);) {
            int id = 0, pixels = 0;
            if (std::sscanf(line.c_str(), "layout: control %d indicator takes %d px", &id, &pixels) != 2) continue;
            ++found;
            indicator[scale] = std::max(indicator[scale], pixels);
        }
        EXPECT_EQ(found, 5) << "three check boxes and two radio buttons\n" << report;
    }
    EXPECT_GE(indicator["1.5"] * 10, indicator["1"] * 14)
        << "at 96 DPI " << indicator["1"] << " px, at 144 DPI " << indicator["1.5"] << " px";
}

// The default push button is framed in the theme's text colour, so that the
// frame shows in a dark theme as in a light one.
TEST_F(DialogOnScreen, DefaultButtonIsFramedInTheThemesTextColour)
{
    std::map<std::string, std::string> frames;
    for (const char* theme : {"Adwaita", "Adwaita:dark"}) {
        SCOPED_TRACE(theme);
        ChildProcess program({tolvernExe_}, {"TOLVERN_LAYOUT_CHECK=1", std::string("GTK_THEME=") + theme});
        ASSERT_TRUE(program.WaitForExit(kWindowWait).has_value());
        const std::string& report = program.Output();
        const std::string head = "layout: control 1004 is the default button, framed in ";
        const std::size_t at = report.find(head);
        ASSERT_NE(at, std::string::npos) << report;
        const std::string line = report.substr(at + head.size(), report.find('\n', at) - at - head.size());
        const std::size_t comma = line.find(", its text in ");
        ASSERT_NE(comma, std::string::npos) << line;
        frames[theme] = line.substr(0, comma);
        EXPECT_EQ(frames[theme], line.substr(comma + 14)) << "the frame is not in the text colour";
    }
    EXPECT_NE(frames["Adwaita"], frames["Adwaita:dark"]) << "the frame does not follow the theme";
}

// "tolvern FILE", as a file manager's "Open with" starts it: the status label
// shows the drop text, and 実行 converts FILE.
TEST_F(DialogOnScreen, FileOnTheCommandLineCountsAsDropped)
{
    const fs::path input = dir_ / "ソース メモ.txt";
    WriteFile(input, kUtf8Input);
    {
        ChildProcess program({tolvernExe_, input.string()}, {"TOLVERN_LAYOUT_CHECK=1"});
        ASSERT_TRUE(program.WaitForExit(kWindowWait).has_value()) << "the layout check did not close the dialog";
        // Broken between phrases, the text would need a line more than the label
        // holds: it is broken anywhere instead, and seen whole.
        EXPECT_NE(program.Output().find("layout: control 1005 says \"" + std::string(kDropText) + "\"\n"),
                  std::string::npos)
            << program.Output();
    }
    ASSERT_NO_FATAL_FAILURE(StartDialog({}, {input.string()}));
    TypeFortyAndKeepLineEnds();
    PressKey("Return");
    ExpectFileSoon(dir_ / "ソース メモ-J.txt", ExpectedAt40KeepingLineEnds());
}

// A long status text (the path of an ANSI input that cannot be opened) shows as
// many whole lines as the status label's rectangle holds, the last one ending in
// "…", instead of being cut through a line; pointing at it shows the whole text
// as a tooltip. A picture of the tooltip is left for a person to look at.
TEST_F(DialogOnScreen, LongStatusTextShowsWholeLinesAndTheRestInATooltip)
{
    const std::string missing = (dir_ / (std::string(150, 'x') + ".txt")).string();
    ASSERT_NO_FATAL_FAILURE(StartDialog({"TOLVERN_LAYOUT_CHECK=each-text"}, {missing}));
    TypeText("3");
    Rect rect = WindowGeometry(dialog_);
    Click(rect.x + (61 + 16) * rect.width / 118, rect.y + (76 + 5) * rect.height / 112);  // ANSI
    PressKey("Return");
    // The check reports after each status text: the drop text first, then the run's.
    const std::string head = "layout: control 1005 says \"" + missing + "\", shows ";
    const std::string summary = "layout: 11 controls checked, 0 differences, 0 clipped texts\n";
    const auto end = std::chrono::steady_clock::now() + kWindowWait;
    std::size_t at = std::string::npos;
    while (std::chrono::steady_clock::now() < end) {
        at = program_->Output().find(head);
        if (at != std::string::npos && program_->Output().find(summary, at) != std::string::npos) break;
        std::this_thread::sleep_for(100ms);
    }
    const std::string report = program_->Output();
    ASSERT_NE(at, std::string::npos) << "the label shows all its lines\n" << report;
    EXPECT_NE(report.find(summary, at), std::string::npos) << report;
    const std::string line = report.substr(at, report.find('\n', at) - at);
    int shown = 0, lines = 0, used = 0;
    ASSERT_EQ(std::sscanf(line.c_str() + head.size(), "%d of %d lines%n", &shown, &lines, &used), 2) << line;
    EXPECT_GE(shown, 1) << line;
    EXPECT_LT(shown, lines) << line;
    EXPECT_EQ(line.substr(head.size() + used), ", its tooltip says \"" + missing + "\"");

    const std::string shot = EnvOrEmpty("TOLVERN_TOOLTIP_SCREENSHOT");
    ASSERT_FALSE(shot.empty()) << "TOLVERN_TOOLTIP_SCREENSHOT names the picture to write";
    // Onto the label, then a little further on it: a tooltip waits for the
    // pointer to move over its widget, and shows below the pointer.
    MovePointer(rect.x + (75 + 18) * rect.width / 118, rect.y + (7 + 28) * rect.height / 112);
    MovePointer(rect.x + (75 + 19) * rect.width / 118, rect.y + (7 + 30) * rect.height / 112);
    std::vector<std::string> windows;
    const auto tooltipDeadline = std::chrono::steady_clock::now() + kWindowWait;
    while (windows.size() < 2 && std::chrono::steady_clock::now() < tooltipDeadline) {
        std::this_thread::sleep_for(100ms);
        windows = FindWindows(program_->Pid(), ".*", 1s);
    }
    ASSERT_EQ(windows.size(), 2u) << "no tooltip showed up beside the dialog";
    const std::string tooltip = windows[0] == dialog_ ? windows[1] : windows[0];
    std::this_thread::sleep_for(500ms);  // let it paint
    const Rect tip = WindowGeometry(tooltip);
    const int left = std::min(rect.x, tip.x), top = std::min(rect.y, tip.y);
    const Rect both{left, top, std::max(rect.x + rect.width, tip.x + tip.width) - left,
                    std::max(rect.y + rect.height, tip.y + tip.height) - top};
    fs::remove(shot);
    EXPECT_TRUE(SaveScreenArea(both, shot));
}

// A Linux file's lone LFs: the status text stays the dialog's, one short line follows
// it on a line of its own, and the label's tooltip holds the whole report. Pictures
// of the dialog, and of it with the tooltip, are left for a person to look at.
TEST_F(DialogOnScreen, ReportLineFollowsTheStatusAndTheTooltipHoldsTheWholeReport)
{
    const std::string text = "あいうえお\nかきくけこ\n";
    const fs::path input = dir_ / "lf.txt";
    WriteFile(input, text);
    ASSERT_NO_FATAL_FAILURE(StartDialog({"TOLVERN_LAYOUT_CHECK=each-text"}, {input.string()}));
    TypeText("20");
    PressKey("Tab");  // 。で改行
    PressKey("Tab");  // 元の改行を残す
    PressKey("space");
    PressKey("Return");
    ExpectFileSoon(dir_ / "lf-J.txt", Cp932(text));

    const std::string status = "終了。続けるときはここへファイルをドラッグ";
    const std::string said = "layout: control 1005 says \"" + status + "\\n※ LF/CR 改行 2 か所\"";
    const std::string tip = ", its tooltip says \"" + status +
                            "\\n警告: LF だけ、または CR だけの改行が 2 か所あり、文字として扱いました。"
                            "改行になるのは CR LF だけです。\"\n";
    const std::string starts = "layout: control 1005 lines begin at ";
    const auto end = std::chrono::steady_clock::now() + kWindowWait;
    std::size_t at = std::string::npos;
    while (std::chrono::steady_clock::now() < end) {
        at = program_->Output().find(said);
        if (at != std::string::npos && program_->Output().find(starts, at) != std::string::npos) break;
        std::this_thread::sleep_for(100ms);
    }
    const std::string report = program_->Output();
    ASSERT_NE(at, std::string::npos) << report;
    const std::string line = report.substr(at, report.find('\n', at) + 1 - at);
    EXPECT_NE(line.find(tip), std::string::npos) << line;
    // The short line begins a line of the label: right after the status text's '\n'.
    const std::size_t startsAt = report.find(starts, at) + starts.size();
    std::istringstream offsets(report.substr(startsAt, report.find(',', startsAt) - startsAt));
    std::vector<std::size_t> begins{std::istream_iterator<std::size_t>(offsets), {}};
    EXPECT_NE(std::find(begins.begin(), begins.end(), status.size() + 1), begins.end())
        << report.substr(startsAt - starts.size(), 80);

    const std::string shot = EnvOrEmpty("TOLVERN_WARNING_SCREENSHOT");
    const std::string tipShot = EnvOrEmpty("TOLVERN_WARNING_TOOLTIP_SCREENSHOT");
    ASSERT_FALSE(shot.empty() || tipShot.empty()) << "TOLVERN_WARNING_SCREENSHOT and "
                                                     "TOLVERN_WARNING_TOOLTIP_SCREENSHOT name the pictures to write";
    Rect rect = WindowGeometry(dialog_);
    MovePointer(rect.x + rect.width + 50, rect.y + rect.height + 50);  // off the label: no tooltip yet
    std::this_thread::sleep_for(1s);  // let the label repaint
    fs::remove(shot);
    EXPECT_TRUE(SaveScreenshot(dialog_, shot));
    MovePointer(rect.x + (75 + 18) * rect.width / 118, rect.y + (7 + 28) * rect.height / 112);
    MovePointer(rect.x + (75 + 19) * rect.width / 118, rect.y + (7 + 30) * rect.height / 112);
    std::vector<std::string> windows;
    const auto tooltipDeadline = std::chrono::steady_clock::now() + kWindowWait;
    while (windows.size() < 2 && std::chrono::steady_clock::now() < tooltipDeadline) {
        std::this_thread::sleep_for(100ms);
        windows = FindWindows(program_->Pid(), ".*", 1s);
    }
    ASSERT_EQ(windows.size(), 2u) << "no tooltip showed up beside the dialog";
    const Rect tipRect = WindowGeometry(windows[0] == dialog_ ? windows[1] : windows[0]);
    std::this_thread::sleep_for(500ms);  // let it paint
    const int left = std::min(rect.x, tipRect.x), top = std::min(rect.y, tipRect.y);
    const Rect both{left, top, std::max(rect.x + rect.width, tipRect.x + tipRect.width) - left,
                    std::max(rect.y + rect.height, tipRect.y + tipRect.height) - top};
    fs::remove(tipShot);
    EXPECT_TRUE(SaveScreenArea(both, tipShot));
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

// Window managers and tools that read WM_NAME rather than _NET_WM_NAME (xdotool
// among them) get the title whatever locale the program starts in, none included.
TEST_F(DialogOnScreen, TitleReachesEveryWindowManagerUnderAnyLocale)
{
    const std::vector<std::string> noLocale{"LANG", "LANGUAGE", "LC_ALL", "LC_CTYPE", "LC_MESSAGES"};
    for (const char* locale : {"", "LC_ALL=C", "LC_ALL=POSIX", "LC_ALL=C.UTF-8"}) {
        SCOPED_TRACE(*locale ? locale : "no locale named");
        std::vector<std::string> env = noLocale;
        if (*locale) env.push_back(locale);
        ASSERT_NO_FATAL_FAILURE(StartDialog(env));
        EXPECT_EQ(WindowProperty(dialog_, "WM_NAME"), "\"指定の文字数で改行\"");
        EXPECT_EQ(WindowProperty(dialog_, "WM_ICON_NAME"), "\"指定の文字数で改行\"");
        EXPECT_EQ(WindowProperty(dialog_, "_NET_WM_NAME"), "\"指定の文字数で改行\"");
    }
}

// The template has a minimise box and a close box, and the dialog keeps its size:
// the window manager offers no maximise button and no resizing.
TEST_F(DialogOnScreen, WindowManagerOffersMinimiseAndCloseButNoMaximise)
{
    using H = MotifHints;
    ASSERT_NO_FATAL_FAILURE(StartDialog());
    auto hints = ReadMotifHints(dialog_);
    ASSERT_TRUE(hints.has_value()) << "no _MOTIF_WM_HINTS on the dialog";
    EXPECT_EQ(hints->flags & (H::kGivesFunctions | H::kGivesDecorations), H::kGivesFunctions | H::kGivesDecorations);
    EXPECT_EQ(hints->functions, H::kMove | H::kMinimize | H::kClose);
    EXPECT_EQ(hints->decorations & (H::kMinimizeButton | H::kMaximizeButton), H::kMinimizeButton);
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

// The one line follows the locale, as tolvern-cli's messages do.
TEST(ProgramWithoutDisplay, SaysSoInOneLineInTheLocalesLanguageAndFails)
{
    const std::string exe = EnvOrEmpty("TOLVERN_EXE");
    ASSERT_FALSE(exe.empty());
    const struct {
        const char* language;
        const char* said;
    } cases[] = {{"LANGUAGE=", "tolvern: no display to show the dialog on (DISPLAY is not set)"},
                 {"LANGUAGE=ja", "tolvern: ダイアログを表示するディスプレイがありません (DISPLAY が設定されていません)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        ChildProcess program({exe}, {"DISPLAY", "WAYLAND_DISPLAY", "LC_ALL=C.UTF-8", c.language}, true);
        auto status = program.WaitForExit(kWindowWait);
        ASSERT_TRUE(status.has_value());
        EXPECT_NE(*status, 0);
        const std::string& said = program.Output();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_EQ(said.rfind(c.said, 0), 0u) << said;
    }
}

}  // namespace
