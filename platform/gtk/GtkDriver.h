// The GTK 3 backend of the window layer. GTK types stay inside platform/gtk/;
// the rest of the program sees only platform/Driver.h.
#pragma once
#include <gtk/gtk.h>

#include <map>
#include <string>
#include <vector>

#include <utility>

#include "platform/Driver.h"

namespace tolvern::platform::gtk {

// Holds one reference to a GObject and drops it when it goes.
template <class T>
class GObjectRef {
public:
    GObjectRef() = default;
    GObjectRef(const GObjectRef&) = delete;
    GObjectRef& operator=(const GObjectRef&) = delete;
    GObjectRef(GObjectRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    GObjectRef& operator=(GObjectRef&& other) noexcept
    {
        if (this != &other) Adopt(std::exchange(other.object_, nullptr));
        return *this;
    }
    ~GObjectRef() { Adopt(nullptr); }

    // Takes over a reference the caller owns (or nothing).
    void Adopt(T* owned)
    {
        if (object_) g_object_unref(object_);
        object_ = owned;
    }
    // Takes a new widget's floating reference as its own.
    void Sink(T* floating) { Adopt(static_cast<T*>(g_object_ref_sink(floating))); }
    T* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};

struct ControlWidget {
    WindowKey dialog = 0;
    ControlDesc desc;
    GtkWidget* widget = nullptr;
    // What sits on the dialog at the control's rectangle: the widget itself, or
    // for a static text a box of exactly that size which clips the label inside
    // it, as the platform's static control clips its text.
    GtkWidget* frame = nullptr;
    // A radio button lives in a GTK group of two with this hidden partner, so
    // that it can be shown unchecked on its own: the layer owns the check states.
    GObjectRef<GtkWidget> uncheckedPartner;
    bool checked = false;
};

struct DialogWindow {
    DialogWindowDesc desc;
    GObjectRef<GtkWidget> window;
    GtkWidget* canvas = nullptr;  // a GtkLayout: its size request is its own, not its children's
    std::vector<WindowKey> controls;
    GObjectRef<GdkPixbuf> icons[2];  // IconSlot::Big, IconSlot::Small
    bool minimized = false;
    bool loopEnded = false;
    cairo_t* paintContext = nullptr;  // set only while a Paint event runs
};

class GtkDriver final : public Driver {
public:
    GtkDriver();
    ~GtkDriver() override;

    void SetEvents(DriverEvents* events) override { events_ = events; }
    FontMeasure MeasureFont(const FontDesc& font) override;
    int GetSystemMetric(SystemMetric which) override;

    bool CreateDialogWindow(WindowKey dialog, const DialogWindowDesc& desc) override;
    bool CreateControl(WindowKey dialog, WindowKey control, const ControlDesc& desc) override;
    void DestroyDialogWindow(WindowKey dialog) override;
    void ShowDialogWindow(WindowKey dialog, bool show) override;

    std::string GetText(WindowKey window) override;
    void SetText(WindowKey window, const std::string& text) override;
    void SetTip(WindowKey control, const std::string& text) override;
    void SetCheck(WindowKey control, bool checked) override;
    void SetFocus(WindowKey control) override;
    WindowKey GetFocus(WindowKey dialog) override;
    void SetDefaultLook(WindowKey control, bool isDefault) override;

    void RunModalLoop(WindowKey dialog) override;
    void EndModalLoop(WindowKey dialog) override;
    MessageAnswer ShowMessageBox(WindowKey owner, const MessageBoxDesc& desc) override;

    bool IsMinimized(WindowKey dialog) override;
    PixelSize GetClientSize(WindowKey dialog) override;
    void SetWindowIcon(WindowKey dialog, IconSlot slot, const IconImage* icon) override;
    void FillBackground(WindowKey dialog) override;
    void DrawIcon(WindowKey dialog, int x, int y, const IconImage& icon) override;

    // Signal handlers (GtkSignals.cpp) reach the layer through these.
    DriverEvents* EventsFor(WindowKey dialog);
    DialogWindow* FindDialog(WindowKey dialog);
    ControlWidget* FindControl(WindowKey control);
    WindowKey KeyOfWidget(GtkWidget* widget) const;
    bool SettingCheck() const { return settingCheck_; }
    // Shows a control as the layer's check state says, whatever GTK did to it.
    void ApplyCheck(ControlWidget& control);

private:
    GtkWidget* MakeControlWidget(const ControlDesc& desc, ControlWidget& control);
    void ConnectDialogSignals(WindowKey dialog, DialogWindow& d);
    void ConnectControlSignals(WindowKey control, ControlWidget& c);
    void ApplyWindowIcons(DialogWindow& d);

    DriverEvents* events_ = nullptr;
    std::map<WindowKey, DialogWindow> dialogs_;
    std::map<WindowKey, ControlWidget> controls_;
    int loopDepth_ = 0;
    int messageBoxDepth_ = 0;
    bool settingCheck_ = false;
};

// The dialog's own look: the template's font and controls that fit their
// rectangles (GTK's default theme makes them taller). Installed once per screen.
void InstallDialogStyle(const FontDesc& font);
// The CSS class the style is scoped to, set on each dialog window.
inline constexpr const char* kDialogStyleClass = "tolvern-dialog";
inline constexpr const char* kDefaultButtonClass = "tolvern-default";

// What a label shows between two of its phrases that touch, so that a line may end
// there (U+200B ZERO WIDTH SPACE); never in the layer's texts, which are code page 932.
inline constexpr const char* kBreakHere = "\u200B";
// How a label shows a line break of the layer's text ('\n'): U+2028 LINE SEPARATOR.
inline constexpr const char* kLineBreakShown = "\u2028";

// A Pango font description for a template font (name converted to UTF-8).
PangoFontDescription* MakeFontDescription(const FontDesc& font);

// When the environment asks for it, compares every control's place on screen
// with its rectangle once the dialog is laid out, prints the result, and asks
// the dialog to close (the test harness reads the report).
void ScheduleLayoutCheckIfAsked(GtkDriver& driver, WindowKey dialog);
// The same check after the text of a static control changed, once it is drawn,
// when the environment asks for it; the dialog stays open.
void ScheduleTextCheckIfAsked(GtkDriver& driver, WindowKey dialog);

// The icon as a GdkPixbuf, owned by the caller; null for a malformed image.
GdkPixbuf* MakePixbuf(const IconImage& icon);

}  // namespace tolvern::platform::gtk
