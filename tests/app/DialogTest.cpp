// The dialog itself: how it opens, drops, keys, the ways out, painting. Runs of the
// conversion are in DialogRunTest.cpp.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "DialogFixture.h"
#include "codepage/Utf8.h"

namespace tolvern::testing {
namespace {

using platform::Key;
using platform::KeyModifiers;

TEST_F(DialogTest, OpensWithTheTemplateTextsAndStartSettings)
{
    const int exitCode = RunProgram([&] {
        EXPECT_EQ(ui.Caption(), "指定の文字数で改行");
        EXPECT_EQ(Status(), kStartText);
        EXPECT_EQ(ui.Text(IDC_EDIT_COUNT), "");
        for (int id : {IDC_CHECK_FULLSTOP, IDC_CHECK_KEEPLINEENDS, IDC_CHECK_HALFWIDTH, IDC_RADIO_ANSI})
            EXPECT_FALSE(ui.Checked(id)) << id;
        EXPECT_TRUE(ui.Checked(IDC_RADIO_UTF8));
        EXPECT_EQ(ui.FocusedId(), IDC_EDIT_COUNT);
        EXPECT_TRUE(ui.HasDefaultLook(IDC_BUTTON_EXECUTE));
        EXPECT_FALSE(ui.HasDefaultLook(IDC_BUTTON_CLOSE));
        EXPECT_TRUE(ui.DialogVisible());

        const platform::DialogWindowDesc& desc = ui.DialogDesc();
        EXPECT_TRUE(desc.centred);
        EXPECT_TRUE(desc.acceptsFiles);
        EXPECT_TRUE(desc.hasMinimizeBox);
        EXPECT_EQ(desc.clientSize.width, 236);   // 118 units at 8 pixels per 4
        EXPECT_EQ(desc.clientSize.height, 210);  // 112 units at 15 pixels per 8
        EXPECT_EQ(AnsiToUtf8(desc.font.name), "ＭＳ Ｐ明朝");
        EXPECT_EQ(desc.font.pointSize, 11);

        for (auto slot : {platform::IconSlot::Big, platform::IconSlot::Small}) {
            const platform::IconImage* icon = ui.WindowIcon(slot);
            ASSERT_NE(icon, nullptr);
            EXPECT_EQ(icon->width, 100);
            EXPECT_EQ(icon->height, 100);
        }
        ui.Press(Key::Escape);
    });
    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(ui.DialogOpen());
    EXPECT_EQ(ui.AbandonedLoops(), 0);
}

TEST_F(DialogTest, DropKeepsTheFirstPathOfEachDrop)
{
    RunProgram([&] {
        ASSERT_TRUE(ui.Drop({"/docs/first.txt", "/docs/second.txt", "/docs/third.txt"}));
        EXPECT_EQ(Dropped(), "/docs/first.txt");
        EXPECT_EQ(Status(), kDropText);

        ui.Drop({"/データ/ソース 表.txt"});
        EXPECT_EQ(Dropped(), "/データ/ソース 表.txt");
        EXPECT_EQ(g_strDroppedPath.GetLength(), 21);  // in 932: 1 + 6 + 1 + 6 + 1 + 2 + 4 bytes

        // A name the code page cannot hold arrives with a user-defined code in place
        // of what it cannot hold, and that turns back into the very name.
        ui.Drop({"/docs/a😀.txt"});
        EXPECT_EQ(Dropped(), "/docs/a😀.txt");
        ASSERT_EQ(g_strDroppedPath.GetLength(), 13);  // "/docs/a", one code, ".txt"
        EXPECT_GE(static_cast<unsigned char>(static_cast<LPCSTR>(g_strDroppedPath)[7]), 0xF0);
        EXPECT_LE(static_cast<unsigned char>(static_cast<LPCSTR>(g_strDroppedPath)[7]), 0xF9);
        ui.Press(Key::Escape);
    });
}

// The codes for names live as long as the process, so a child uses them up.
TEST_F(DialogTest, ADropThatNeedsACodeWhenNoneIsLeftIsRefusedWithAMessage)
{
    auto useUpAndDrop = [&] {
        // Tests before this one in the process may have taken codes already.
        int taken = 0;
        for (char32_t cp = 0xAC00;; ++cp, ++taken) {
            std::string name;
            utf8::Append(name, cp);
            if (!DiskPathToAnsi(name)) break;
        }
        if (taken > 1880) std::exit(2);
        bool ok = false;
        RunProgram([&] {
            ui.Drop({"/docs/plain.txt"});
            ui.Drop({"/docs/é.txt"});
            ok = Dropped() == "/docs/plain.txt" && Status() == kDropText && ui.MessageBoxes().size() == 1 &&
                 AnsiToUtf8(ui.MessageBoxes()[0].desc.text).find("使い切りました") != std::string::npos;
            ui.Press(Key::Escape);
        });
        std::cerr << (ok ? "refused with its message" : "not refused as it should be");
        std::exit(0);
    };
    EXPECT_EXIT(useUpAndDrop(), ::testing::ExitedWithCode(0), "refused with its message");
}

// "tolvern FILE", as a file manager's "Open with" starts it: FILE counts as the
// first file of a drop; without one the dialog opens as always.
TEST_F(DialogTest, FileOnTheCommandLineCountsAsDropped)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string dropped, status;
    };
    const Case cases[] = {
        {{}, "", kStartText},
        {{"/データ/ソース 表.txt"}, "/データ/ソース 表.txt", kDropText},
        {{"relative name.txt", "/docs/second.txt"}, "relative name.txt", kDropText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dropped);
        g_strDroppedPath.Empty();
        const int exitCode = RunProgram(
            [&] {
                EXPECT_EQ(Dropped(), c.dropped);
                EXPECT_EQ(Status(), c.status);
                EXPECT_EQ(ui.FocusedId(), IDC_EDIT_COUNT);
                ui.Press(Key::Escape);
            },
            c.arguments);
        EXPECT_EQ(exitCode, 0);
    }
}

