// The dialog as Windows makes it, held to its resource script (app/res/Tolvern.resources,
// read by the layer's own reader): the DIALOG resource in the executable field by field,
// and the live window the dialog manager built from it, each control where the
// template puts it in dialog units (MapDialogRect), in template order, with its class,
// text and styles; Tab's order, the default button, the font and the icon.
// Runs the program's own CTolvernDlg under a window system (Wine under Xvfb).
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/TolvernDlg.h"
#include "platform/afx/DialogTemplate.h"
#include "platform/afx/Resources.h"

namespace {

using tolvern::afx::DialogItemTemplate;
using tolvern::afx::DialogTemplate;

const DialogTemplate& ScriptTemplate()
{
    static const tolvern::afx::ResourceScript script =
        tolvern::afx::ParseResourceScript(tolvern::afx::ModuleResources().script);
    for (const DialogTemplate& t : script.dialogs)
        if (t.id == IDD_MAIN_DIALOG) return t;
    throw std::runtime_error("the script has no dialog 102");
}

std::wstring Wide932(const std::string& ansi)
{
    std::wstring wide(ansi.size(), L'\0');
    const int n = ::MultiByteToWideChar(932, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(),
                                        static_cast<int>(wide.size()));
    wide.resize(static_cast<std::size_t>(n));
    return wide;
}

// Reads the DLGTEMPLATEEX of a resource: the fields in their order, words aligned
// as the format aligns them.
class TemplateReader {
public:
    explicit TemplateReader(const BYTE* data) : p_(data), start_(data) {}
    WORD Word() { WORD v; std::memcpy(&v, p_, 2); p_ += 2; return v; }
    DWORD Dword() { DWORD v; std::memcpy(&v, p_, 4); p_ += 4; return v; }
    short Short() { return static_cast<short>(Word()); }
    // A name or ordinal: 0xFFFF then a number, or a zero-ended UTF-16 string.
    std::wstring Text()
    {
        std::wstring text;
        if (Peek() == 0xFFFF) { Word(); return L"#" + std::to_wstring(Word()); }
        for (WORD c; (c = Word()) != 0;) text += static_cast<wchar_t>(c);
        return text;
    }
    void AlignDword() { while ((p_ - start_) % 4) ++p_; }

private:
    WORD Peek() const { WORD v; std::memcpy(&v, p_, 2); return v; }
    const BYTE* p_;
    const BYTE* start_;
};

std::wstring ClassOrdinal(const std::string& name)
{
    if (name == "BUTTON") return L"#128";
    if (name == "EDIT") return L"#129";
    if (name == "STATIC") return L"#130";
    return Wide932(name);
}

TEST(DialogResource, HoldsEveryFieldOfTheTemplate)
{
    const DialogTemplate& t = ScriptTemplate();
    const HRSRC found = ::FindResourceW(nullptr, MAKEINTRESOURCEW(IDD_MAIN_DIALOG), MAKEINTRESOURCEW(5));
    ASSERT_NE(found, nullptr);
    TemplateReader r(static_cast<const BYTE*>(::LockResource(::LoadResource(nullptr, found))));
    EXPECT_EQ(r.Word(), 1);       // dlgVer
    EXPECT_EQ(r.Word(), 0xFFFF);  // signature: DLGTEMPLATEEX
    r.Dword();                    // helpID
    EXPECT_EQ(r.Dword(), t.exStyle);
    EXPECT_EQ(r.Dword(), t.style);
    EXPECT_EQ(t.style, 0x90CA00C0u);
    EXPECT_EQ(t.exStyle, 0x00040010u);
    const WORD count = r.Word();
    ASSERT_EQ(count, t.items.size());
    EXPECT_EQ(r.Short(), t.x);
    EXPECT_EQ(r.Short(), t.y);
    EXPECT_EQ(r.Short(), t.cx);
    EXPECT_EQ(r.Short(), t.cy);
    EXPECT_EQ(r.Text(), L"");  // no menu
    EXPECT_EQ(r.Text(), L"");  // the dialog class
    EXPECT_EQ(r.Text(), Wide932(t.caption));
    EXPECT_EQ(r.Word(), t.pointSize);
    EXPECT_EQ(r.Word(), t.weight);
    EXPECT_EQ(r.Word(), (t.italic ? 1 : 0) | (t.charset << 8));  // the italic byte, then the character set
    EXPECT_EQ(r.Text(), Wide932(t.fontName));
    for (const DialogItemTemplate& item : t.items) {
        SCOPED_TRACE("control " + std::to_string(item.id));
        r.AlignDword();
        r.Dword();  // helpID
        EXPECT_EQ(r.Dword(), 0u);  // exStyle
        EXPECT_EQ(r.Dword(), item.style);
        EXPECT_EQ(r.Short(), item.x);
        EXPECT_EQ(r.Short(), item.y);
        EXPECT_EQ(r.Short(), item.cx);
        EXPECT_EQ(r.Short(), item.cy);
        EXPECT_EQ(static_cast<int>(r.Dword()), item.id);
        EXPECT_EQ(r.Text(), ClassOrdinal(item.className));
        EXPECT_EQ(r.Text(), Wide932(item.text));
        EXPECT_EQ(r.Word(), 0);  // no creation data
    }
}

// What the live dialog is, read from its windows before it ends itself.
struct LiveDialog {
    RECT client{};
    RECT clientInUnits{};
    struct Control {
        int id;
        std::string className, text;
        DWORD style, exStyle;
        bool checked;
        RECT rect, rectInUnits;
    };
    std::vector<Control> controls;  // in the order of the dialog's child windows
    std::vector<int> tabOrder;      // from the focused control round to it again
    LRESULT defaultId = 0;
    std::wstring fontFace;
    bool hasIcon = false;
};

class CMeasuredDlg : public CTolvernDlg {
public:
    explicit CMeasuredDlg(LiveDialog& live) : m_live(live) {}

protected:
    BOOL OnInitDialog() override
    {
        const BOOL result = CTolvernDlg::OnInitDialog();
        // Measured from the modal loop, once the dialog manager has done its part.
        ::PostMessageW(m_hWnd, WM_APP, 0, 0);
        return result;
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_APP) return CTolvernDlg::WindowProc(message, wParam, lParam);
        Measure();
        EndDialog(IDCANCEL);
        return 0;
    }

private:
    // The dialog manager turns a control's place and its size into pixels each on
    // its own (so its right edge may be a pixel from that of x + cx).
    RECT InUnits(const DialogItemTemplate& item) const
    {
        RECT r{item.x, item.y, item.cx, item.cy};
        ::MapDialogRect(m_hWnd, &r);
        return {r.left, r.top, r.left + r.right, r.top + r.bottom};
    }

