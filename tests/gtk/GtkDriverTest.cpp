// The GTK backend through the driver interface, on a real display (Xvfb):
// what crosses the interface in code page 932, check states owned by the
// layer, and the minimised state as the window system reports it.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Desktop.h"
#include "codepage/AnsiText.h"
#include "codepage/Utf8.h"
#include "platform/Driver.h"
#include "platform/PathName.h"
#include "platform/gtk/PhraseSpans.h"
#include "text/PhraseModel.h"
#include "text/PhraseSegmenter.h"

using namespace tolvern::platform;
using namespace std::chrono_literals;

namespace {

constexpr WindowKey kDialog = 1, kEdit = 2, kLabel = 3, kCheck = 4, kRadioA = 5, kRadioB = 6;

std::string Ansi(const char* utf8) { return tolvern::Utf8ToAnsiText(utf8); }

// Records what the driver reports; the layer's part is left to each test.
struct RecordingEvents : DriverEvents {
    std::vector<WindowKey> clicked;
    std::function<void(WindowKey)> onClick;
    void Clicked(WindowKey control) override
    {
        clicked.push_back(control);
        if (onClick) onClick(control);
    }
    std::vector<Key> keys;
    int closeRequests = 0;
    bool KeyPressed(WindowKey, Key key, KeyModifiers) override
    {
        keys.push_back(key);
        return true;
    }
    void FilesDropped(WindowKey, const std::vector<std::string>&) override {}
    void CloseRequested(WindowKey) override { ++closeRequests; }
    void FocusChanged(WindowKey, WindowKey) override {}
    void Paint(WindowKey) override {}
    const IconImage* DragIcon(WindowKey) override { return nullptr; }
};

ControlDesc Control(ControlKind kind, const char* text, PixelRect rect)
{
    ControlDesc desc;
    desc.kind = kind;
    desc.text = Ansi(text);
    desc.rect = rect;
    desc.takesFocus = kind != ControlKind::Static;
    return desc;
}

// The GTK widget showing `text`, found by walking the dialog's widgets.
GtkWidget* FindButton(GtkWidget* widget, const std::string& text)
{
    if (GTK_IS_BUTTON(widget)) {
        const gchar* label = gtk_button_get_label(GTK_BUTTON(widget));
        if (label && text == label) return widget;
    }
    if (!GTK_IS_CONTAINER(widget)) return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    GtkWidget* found = nullptr;
    for (GList* c = children; c && !found; c = c->next) found = FindButton(GTK_WIDGET(c->data), text);
    g_list_free(children);
    return found;
}

GtkWidget* FindButtonAnywhere(const std::string& text)
{
    GList* toplevels = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* t = toplevels; t && !found; t = t->next) found = FindButton(GTK_WIDGET(t->data), text);
    g_list_free(toplevels);
    return found;
}

// Where byte `at` of a label's shown text falls in the text the layer gave it: a
// label shows U+200B between phrases and U+2028 for a line break.
std::size_t LayerIndex(const std::string& shown, std::size_t at)
{
    std::size_t index = 0;
    for (std::size_t i = 0; i < at && i < shown.size();) {
        if (shown.compare(i, 3, "\u200B") == 0) {
            i += 3;
        } else if (shown.compare(i, 3, "\u2028") == 0) {
            i += 3;
            ++index;
        } else {
            ++i;
            ++index;
        }
    }
    return index;
}

std::string LayerText(GtkWidget* label)
{
    std::string text = gtk_label_get_text(GTK_LABEL(label));
    for (std::size_t at; (at = text.find("\u200B")) != std::string::npos;) text.erase(at, 3);
    for (std::size_t at; (at = text.find("\u2028")) != std::string::npos;) text.replace(at, 3, "\n");
    return text;
}

