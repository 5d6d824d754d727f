// The Win32-like calls and small classes that need no dialog: the string class,
// CFileFind on real files, the drop query, the message box and the start-up.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "LayerProbe.h"
#include "support/TempDir.h"
#include "codepage/AnsiText.h"

namespace {

using tolvern::platform::MessageAnswer;
using tolvern::platform::MessageButtons;
using tolvern::platform::MessageIcon;
namespace fs = std::filesystem;

TEST(CStringA, LendsItsBufferToCalls)
{
    CString s;
    EXPECT_TRUE(s.IsEmpty());
    char* buffer = s.GetBuffer(6);
    std::memcpy(buffer, "abc\0de", 6);
    s.ReleaseBuffer();  // up to the first zero
    EXPECT_EQ(s.GetLength(), 3);
    EXPECT_STREQ(s, "abc");

    buffer = s.GetBuffer(2);  // smaller than the text: the text stays
    EXPECT_STREQ(buffer, "abc");
    s.ReleaseBuffer(2);
    EXPECT_STREQ(s, "ab");
    s.ReleaseBuffer(10);  // never longer than the buffer
    EXPECT_EQ(s.GetLength(), 2);

    s = "\x83\x5C";
    s += nullptr;
    s += "x";
    EXPECT_EQ(s, CString("\x83\x5Cx"));
    s.Empty();
    EXPECT_EQ(s.GetLength(), 0);
}

TEST(CFileFind, FindsAnythingAtAPath)
{
    tolvern::testing::TempDir dir;
    tolvern::testing::WriteFile(dir / "ソース.txt", "x");
    fs::create_directory(dir / "folder");
    ASSERT_EQ(symlink("nowhere", (dir / "dangling").c_str()), 0);
    struct Case {
        std::string name;
        BOOL found;
    };
    const Case cases[] = {{"ソース.txt", TRUE}, {"folder", TRUE}, {"dangling", TRUE}, {"missing", FALSE}, {"*.txt", FALSE}};
    for (const Case& c : cases) {
        CFileFind finder;
        const std::string path = tolvern::Utf8ToAnsiText((dir / c.name).string());
        EXPECT_EQ(finder.FindFile(path.c_str()), c.found) << c.name;
        finder.Close();
    }
    CFileFind finder;
    EXPECT_FALSE(finder.FindFile(nullptr));
}

TEST(DragQueryFileA, CountsMeasuresAndCopiesPaths)
{
    HDROP__ drop{{"/a/first", "/b", ""}};
    EXPECT_EQ(::DragQueryFileA(&drop, 0xFFFFFFFF, nullptr, 0), 3u);
    EXPECT_EQ(::DragQueryFileA(&drop, 0, nullptr, 0), 8u);
    char buffer[9];
    EXPECT_EQ(::DragQueryFileA(&drop, 0, buffer, 9), 8u);
    EXPECT_STREQ(buffer, "/a/first");
    EXPECT_EQ(::DragQueryFileA(&drop, 0, buffer, 4), 3u);
    EXPECT_STREQ(buffer, "/a/");
    EXPECT_EQ(::DragQueryFileA(&drop, 2, buffer, 9), 0u);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(::DragQueryFileA(&drop, 3, buffer, 9), 0u);
    EXPECT_EQ(::DragQueryFileA(nullptr, 0xFFFFFFFF, nullptr, 0), 0u);
}

// The start-up names the application after the module, installs the driver for
// InitInstance and takes it away afterwards; message boxes carry that name.
TEST(AfxRunApplication, NamesTheAppAndMapsMessageBoxes)
{
    tolvern::headless::HeadlessDriver ui;
    ui.AnswerMessageBoxes({MessageAnswer::No, MessageAnswer::Cancel, MessageAnswer::Yes});
    std::vector<int> answers;
    int iconSize = 0;
    theTestApp.onInitInstance = [&] {
        answers.push_back(AfxMessageBox(tolvern::Utf8ToAnsiText("上書き？").c_str(), MB_ICONQUESTION | MB_YESNO));
        answers.push_back(AfxMessageBox("stop", MB_OKCANCEL | MB_ICONHAND | MB_DEFBUTTON2));
        answers.push_back(AfxMessageBox("note", MB_YESNOCANCEL | MB_ICONINFORMATION | MB_DEFBUTTON3));
        answers.push_back(AfxMessageBox("plain"));  // nobody answers: its default button
        iconSize = ::GetSystemMetrics(SM_CXICON);
        return FALSE;
    };
    EXPECT_EQ(AfxRunApplication("some/dir.d/layer-probe.bin", ui), 0);
    theTestApp.onInitInstance = nullptr;

    EXPECT_STREQ(theTestApp.m_pszAppName, "layer-probe");
    EXPECT_EQ(answers, (std::vector<int>{IDNO, IDCANCEL, IDYES, IDOK}));
    EXPECT_EQ(iconSize, tolvern::headless::kIconSize);
    ASSERT_EQ(ui.MessageBoxes().size(), 4u);
    struct Want {
        const char* text;
        MessageButtons buttons;
        MessageIcon icon;
        int defaultButton;
        bool answeredByTest;
    };
    const Want want[] = {{"上書き？", MessageButtons::YesNo, MessageIcon::Question, 0, true},
                         {"stop", MessageButtons::OkCancel, MessageIcon::Error, 1, true},
                         {"note", MessageButtons::YesNoCancel, MessageIcon::Information, 2, true},
                         {"plain", MessageButtons::Ok, MessageIcon::None, 0, false}};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& box = ui.MessageBoxes()[i];
        SCOPED_TRACE(want[i].text);
        EXPECT_EQ(tolvern::AnsiToUtf8(box.desc.text), want[i].text);
        EXPECT_EQ(box.desc.caption, "layer-probe");
        EXPECT_EQ(box.desc.buttons, want[i].buttons);
        EXPECT_EQ(box.desc.icon, want[i].icon);
        EXPECT_EQ(box.desc.defaultButton, want[i].defaultButton);
        EXPECT_EQ(box.answeredByTest, want[i].answeredByTest);
    }
    // Outside the application's run there is no driver: calls answer nothing.
    EXPECT_EQ(AfxMessageBox("after"), 0);
    EXPECT_EQ(::GetSystemMetrics(SM_CXICON), 0);
}

// A dialog that cannot be made ends the program with a message and a failure status.
TEST(AfxRunApplication, DialogThatCannotBeMadeIsNotASilentExit)
{
    tolvern::headless::HeadlessDriver ui;
    INT_PTR result = 0;
    theTestApp.onInitInstance = [&] {
        CDialog dlg(999);
        result = dlg.DoModal();
        return FALSE;
    };
    ::testing::internal::CaptureStderr();
    const int exitCode = AfxRunApplication("bin/layer-probe", ui);
    const std::string err = ::testing::internal::GetCapturedStderr();
    theTestApp.onInitInstance = nullptr;
    EXPECT_EQ(result, -1);
    EXPECT_EQ(exitCode, 1);
    EXPECT_EQ(err, "layer-probe: cannot open dialog 999: no dialog template 999\n");

    theTestApp.onInitInstance = [] { return FALSE; };  // a later run that goes well exits 0
    EXPECT_EQ(AfxRunApplication("bin/layer-probe", ui), 0);
    theTestApp.onInitInstance = nullptr;
}

}  // namespace