    void Measure()
    {
        const DialogTemplate& t = ScriptTemplate();
        ::GetClientRect(m_hWnd, &m_live.client);
        m_live.clientInUnits = {0, 0, t.cx, t.cy};
        ::MapDialogRect(m_hWnd, &m_live.clientInUnits);
        std::size_t i = 0;
        for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT), ++i) {
            LiveDialog::Control c{};
            c.id = static_cast<short>(::GetDlgCtrlID(child));
            char text[256] = {}, name[64] = {};
            ::GetWindowTextA(child, text, sizeof text);
            ::GetClassNameA(child, name, sizeof name);
            c.text = text;
            c.className = name;
            c.style = static_cast<DWORD>(::GetWindowLongW(child, GWL_STYLE));
            c.exStyle = static_cast<DWORD>(::GetWindowLongW(child, GWL_EXSTYLE));
            c.checked = ::SendMessageW(child, BM_GETCHECK, 0, 0) == BST_CHECKED && c.className == "Button";
            ::GetWindowRect(child, &c.rect);
            ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&c.rect), 2);
            if (i < t.items.size()) c.rectInUnits = InUnits(t.items[i]);
            m_live.controls.push_back(c);
        }
        const HWND first = ::GetFocus();
        HWND at = first;
        do {
            m_live.tabOrder.push_back(::GetDlgCtrlID(at));
            at = ::GetNextDlgTabItem(m_hWnd, at, FALSE);
        } while (at && at != first && m_live.tabOrder.size() < 32);
        m_live.defaultId = SendMessage(DM_GETDEFID);
        LOGFONTW font{};
        ::GetObjectW(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)), sizeof font, &font);
        m_live.fontFace = font.lfFaceName;
        m_live.hasIcon = SendMessage(WM_GETICON, ICON_BIG) != 0;
    }

    LiveDialog& m_live;
};