// The label showing `text` under `widget`.
GtkWidget* FindLabel(GtkWidget* widget, const std::string& text)
{
    if (GTK_IS_LABEL(widget) && text == LayerText(widget)) return widget;
    if (!GTK_IS_CONTAINER(widget)) return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    GtkWidget* found = nullptr;
    for (GList* c = children; c && !found; c = c->next) found = FindLabel(GTK_WIDGET(c->data), text);
    g_list_free(children);
    return found;
}

GtkWidget* FindOfType(GtkWidget* widget, GType type)
{
    if (G_TYPE_CHECK_INSTANCE_TYPE(widget, type)) return widget;
    if (!GTK_IS_CONTAINER(widget)) return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    GtkWidget* found = nullptr;
    for (GList* c = children; c && !found; c = c->next) found = FindOfType(GTK_WIDGET(c->data), type);
    g_list_free(children);
    return found;
}

// The dialog's own window (the one titled 試験の窓).
GtkWidget* DialogWidget()
{
    GList* toplevels = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* t = toplevels; t && !found; t = t->next)
        if (g_strcmp0(gtk_window_get_title(GTK_WINDOW(t->data)), "試験の窓") == 0) found = GTK_WIDGET(t->data);
    g_list_free(toplevels);
    return found;
}

// Delivers a key press to the dialog's window as the display would.
void PressKeyOn(GtkWidget* window, guint keyval)
{
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
    event->key.keyval = keyval;
    event->key.time = GDK_CURRENT_TIME;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    gdk_event_set_device(event, gdk_seat_get_keyboard(seat));
    gtk_widget_event(window, event);
    gdk_event_free(event);
}

bool Shown(const char* text)
{
    GtkWidget* button = FindButtonAnywhere(text);
    return button && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(button));
}

class GtkDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string whyNot;
        driver_ = CreateWindowedDriver(whyNot);
        ASSERT_TRUE(driver_) << whyNot;
        driver_->SetEvents(&events_);
        DialogWindowDesc desc;
        desc.caption = Ansi("試験の窓");
        desc.font = {Ansi("ＭＳ Ｐ明朝"), 11, 0, false, 1};
        desc.clientSize = {240, 120};
        ASSERT_TRUE(driver_->CreateDialogWindow(kDialog, desc));
        ASSERT_TRUE(driver_->CreateControl(kDialog, kEdit, Control(ControlKind::Edit, "", {8, 8, 80, 24})));
        ASSERT_TRUE(driver_->CreateControl(kDialog, kLabel, Control(ControlKind::Static, "表示", {100, 8, 120, 40})));
        ASSERT_TRUE(driver_->CreateControl(kDialog, kCheck, Control(ControlKind::CheckBox, "チェック", {8, 40, 90, 20})));
        ASSERT_TRUE(driver_->CreateControl(kDialog, kRadioA, Control(ControlKind::RadioButton, "甲", {8, 70, 60, 20})));
        ASSERT_TRUE(driver_->CreateControl(kDialog, kRadioB, Control(ControlKind::RadioButton, "乙", {80, 70, 60, 20})));
        driver_->ShowDialogWindow(kDialog, true);
        Pump();
    }

    void TearDown() override
    {
        if (driver_) driver_->DestroyDialogWindow(kDialog);
    }

    static void Pump()
    {
        while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    }

    // Runs `step` from inside the dialog's modal loop, where events are delivered.
    void InsideModalLoop(std::function<void()> step)
    {
        struct Call {
            std::function<void()> step;
            Driver* driver;
        } call{std::move(step), driver_.get()};
        g_idle_add(
            [](gpointer data) -> gboolean {
                auto* c = static_cast<Call*>(data);
                c->step();
                c->driver->EndModalLoop(kDialog);
                return G_SOURCE_REMOVE;
            },
            &call);
        driver_->RunModalLoop(kDialog);
    }

    std::unique_ptr<Driver> driver_;
    RecordingEvents events_;
};

