// The window layer's dialog manager and message routing, on the headless backend,
// with the test dialogs of res/LayerTest.resources.
#include <gtest/gtest.h>

#include "LayerProbe.h"
#include "codepage/AnsiText.h"

namespace {

using tolvern::platform::Key;
using tolvern::platform::KeyModifiers;
using Log = std::vector<std::string>;

// The first flag is Shift: with it, Tab goes backwards below.
constexpr KeyModifiers kShift{true, false, false};

TEST_F(LayerTest, DialogIsBuiltFromItsTemplateInPixels)
{
    CProbeDlg dlg;
    Run(dlg, [&] {
        // Base units of the headless font: 8 x 15.
        EXPECT_EQ(ui.DialogDesc().clientSize.width, 400);   // 200 * 8 / 4
        // The half pixel is rounded up; cutting it off would give 187.
        EXPECT_EQ(ui.DialogDesc().clientSize.height, 188);  // 100 * 15 / 8 = 187.5
        EXPECT_FALSE(ui.DialogDesc().centred);              // placed at 10,10
        EXPECT_FALSE(ui.DialogDesc().acceptsFiles);
        EXPECT_EQ(ui.Caption(), "層の試験");
        // One measurement of the template's font serves the whole dialog.
        ASSERT_EQ(ui.MeasuredFonts().size(), 1u);
        const auto& font = ui.MeasuredFonts()[0];
        EXPECT_EQ(font.name, "Test Sans");
        EXPECT_EQ(font.pointSize, 9);
        EXPECT_EQ(font.weight, 700);
        EXPECT_TRUE(font.italic);
        EXPECT_EQ(font.charset, 128);

        std::vector<int> ids;
        // Controls() keeps template order, and the indices used below are places in this list: [9]
        // is id 30, [2] is 12, [3] is 13 and [6] is the label with id -1.
        for (const auto& c : ui.Controls()) ids.push_back(c.desc.id);
        EXPECT_EQ(ids, (std::vector<int>{10, 11, 12, 13, 14, 20, -1, 21, 22, 30, 31}));
        const auto& go = ui.Controls()[9].desc;
        EXPECT_EQ((std::vector<int>{go.rect.x, go.rect.y, go.rect.width, go.rect.height}),
                  (std::vector<int>{200, 150, 80, 26}));  // 100,80 40x14 at 8 x 15
        EXPECT_FALSE(ui.Controls()[2].desc.enabled);
        EXPECT_FALSE(ui.Controls()[3].desc.visible);
        EXPECT_EQ(ui.Controls()[6].desc.align, tolvern::platform::TextAlign::Center);
        EXPECT_FALSE(ui.Controls()[6].desc.takesFocus);
        EXPECT_TRUE(ui.DialogVisible());
        // A script has to end its dialog; one that runs out first counts as an abandoned loop.
        ui.Press(Key::Escape);
    });
    EXPECT_FALSE(ui.DialogOpen());
    EXPECT_EQ(ui.AbandonedLoops(), 0);
}

TEST_F(LayerTest, TabVisitsEnabledVisibleTabStopsInTemplateOrder)
{
    CProbeDlg dlg;
    std::vector<int> forward, backward;
    Run(dlg, [&] {
        // Six stops and a seventh turn to show the wrap back to 10. The focus is noted before each
        // key, so the last Tab moves on to 11, which is where the backward list begins.
        for (int i = 0; i < 7; ++i) {
            // No control has id 0, so a lost focus would show up in the list.
            forward.push_back(ui.FocusedId().value_or(0));
            ui.Press(Key::Tab);
        }
        for (int i = 0; i < 7; ++i) {
            backward.push_back(ui.FocusedId().value_or(0));
            ui.Press(Key::Tab, kShift);
        }
        ui.Press(Key::Escape);
    });
    // 12 is disabled, 13 hidden, 21 and 22 have no tab stop.
    EXPECT_EQ(forward, (std::vector<int>{10, 11, 14, 20, 30, 31, 10}));
    EXPECT_EQ(backward, (std::vector<int>{11, 10, 31, 30, 20, 14, 11}));
}

TEST_F(LayerTest, ArrowKeysGoRoundTheGroupAndCheckRadioButtons)
{
    CProbeDlg dlg;
    Run(dlg, [&] {
        // The edit box keeps its arrow keys.
        EXPECT_FALSE(ui.Press(Key::Down));
        EXPECT_EQ(ui.FocusedId(), 10);

        ui.Click(20);
        EXPECT_TRUE(ui.Checked(20));
        struct Step {
            Key key;
            int focus;
        };
        // From a radio button only radio buttons count: the label is stepped over.
        const Step steps[] = {{Key::Down, 21}, {Key::Right, 22}, {Key::Down, 20}, {Key::Up, 22}, {Key::Left, 21}};
        for (const Step& s : steps) {
            EXPECT_TRUE(ui.Press(s.key));
            EXPECT_EQ(ui.FocusedId(), s.focus);
            // The one with the focus must be checked and the other two must not.
            for (int id : {20, 21, 22}) EXPECT_EQ(ui.Checked(id), id == s.focus) << "radio " << id;
        }
        // In the group 11-14 the disabled and hidden boxes are stepped over, and a
        // check box is not toggled by moving onto it.
        ui.Click(11);
        // From 11 this passes 12 and 13 and lands on 14; the next Down wraps round to 11.
        ui.Press(Key::Down);
        EXPECT_EQ(ui.FocusedId(), 14);
        EXPECT_FALSE(ui.Checked(14));
        ui.Press(Key::Down);
        EXPECT_EQ(ui.FocusedId(), 11);
        ui.Press(Key::Escape);
    });
    // Each radio button reached by an arrow reports a click, as the mouse does.
    const Log want = {"init", "cmd 20", "cmd 21", "cmd 22", "cmd 20", "cmd 22", "cmd 21", "cmd 11", "cmd 2", "cancel"};
    // "cmd 11" appears once, from the mouse click. The arrow moves between the check boxes and the
    // Down in the edit box report nothing.
    EXPECT_EQ(dlg.log, want);
}

TEST_F(LayerTest, AutomaticButtonsToggleManualOnesOnlyReport)
{
    CProbeDlg dlg;
    Run(dlg, [&] {
        EXPECT_TRUE(ui.Click(11));
        EXPECT_TRUE(ui.Checked(11));
        // DoDataExchange bound m_chkA to control 11, so the member reads the state the click has
        // just changed.
        EXPECT_EQ(dlg.m_chkA.GetCheck(), BST_CHECKED);
        ui.Press(Key::Space);  // the focus is on 11 now
        EXPECT_FALSE(ui.Checked(11));
        EXPECT_TRUE(ui.Click(14));
        // 14 is a manual check box: the click is reported, as "cmd 14" in the log shows, but
        // ticking it is left to the program.
        EXPECT_FALSE(ui.Checked(14));
        EXPECT_FALSE(ui.Click(12));  // disabled
        // BM_SETCHECK sets one radio button and leaves the others alone.
        ::SendMessageA(::GetDlgItem(dlg.m_hWnd, 21), BM_SETCHECK, BST_CHECKED, 0);
        ::SendMessageA(::GetDlgItem(dlg.m_hWnd, 22), BM_SETCHECK, BST_CHECKED, 0);
        EXPECT_TRUE(ui.Checked(21));
        EXPECT_TRUE(ui.Checked(22));
        // Unlike BM_SETCHECK, a click clears the rest of the group, so the two buttons checked by
        // message go off.
        ui.Click(20);
        EXPECT_EQ((std::vector<bool>{ui.Checked(20), ui.Checked(21), ui.Checked(22)}),
                  (std::vector<bool>{true, false, false}));
        EXPECT_TRUE(ui.Press(Key::Space));  // on the checked radio button: clicked again, still checked
        EXPECT_TRUE(ui.Checked(20));
        ui.Press(Key::Escape);
    });
    // The click on the disabled 12 and both BM_SETCHECK messages leave no entry; only real clicks
    // and Space on a button do.
    const Log want = {"init", "cmd 11", "cmd 11", "cmd 14", "cmd 20", "cmd 20", "cmd 2", "cancel"};
    EXPECT_EQ(dlg.log, want);
}

TEST_F(LayerTest, EnterPressesTheFocusedPushButtonOrElseOk)
{
    CProbeDlg dlg;
    const INT_PTR result = Run(dlg, [&] {
        // 31 has no handler in the probe's map, so clicking it logs a command and leaves the
        // dialog open with the focus on 31.
        ui.Click(31);
        EXPECT_TRUE(ui.HasDefaultLook(31));
        ui.Press(Key::Enter);
        // Takes the focus off the push button, so the next Enter has none to press and is sent as
        // IDOK, "cmd 1", which ends the dialog.
        ui.Click(10);
        // No default push button in this template: nobody shows the look.
        EXPECT_FALSE(ui.HasDefaultLook(30));
        EXPECT_FALSE(ui.HasDefaultLook(31));
        ui.Press(Key::Enter);
        EXPECT_FALSE(ui.Click(31));  // the loop has ended: no more input
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dlg.log, (Log{"init", "cmd 31", "cmd 31", "cmd 1"}));
    EXPECT_EQ(ui.AbandonedLoops(), 0);
}

TEST_F(LayerTest, DerivedMapComesFirstAndCommandsGoOnToTheApplication)
{
    CProbeDlg dlg;
    // The handler then keeps the dialog open, so all three ways of cancelling can be tried in one
    // run.
    dlg.refuseCancel = true;
    // theTestApp lives through the whole process and its count may already have risen, so only the
    // difference is checked.
    const int helpBefore = theTestApp.helpCommands;
    const INT_PTR result = Run(dlg, [&] {
        ui.Press(Key::Escape);
        ui.ClickCloseBox();
        ::SendMessageA(dlg.m_hWnd, WM_CLOSE, 0, 0);
        ui.Press(Key::F1);
        ui.Click(30);
    });
    EXPECT_EQ(result, 30);
    EXPECT_EQ(theTestApp.helpCommands, helpBefore + 1);
    // Esc, the close box and WM_CLOSE all come as IDCANCEL; F1 as ID_HELP (57670).
    const Log want = {"init", "cmd 2", "cancel refused", "cmd 2", "cancel refused", "cmd 2", "cancel refused",
                      "cmd 57670", "cmd 30"};
    // The dialog sees "cmd 57670" first and has no entry for it; the counter checked above shows
    // that the application got it next.
    EXPECT_EQ(dlg.log, want);
}

TEST_F(LayerTest, ControlsAreBoundWhileTheDialogLivesAndTextsStay932)
{
    CProbeDlg dlg;
    // Kept outside the script so that the handle can be tried again once its window is gone.
    HWND edit = nullptr;
    Run(dlg, [&] {
        edit = dlg.m_edText.m_hWnd;
        EXPECT_EQ(edit, ::GetDlgItem(dlg.m_hWnd, 10));
        // For a bound control GetDlgItem gives back the member object itself. 31 has no member,
        // yet still gets an object with the right handle, and an id the dialog does not have gives
        // null.
        EXPECT_EQ(dlg.GetDlgItem(10), &dlg.m_edText);
        ASSERT_NE(dlg.GetDlgItem(31), nullptr);
        EXPECT_EQ(dlg.GetDlgItem(31)->m_hWnd, ::GetDlgItem(dlg.m_hWnd, 31));
        EXPECT_EQ(dlg.GetDlgItem(99), nullptr);

        ui.Type("ソ表12");  // 83 5C 95 5C 31 32
        char buffer[8];
        struct Case {
            // size includes the closing zero and length does not. With size 4 there is room for 3
            // bytes: the first character takes 2, the second would need bytes 3 and 4, so the copy
            // stops at 2.
            int size, length;
            const char* text;
        };
        // Never half a double-byte character: the 932 bytes stop before one that does not fit.
        const Case cases[] = {{8, 6, "\x83\x5C\x95\x5C" "12"}, {6, 5, "\x83\x5C\x95\x5C" "1"},
                              {5, 4, "\x83\x5C\x95\x5C"}, {4, 2, "\x83\x5C"}, {2, 0, ""}, {1, 0, ""}};
        for (const Case& c : cases) {
            EXPECT_EQ(::GetWindowTextA(edit, buffer, c.size), c.length) << "buffer " << c.size;
            EXPECT_STREQ(buffer, c.text) << "buffer " << c.size;
        }
        // Counts bytes in code page 932 and not characters: 2 + 2 + 1 + 1.
        EXPECT_EQ(::SendMessageA(edit, WM_GETTEXTLENGTH, 0, 0), 6);

        const std::string label = tolvern::Utf8ToAnsiText("終了");
        dlg.m_chkA.SetWindowText(label.c_str());
        EXPECT_EQ(ui.RawText(11), label);
        ui.Press(Key::Escape);
    });
    // The objects let go of their handles when the dialog ends, although dlg itself is still alive
    // here.
    EXPECT_EQ(dlg.m_edText.m_hWnd, nullptr);
    EXPECT_EQ(dlg.m_chkA.m_hWnd, nullptr);
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    // Filled beforehand, so the test can tell that the call on a dead handle writes an empty
    // string and does not merely leave the buffer alone.
    char after[4] = "xx";
    EXPECT_EQ(::GetWindowTextA(edit, after, sizeof after), 0);
    EXPECT_STREQ(after, "");
    EXPECT_EQ(::SendMessageA(edit, WM_GETTEXTLENGTH, 0, 0), 0);
}

TEST_F(LayerTest, EndingInInitDialogSkipsTheModalLoop)
{
    CProbeDlg dlg;
    dlg.endInInit = 42;
    bool scriptRan = false;
    // 42 passes from EndDialog in OnInitDialog to the result of DoModal. The script runs only
    // inside the modal loop, so it never starts.
    EXPECT_EQ(Run(dlg, [&] { scriptRan = true; }), 42);
    EXPECT_FALSE(scriptRan);
    EXPECT_FALSE(ui.DialogOpen());
}

TEST_F(LayerTest, DialogsThatCannotBeMadeReturnMinusOne)
{
    // DoModal is called directly, since no loop will start and there is no script to run.
    for (UINT id : {201u, 999u}) {
        CProbeDlg dlg(id);
        EXPECT_EQ(dlg.DoModal(), -1) << "template " << id;
        EXPECT_EQ(dlg.m_hWnd, nullptr);
        // Not even "init" is logged: creation fails before OnInitDialog is called.
        EXPECT_TRUE(dlg.log.empty());
        EXPECT_FALSE(ui.DialogOpen());
    }
}

TEST_F(LayerTest, UnfinishedScriptCountsAsAbandoned)
{
    CProbeDlg dlg;
    // An empty script leaves the dialog open with no input to come, so the loop gives up with -1.
    // A dialog that cannot be made returns the same value; the count on the next line tells the
    // two apart.
    EXPECT_EQ(Run(dlg, [] {}), -1);
    EXPECT_EQ(ui.AbandonedLoops(), 1);
    EXPECT_FALSE(ui.DialogOpen());
}

TEST_F(LayerTest, IconsLoadOnceAndDrawOnlyWhilePainting)
{
    HICON icon = ::LoadIconW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(1));
    ASSERT_NE(icon, nullptr);
    // The same handle comes back for the same id, so handles can be compared, as is done with
    // WM_SETICON below.
    EXPECT_EQ(::LoadIconW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(1)), icon);
    EXPECT_EQ(::LoadIconW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(2)), nullptr);  // not an icon file
    EXPECT_EQ(::LoadIconW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(3)), nullptr);  // no such icon
    EXPECT_EQ(::LoadIconW(nullptr, MAKEINTRESOURCEW(1)), nullptr);                 // no stock icons

    CProbeDlg dlg;
    Run(dlg, [&] {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(dlg.m_hWnd, &ps);
        // BeginPaint called by hand does not make this a paint event, so the draw is refused. It
        // is not counted as a stray draw either: the count at the end is 0.
        EXPECT_FALSE(::DrawIcon(dc, 0, 0, icon));  // outside a paint event
        ::EndPaint(dlg.m_hWnd, &ps);
        // Runs the probe's OnPaint, which draws icon 1 at 3,4.
        const auto paint = ui.Paint();
        ASSERT_EQ(paint.icons.size(), 1u);
        EXPECT_EQ(paint.icons[0].x, 3);
        EXPECT_EQ(paint.icons[0].y, 4);
        EXPECT_EQ(paint.icons[0].icon->width, 100);
        EXPECT_FALSE(paint.backgroundFilled);
        // WM_SETICON returns the icon it replaces: 0 the first time, and this icon when it is
        // cleared below. Only the big slot changes.
        EXPECT_EQ(::SendMessageA(dlg.m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon)), 0);
        EXPECT_EQ(ui.WindowIcon(tolvern::platform::IconSlot::Big), icon->image);
        EXPECT_EQ(ui.WindowIcon(tolvern::platform::IconSlot::Small), nullptr);
        EXPECT_EQ(::SendMessageA(dlg.m_hWnd, WM_SETICON, ICON_BIG, 0), reinterpret_cast<LRESULT>(icon));
        ui.Press(Key::Escape);
    });
    EXPECT_EQ(ui.StrayDraws(), 0);
}

}  // namespace