std::string Upper(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

class LiveDialogTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        CMeasuredDlg dlg(live_);
        ASSERT_EQ(dlg.DoModal(), IDCANCEL);
    }
    static LiveDialog live_;
};
LiveDialog LiveDialogTest::live_;

// The styles a control has once made: the template's, but for what the system's
// classes change themselves. An edit box draws its border as a sunken edge
// (WS_EX_CLIENTEDGE in place of WS_BORDER); the radio button that is checked
// becomes the tab stop of its group.
DWORD LiveStyle(const DialogItemTemplate& item, bool checked)
{
    DWORD style = item.style;
    if (item.className == "EDIT") style &= ~WS_BORDER;
    if (checked && (item.style & BS_TYPEMASK) == BS_AUTORADIOBUTTON) style |= WS_TABSTOP;
    return style;
}

TEST_F(LiveDialogTest, EveryControlLiesWhereTheTemplatePutsIt)
{
    const DialogTemplate& t = ScriptTemplate();
    EXPECT_TRUE(::EqualRect(&live_.client, &live_.clientInUnits));
    ASSERT_EQ(live_.controls.size(), t.items.size());
    for (std::size_t i = 0; i < t.items.size(); ++i) {
        const DialogItemTemplate& item = t.items[i];
        const LiveDialog::Control& c = live_.controls[i];
        SCOPED_TRACE("control " + std::to_string(i) + ", id " + std::to_string(item.id));
        EXPECT_EQ(c.id, item.id);
        EXPECT_EQ(Upper(c.className), item.className);
        EXPECT_EQ(c.text, item.text);
        EXPECT_EQ(c.style, LiveStyle(item, c.checked));
        if (item.className == "EDIT") {
            EXPECT_TRUE(c.exStyle & WS_EX_CLIENTEDGE);
        }
        EXPECT_TRUE(::EqualRect(&c.rect, &c.rectInUnits))
            << c.rect.left << "," << c.rect.top << "-" << c.rect.right << "," << c.rect.bottom << " against "
            << c.rectInUnits.left << "," << c.rectInUnits.top << "-" << c.rectInUnits.right << ","
            << c.rectInUnits.bottom;
    }
}

TEST_F(LiveDialogTest, TabFollowsTheTemplateAndEnterPressesExecute)
{
    std::vector<int> tabStops;
    for (std::size_t i = 0; i < ScriptTemplate().items.size(); ++i) {
        const DialogItemTemplate& item = ScriptTemplate().items[i];
        if (LiveStyle(item, live_.controls.at(i).checked) & WS_TABSTOP) tabStops.push_back(item.id);
    }
    // From the count box, which has the focus first; the UTF-8 button, checked, is one.
    EXPECT_EQ(live_.tabOrder, tabStops);
    EXPECT_EQ(live_.tabOrder.back(), IDC_RADIO_UTF8);
    EXPECT_EQ(live_.defaultId, MAKELRESULT(IDC_BUTTON_EXECUTE, DC_HASDEFID));
}

TEST_F(LiveDialogTest, FontAndIconAreTheResources)
{
    EXPECT_EQ(live_.fontFace, Wide932(ScriptTemplate().fontName));
    EXPECT_TRUE(live_.hasIcon);
}

}  // namespace