TEST_F(GtkDriverTest, TextsCrossTheInterfaceInCodePage932)
{
    const std::string texts[] = {Ansi("ソース 表示.txt"), Ansi("半角ｶﾀｶﾅと①"), "plain ASCII", ""};
    for (const std::string& text : texts) {
        for (WindowKey window : {kEdit, kLabel, kCheck, kDialog}) {
            driver_->SetText(window, text);
            EXPECT_EQ(driver_->GetText(window), text) << "window " << window << ": " << tolvern::AnsiToUtf8(text);
        }
    }
    // GTK itself holds UTF-8.
    driver_->SetText(kCheck, Ansi("チェック"));
    EXPECT_NE(FindButtonAnywhere("チェック"), nullptr);
}

// A file name that code page 932 holds only through user-defined codes shows as its
// real name, and the label still gives back the 932 text it was given.
TEST_F(GtkDriverTest, ALabelShowsTheRealNameOfAFileName)
{
    const std::string path = tolvern::DiskPathToAnsi("/d/〜\x93.txt").value();
    driver_->SetText(kLabel, path);
    EXPECT_EQ(driver_->GetText(kLabel), path);
    EXPECT_NE(FindLabel(DialogWidget(), "/d/〜\\x93.txt"), nullptr);
}

TEST_F(GtkDriverTest, ButtonsShowTheChecksTheLayerSets)
{
    driver_->SetCheck(kRadioA, true);
    EXPECT_TRUE(Shown("甲"));
    EXPECT_FALSE(Shown("乙"));
    // Radio buttons are independent here: the layer unchecks the other one itself.
    driver_->SetCheck(kRadioA, false);
    EXPECT_FALSE(Shown("甲"));
    EXPECT_FALSE(Shown("乙"));
    driver_->SetCheck(kRadioB, true);
    driver_->SetCheck(kRadioA, true);
    EXPECT_TRUE(Shown("甲"));
    EXPECT_TRUE(Shown("乙"));
}

// A click is reported, and what GTK toggled on its own gives way to the layer.
TEST_F(GtkDriverTest, ClicksAreReportedAndTheLayerDecidesTheCheck)
{
    InsideModalLoop([] {
        gtk_button_clicked(GTK_BUTTON(FindButtonAnywhere("チェック")));
        gtk_button_clicked(GTK_BUTTON(FindButtonAnywhere("乙")));
    });
    EXPECT_EQ(events_.clicked, (std::vector<WindowKey>{kCheck, kRadioB}));
    EXPECT_FALSE(Shown("チェック")) << "the layer did not check it";
    EXPECT_FALSE(Shown("乙")) << "the layer did not check it";

    events_.onClick = [this](WindowKey control) { driver_->SetCheck(control, true); };
    InsideModalLoop([] { gtk_button_clicked(GTK_BUTTON(FindButtonAnywhere("乙"))); });
    EXPECT_TRUE(Shown("乙"));
    EXPECT_FALSE(Shown("甲"));
}

TEST_F(GtkDriverTest, NoEventsOutsideTheModalLoop)
{
    gtk_button_clicked(GTK_BUTTON(FindButtonAnywhere("チェック")));
    EXPECT_TRUE(events_.clicked.empty());
}

// Enter, Esc and the arrows go to the layer first, except while an input method
// composes text in the edit box: then they finish the composition.
TEST_F(GtkDriverTest, KeysGoToTheLayerUnlessAnInputMethodComposes)
{
    driver_->SetFocus(kEdit);
    GtkWidget* window = DialogWidget();
    ASSERT_NE(window, nullptr);
    GtkWidget* entry = FindOfType(window, GTK_TYPE_ENTRY);
    ASSERT_NE(entry, nullptr);
    InsideModalLoop([&] {
        PressKeyOn(window, GDK_KEY_Return);
        g_signal_emit_by_name(entry, "preedit-changed", "よんじゅう");
        PressKeyOn(window, GDK_KEY_Return);
        PressKeyOn(window, GDK_KEY_Escape);
        g_signal_emit_by_name(entry, "preedit-changed", "");
        PressKeyOn(window, GDK_KEY_Tab);
    });
    EXPECT_EQ(events_.keys, (std::vector<Key>{Key::Enter, Key::Tab}));
}

