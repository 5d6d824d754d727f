// The resource script reader, and the program's own dialog template as it reads.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/TempDir.h"
#include "codepage/AnsiText.h"
#include "platform/afx/DialogTemplate.h"

namespace tolvern::afx {
namespace {

// Comes from the build as a macro, so the tests find the resource files whatever directory they
// are started in, as long as the macro holds a full path.
const std::filesystem::path kAppResources = TOLVERN_APP_RES_DIR;

// Parses the script afresh on each call, so no test sees objects another has touched. A
// ResourceScriptError thrown here fails the test that called it.
ResourceScript ReadAppScript()
{
    return ParseResourceScript(testing::ReadFile(kAppResources / "Tolvern.resources"));
}

// One row of the table below. Rows are matched to parsed items by position, because the id -1
// appears twice and cannot serve as a key.
struct ExpectedControl {
    int id;
    const char* className;
    const char* text;  // UTF-8
    int x, y, cx, cy;
    // Window and control style bits in one word: 0x50010003 is WS_CHILD | WS_VISIBLE | WS_TABSTOP
    // plus BS_AUTOCHECKBOX (3). The two radio buttons, 0x50000009, carry no WS_TABSTOP.
    DWORD style;
};

// The main dialog as it must be: ids, classes, texts, dialog-unit rectangles and the
// style bits, in template order.
const ExpectedControl kMainDialog[] = {
    {1000, "EDIT", "", 7, 7, 28, 12, 0x50810080},
    {-1, "STATIC", "文字数", 39, 7, 24, 8, 0x50020000},
    {1001, "BUTTON", "。で改行", 7, 23, 43, 10, 0x50010003},
    {1002, "BUTTON", "元の改行を残す", 7, 37, 67, 10, 0x50010003},
    {1003, "BUTTON", "半角でカウント", 7, 51, 62, 10, 0x50010003},
    {1004, "BUTTON", "実行", 20, 91, 37, 14, 0x50010001},
    {1005, "STATIC", "ファイルをここへドラッグしてください。\nfor Win11", 75, 7, 36, 53, 0x50020000},
    {1006, "BUTTON", "閉じる", 69, 91, 31, 14, 0x50010000},
    {1007, "BUTTON", "UTF-8", 7, 76, 37, 10, 0x50000009},
    {1008, "BUTTON", "ANSI", 61, 76, 32, 10, 0x50000009},
    {-1, "STATIC", "メモ帳の文字コードを選択する", 7, 67, 104, 8, 0x50020000},
};

TEST(AppResources, MainDialogTemplateHoldsEveryControlInOrder)
{
    const ResourceScript script = ReadAppScript();
    // Fatal on a wrong count, because dialogs[0] is read on the next line.
    ASSERT_EQ(script.dialogs.size(), 1u);
    const DialogTemplate& d = script.dialogs[0];
    EXPECT_EQ(d.id, 102);
    EXPECT_EQ(d.language, "JAPANESE");
    EXPECT_EQ((std::vector<int>{d.x, d.y, d.cx, d.cy}), (std::vector<int>{0, 0, 118, 112}));
    // WS_POPUP, WS_VISIBLE, WS_CAPTION, WS_SYSMENU and WS_MINIMIZEBOX, with DS_MODALFRAME (0x80)
    // and DS_SETFONT (0x40) in the low bits.
    EXPECT_EQ(d.style, 0x90CA00C0u);
    // WS_EX_APPWINDOW (0x40000) and WS_EX_ACCEPTFILES (0x10); the second is what lets files be
    // dropped on the dialog.
    EXPECT_EQ(d.exStyle, 0x00040010u);
    EXPECT_EQ(AnsiToUtf8(d.caption), "指定の文字数で改行");
    EXPECT_EQ(AnsiToUtf8(d.fontName), "ＭＳ Ｐ明朝");
    EXPECT_EQ(d.pointSize, 11);
    EXPECT_EQ(d.weight, 0);
    EXPECT_FALSE(d.italic);
    EXPECT_EQ(d.charset, 1);

    // The loop indexes both lists with one counter, so unequal lengths have to stop the test here.
    ASSERT_EQ(d.items.size(), std::size(kMainDialog));
    for (std::size_t i = 0; i < d.items.size(); ++i) {
        const DialogItemTemplate& got = d.items[i];
        const ExpectedControl& want = kMainDialog[i];
        SCOPED_TRACE("control #" + std::to_string(i) + ", id " + std::to_string(want.id));
        EXPECT_EQ(got.id, want.id);
        EXPECT_EQ(got.className, want.className);
        // The parsed text is in code page 932 and the table is UTF-8, so it is converted before
        // comparing.
        EXPECT_EQ(AnsiToUtf8(got.text), want.text);
        EXPECT_EQ((std::vector<int>{got.x, got.y, got.cx, got.cy}), (std::vector<int>{want.x, want.y, want.cx, want.cy}));
        // Printed again in hexadecimal, since the default failure message shows decimal numbers in
        // which single style bits cannot be seen.
        EXPECT_EQ(got.style, want.style) << std::hex << got.style << " vs " << want.style;
    }
}

TEST(AppResources, IconAndVersionAreDeclared)
{
    const ResourceScript script = ReadAppScript();
    ASSERT_EQ(script.icons.size(), 1u);
    EXPECT_EQ(script.icons[0].id, 128);
    // The script names the icon relative to its own directory, so the path is joined before
    // looking for the file.
    EXPECT_TRUE(std::filesystem::exists(kAppResources / script.icons[0].fileName));
    EXPECT_EQ(script.version, (std::vector<int>{1, 0, 0, 1}));
}

TEST(ResourceScript, TextsTakeEscapesAndBecomeCodePage932)
{
    // The text is escaped twice, once for C++ and once for the script: \\\"q\\\" here reaches the
    // parser as \"q\" and ends up as "q". The first line's // starts a comment, while the one
    // inside the quotes belongs to the caption.
    const ResourceScript s = ParseResourceScript(
        "DIALOG 7   // trailing comment\n"
        "  CAPTION \"「引用」 \\\"q\\\" back\\\\slash\\nnext // not a comment\"\n"
        "  CONTROL 0x10 STATIC \"ソ\" 1 2 3 4 WS_CHILD | SS_RIGHT 0x100\n"
        "END\n");
    ASSERT_EQ(s.dialogs.size(), 1u);
    EXPECT_EQ(AnsiToUtf8(s.dialogs[0].caption), "「引用」 \"q\" back\\slash\nnext // not a comment");
    ASSERT_EQ(s.dialogs[0].items.size(), 1u);
    const DialogItemTemplate& item = s.dialogs[0].items[0];
    EXPECT_EQ(item.id, 16);
    // The second byte, 0x5C, is also the ASCII backslash. Escapes therefore have to be resolved
    // before the text becomes code page 932; afterwards this byte would look like the start of an
    // escape.
    EXPECT_EQ(item.text, "\x83\x5C");  // ソ in code page 932
    // The last number stands in the script without a bar before it and is still combined with the
    // named styles, giving 0x40000102.
    EXPECT_EQ(item.style, WS_CHILD | SS_RIGHT | 0x100u);
}

TEST(ResourceScript, MistakesNameTheirLine)
{
    struct Case {
        const char* script;
        int line;
    };
    const Case cases[] = {
        {"DIALOG 1\nSIZE 1 2\n", 2},                          // no END
        {"END\n", 1},                                         // END outside a dialog
        {"DIALOG 1\n  SIZE 1\nEND\n", 2},                     // a number missing
        {"DIALOG 1\n  SIZE 1 two\nEND\n", 2},                 // not a number
        {"DIALOG 1\n  STYLE WS_NOSUCH\nEND\n", 2},            // unknown style name
        {"\nDIALOG 1\n  CAPTION \"open\nEND\n", 3},           // text without closing quote
        {"DIALOG 1\n  CAPTION \"a\\tb\"\nEND\n", 2},          // unknown escape
        {"DIALOG 1\n  CONTROL 1 LISTBOX \"\" 0 0 1 1\nEND\n", 2},  // unknown class
        {"DIALOG 1\n  SIZE 1 2 3\nEND\n", 2},                 // extra token
        {"DIALOG 1\n  ICON 1 \"x\"\nEND\n", 2},               // top-level statement inside
        {"VERSION 1.0.1\n", 1},                               // three parts
        {"VERSION 1.0.x.1\n", 1},
        {"FROB 1\n", 1},
        {"\"DIALOG\" 1\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        try {
            ParseResourceScript(c.script);
            // Reached only when the parser accepts the script. An exception of another type is not
            // caught below and fails the test as well.
            ADD_FAILURE() << "no error";
        } catch (const ResourceScriptError& e) {
            EXPECT_EQ(e.line(), c.line) << e.what();
        }
    }
}

}  // namespace
}  // namespace tolvern::afx