// The file given on the command line is the one the first run converts.
TEST_F(DialogTest, FileOnTheCommandLineIsConvertedByExecute)
{
    const auto input = dir / "開く.txt";
    WriteFile(input, "あいうえおかき");
    RunProgram(
        [&] {
            ui.Type("3");
            ui.Press(Key::Enter);
            EXPECT_EQ(Status(), kFinishedText);
            ui.Press(Key::Escape);
        },
        {input.string()});
    EXPECT_EQ(ReadFile(dir / "開く-J.txt"), Utf8ToAnsiText("あいう\r\nえおか\r\nき"));
}

TEST_F(DialogTest, CloseEscAndTheCloseBoxEndTheDialog)
{
    struct Case {
        const char* name;
        std::function<void(headless::HeadlessDriver&)> act;
    };
    const Case cases[] = {
        {"Esc", [](auto& ui) { ui.Press(Key::Escape); }},
        {"close box", [](auto& ui) { ui.ClickCloseBox(); }},
        {"閉じる clicked", [](auto& ui) { ui.Click(IDC_BUTTON_CLOSE); }},
        {"Enter on 閉じる", [](auto& ui) {
             for (int i = 0; i < 5; ++i) ui.Press(Key::Tab);
             EXPECT_EQ(ui.FocusedId(), IDC_BUTTON_CLOSE);
             EXPECT_TRUE(ui.HasDefaultLook(IDC_BUTTON_CLOSE));
             EXPECT_FALSE(ui.HasDefaultLook(IDC_BUTTON_EXECUTE));
             ui.Press(Key::Enter);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const INT_PTR result = RunDialog([&] {
            ui.Type("12");
            c.act(ui);
            EXPECT_EQ(Status(), kStartText);  // no run happened
        });
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_FALSE(ui.DialogOpen());
        EXPECT_TRUE(ui.MessageBoxes().empty());
    }
    EXPECT_EQ(ui.AbandonedLoops(), 0);
}

TEST_F(DialogTest, TabAndArrowKeysFollowTheTemplate)
{
    RunProgram([&] {
        std::vector<int> order;
        for (int i = 0; i < 7; ++i) {
            order.push_back(ui.FocusedId().value_or(0));
            ui.Press(Key::Tab);
        }
        EXPECT_EQ(order, (std::vector<int>{1000, 1001, 1002, 1003, 1004, 1006, 1000}));

        order.clear();
        for (int i = 0; i < 3; ++i) {
            ui.Press(Key::Tab, KeyModifiers{true, false, false});
            order.push_back(ui.FocusedId().value_or(0));
        }
        EXPECT_EQ(order, (std::vector<int>{1000, 1006, 1004}));

        // The radio buttons: reached with the mouse, then switched with the arrows.
        ui.Click(IDC_RADIO_UTF8);
        for (Key key : {Key::Right, Key::Down, Key::Left, Key::Up, Key::Right}) {
            const int before = ui.FocusedId().value_or(0);
            EXPECT_TRUE(ui.Press(key));
            const int now = ui.FocusedId().value_or(0);
            EXPECT_EQ(now, before == IDC_RADIO_UTF8 ? IDC_RADIO_ANSI : IDC_RADIO_UTF8);
            EXPECT_TRUE(ui.Checked(now));
            EXPECT_FALSE(ui.Checked(before));
        }
        // From a check box the arrows go through its group to 実行, ticking nothing.
        ui.Click(IDC_CHECK_HALFWIDTH);
        ui.Press(Key::Down);
        EXPECT_EQ(ui.FocusedId(), IDC_BUTTON_EXECUTE);
        ui.Press(Key::Down);
        EXPECT_EQ(ui.FocusedId(), IDC_CHECK_FULLSTOP);
        EXPECT_FALSE(ui.Checked(IDC_CHECK_FULLSTOP));
        ui.Press(Key::Escape);
    });
}

TEST_F(DialogTest, HelpKeyShowsNothingAndChangesNothing)
{
    const INT_PTR result = RunDialog([&] {
        ui.Type("7");
        EXPECT_TRUE(ui.Press(Key::F1));
        EXPECT_TRUE(ui.DialogOpen());
        EXPECT_EQ(Status(), kStartText);
        EXPECT_EQ(ui.Text(IDC_EDIT_COUNT), "7");
        EXPECT_EQ(ui.FocusedId(), IDC_EDIT_COUNT);
        EXPECT_TRUE(ui.MessageBoxes().empty());
        ui.Press(Key::Escape);
    });
    EXPECT_EQ(result, IDCANCEL);
}

TEST_F(DialogTest, MinimisedPaintDrawsTheIconCentred)
{
    RunProgram([&] {
        EXPECT_TRUE(ui.Paint().icons.empty());  // not minimised: the controls paint themselves

        // x = (width - 32 + 1) / 2, y = (height - 32 + 1) / 2, in integer division.
        struct Case {
            std::optional<platform::PixelSize> client;
            int x, y;
        };
        const Case cases[] = {
            {std::nullopt, 102, 89},  // the dialog's own 236 x 210
            {platform::PixelSize{37, 28}, 3, -1},
            {platform::PixelSize{160, 31}, 64, 0},
        };
        for (const Case& c : cases) {
            ASSERT_TRUE(ui.SetMinimized(true, c.client));
            const headless::PaintRecord paint = ui.Paint();
            EXPECT_TRUE(paint.backgroundFilled);
            ASSERT_EQ(paint.icons.size(), 1u);
            EXPECT_EQ(paint.icons[0].x, c.x);
            EXPECT_EQ(paint.icons[0].y, c.y);
            EXPECT_EQ(paint.icons[0].icon, ui.WindowIcon(platform::IconSlot::Big));
        }
        EXPECT_EQ(ui.QueryDragIcon(), ui.WindowIcon(platform::IconSlot::Big));

        ui.SetMinimized(false);
        const headless::PaintRecord restored = ui.Paint();
        EXPECT_TRUE(restored.icons.empty());
        EXPECT_FALSE(restored.backgroundFilled);
        ui.Press(Key::Escape);
    });
    EXPECT_EQ(ui.StrayDraws(), 0);
}

}  // namespace
}  // namespace tolvern::testing