TEST_F(GtkDriverTest, CloseBoxAsksTheLayer)
{
    GtkWidget* window = DialogWidget();
    ASSERT_NE(window, nullptr);
    InsideModalLoop([&] { gtk_window_close(GTK_WINDOW(window)); Pump(); });
    EXPECT_EQ(events_.closeRequests, 1);
    EXPECT_TRUE(gtk_widget_get_visible(window)) << "the layer closes the window, not GTK";
}

// Unmapped by someone else (a window manager iconifying it) the window counts as
// minimised; mapped again it does not.
TEST_F(GtkDriverTest, MinimisedFollowsTheWindowState)
{
    using namespace tolvern::desktop;
    auto windows = FindWindows(getpid(), "^試験の窓$", 10s);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_FALSE(driver_->IsMinimized(kDialog));

    auto waitFor = [this](bool minimized) {
        for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;) {
            Pump();
            if (driver_->IsMinimized(kDialog) == minimized) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    };
    ASSERT_EQ(RunTool({"xdotool", "windowunmap", "--sync", windows[0]}).exitStatus, 0);
    EXPECT_TRUE(waitFor(true));
    ASSERT_EQ(RunTool({"xdotool", "windowmap", "--sync", windows[0]}).exitStatus, 0);
    EXPECT_TRUE(waitFor(false));
}

// The window manager offers what the template's boxes say, and never maximising
// or resizing, since a dialog keeps its size.
TEST_F(GtkDriverTest, TheWindowManagerOffersOnlyTheTemplatesButtons)
{
    using namespace tolvern::desktop;
    using H = MotifHints;
    struct Case {
        bool minimizeBox, closeBox;
        unsigned long functions;
    };
    const Case cases[] = {{true, true, H::kMove | H::kMinimize | H::kClose},
                          {false, true, H::kMove | H::kClose},
                          {true, false, H::kMove | H::kMinimize},
                          {false, false, H::kMove}};
    WindowKey key = 100;
    for (const Case& c : cases) {
        const std::string title = "窓" + std::to_string(key);
        SCOPED_TRACE(title + (c.minimizeBox ? " with" : " without") + " a minimise box," +
                     (c.closeBox ? " with" : " without") + " a close box");
        DialogWindowDesc desc;
        desc.caption = Ansi(title.c_str());
        desc.clientSize = {120, 60};
        desc.hasMinimizeBox = c.minimizeBox;
        desc.hasCloseBox = c.closeBox;
        ASSERT_TRUE(driver_->CreateDialogWindow(key, desc));
        driver_->ShowDialogWindow(key, true);
        Pump();
        auto windows = FindWindows(getpid(), "^" + title + "$", 10s);
        ASSERT_EQ(windows.size(), 1u);
        auto hints = ReadMotifHints(windows[0]);
        ASSERT_TRUE(hints.has_value()) << "no _MOTIF_WM_HINTS on the window";
        EXPECT_EQ(hints->flags & (H::kGivesFunctions | H::kGivesDecorations), H::kGivesFunctions | H::kGivesDecorations);
        EXPECT_EQ(hints->functions, c.functions);
        EXPECT_EQ(hints->decorations & H::kMaximizeButton, 0u);
        EXPECT_EQ((hints->decorations & H::kMinimizeButton) != 0, c.minimizeBox);
        driver_->DestroyDialogWindow(key++);
    }
}

// Where phrases begin in each line of `utf8`, as byte offsets, by the plain twin of
// the segmenter; the spaces after a phrase belong to it.
std::set<std::size_t> PhraseStarts(const std::string& utf8)
{
    std::set<std::size_t> starts;
    tolvern::text::PhraseSegmenter segmenter(tolvern::text::BuiltInPhraseModel(), false);
    std::size_t lineStart = 0;
    while (lineStart <= utf8.size()) {
        const std::size_t lineEnd = std::min(utf8.find('\n', lineStart), utf8.size());
        std::vector<std::size_t> at;
        std::vector<char32_t> cps;
        const auto* p = reinterpret_cast<const unsigned char*>(utf8.data()) + lineStart;
        const auto* end = reinterpret_cast<const unsigned char*>(utf8.data()) + lineEnd;
        while (p < end) {
            char32_t cp = 0;
            at.push_back(static_cast<std::size_t>(p - reinterpret_cast<const unsigned char*>(utf8.data())));
            p += tolvern::utf8::Read(p, end, cp);
            cps.push_back(cp);
        }
        segmenter.Start();
        std::vector<bool> begins;
        for (char32_t cp : cps) {
            const auto verdict = segmenter.Push(cp);
            if (verdict != tolvern::text::PhraseSegmenter::Verdict::Undecided)
                begins.push_back(verdict == tolvern::text::PhraseSegmenter::Verdict::Begins);
        }
        segmenter.Finish([&](bool phraseBegins) { begins.push_back(phraseBegins); });
        for (std::size_t i = 1; i < cps.size(); ++i) {
            if (!begins[i]) continue;
            std::size_t k = i;
            while (k < cps.size() && cps[k] == U' ') ++k;
            starts.insert(k < cps.size() ? at[k] : lineEnd);
        }
        starts.insert(lineStart);
        lineStart = lineEnd + 1;
    }
    return starts;
}

// The widget the driver made for `key`.
GtkWidget* WidgetOfKey(GtkWidget* widget, WindowKey key)
{
    if (GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(widget), "tolvern-window-key")) == key) return widget;
    if (!GTK_IS_CONTAINER(widget)) return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    GtkWidget* found = nullptr;
    for (GList* c = children; c && !found; c = c->next) found = WidgetOfKey(GTK_WIDGET(c->data), key);
    g_list_free(children);
    return found;
}

// A label's lines begin where a phrase does, unless a phrase is too wide for the
// label: then inside it, with no line wider than the label. (A text that needs more
// lines so than the label holds: PhraseSpansTest below, and the dialog's drop text in
// DialogOnScreenTest.)
TEST_F(GtkDriverTest, LabelLinesBeginBetweenPhrases)
{
    const char* const texts[] = {
        "終了。続けるときはここへファイルをドラッグ\n※ LF/CR 改行 2 か所",
        "私はその人を常に先生と呼んでいた。だからここでもただ先生と書くだけで本名は打ち明けない。",
    };
    GtkWidget* label = WidgetOfKey(DialogWidget(), kLabel);
    ASSERT_NE(label, nullptr);
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        driver_->SetText(kLabel, Ansi(text));
        Pump();
        ASSERT_EQ(LayerText(label), text);
        const std::set<std::size_t> phrases = PhraseStarts(text);
        const std::string shown = gtk_label_get_text(GTK_LABEL(label));
        PangoLayout* layout = gtk_label_get_layout(GTK_LABEL(label));
        std::vector<std::size_t> starts;
        PangoLayoutIter* line = pango_layout_get_iter(layout);
        do {
            starts.push_back(LayerIndex(shown, static_cast<std::size_t>(pango_layout_iter_get_index(line))));
            PangoRectangle extent;
            pango_layout_iter_get_line_extents(line, nullptr, &extent);
            EXPECT_LE(extent.width / PANGO_SCALE, 120) << "a line wider than the label";
        } while (pango_layout_iter_next_line(line));
        pango_layout_iter_free(line);
        ASSERT_GE(starts.size(), 2u) << "the text should need several lines";
        for (std::size_t i = 0; i < starts.size(); ++i) {
            if (phrases.contains(starts[i])) continue;
            // Inside a phrase: only where the phrase does not fit the label.
            const auto next = phrases.upper_bound(starts[i]);
            const std::size_t from = *std::prev(next), to = next == phrases.end() ? strlen(text) : *next;
            PangoLayout* probe = gtk_widget_create_pango_layout(label, std::string(text + from, to - from).c_str());
            int width = 0;
            pango_layout_get_pixel_size(probe, &width, nullptr);
            g_object_unref(probe);
            EXPECT_GT(width, 120) << "line " << i << " begins inside \"" << std::string(text + from, to - from)
                                  << "\", which fits a line";
        }
    }
}

// A control's own tooltip replaces what a label would show there, and goes when it
// is taken away.
TEST_F(GtkDriverTest, ATooltipOfItsOwnIsShownOnTheLabel)
{
    GtkWidget* label = WidgetOfKey(DialogWidget(), kLabel);
    ASSERT_NE(label, nullptr);
    const auto tip = [&] {
        gchar* said = gtk_widget_get_tooltip_text(label);
        std::string text = said ? said : "(none)";
        g_free(said);
        return text;
    };
    driver_->SetText(kLabel, Ansi("表示"));
    EXPECT_EQ(tip(), "(none)");
    driver_->SetTip(kLabel, Ansi("終了。\n警告: 詳しく"));
    EXPECT_EQ(tip(), "終了。\n警告: 詳しく");
    driver_->SetText(kLabel, Ansi("別の表示"));
    EXPECT_EQ(tip(), "終了。\n警告: 詳しく") << "a new text keeps the tip";
    driver_->SetTip(kLabel, "");
    EXPECT_EQ(tip(), "(none)");
}

// The shown lines of a text, in a font where every character takes one unit: the
// text's lines are found whole, none is wider than `width`, and each begins where a
// phrase does, but for the number that begin inside a phrase, which must not pass
// `inside`.
struct SpansCase {
    const char* text;
    std::size_t width;
    std::size_t maxLines;
    std::size_t lines;   // at most this many shown lines
    std::size_t inside;  // at most this many begin inside a phrase
};

TEST(PhraseSpansTest, FewestLinesInsideAPhraseWithinTheLines)
{
    const SpansCase cases[] = {
        // Between phrases but for ドラッグされ/ました。, wider than a line.
        {"ファイルがドラッグされました。文字数を入れて実行をクリック", 6, gtk::kAnyNumberOfLines, 6, 1},
        // Five lines of six for 29 characters: inside a phrase wherever needed.
        {"ファイルがドラッグされました。文字数を入れて実行をクリック", 6, 5, 5, 4},
        // Seven lines between phrases; one more inside one gives six.
        {"ファイルがドラッグされました。文字数を入れて実行をクリック", 5, 7, 7, 1},
        {"ファイルがドラッグされました。文字数を入れて実行をクリック", 5, 6, 6, 2},
        // Each line of the text begins a shown line; "※ LF/CR " is wider than a line,
        // and so is "2 " at the end of one.
        {"終了。続けるときはここへファイルをドラッグ\n※ LF/CR 改行 2 か所", 6, gtk::kAnyNumberOfLines, 7, 2},
    };
    for (const SpansCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + ", width " + std::to_string(c.width) + ", lines " +
                     std::to_string(c.maxLines));
        const std::string text = c.text;
        const auto characters = [&](gtk::TextSpan span) {
            std::size_t n = 0;
            for (std::size_t at = span.begin; at < span.end; ++at) n += (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
            return n;
        };
        const std::vector<gtk::TextSpan> spans =
            gtk::PhraseSpans(text, [&](gtk::TextSpan span) { return characters(span) <= c.width; }, c.maxLines);
        const std::set<std::size_t> phrases = PhraseStarts(text);
        std::string joined;
        std::size_t inside = 0;
        for (const gtk::TextSpan& span : spans) {
            EXPECT_LE(characters(span), c.width);
            if (!joined.empty() && text[span.begin - 1] == '\n') joined += '\n';
            joined += text.substr(span.begin, span.end - span.begin);
            inside += !phrases.contains(span.begin);
        }
        EXPECT_EQ(joined, text);
        EXPECT_LE(spans.size(), c.lines);
        EXPECT_LE(inside, c.inside);
    }
}

}  // namespace
