#include "platform/gtk/GtkDriver.h"

#include <algorithm>

#include "codepage/AnsiText.h"
#include "platform/PathName.h"
#include "platform/gtk/PhraseSpans.h"

namespace tolvern::platform::gtk {

namespace {

// The sizes the layer uses for icons, as on the desktop this dialog comes from.
constexpr int kIconSize = 32;
constexpr int kSmallIconSize = 16;

const char* const kKeyData = "tolvern-window-key";

// A file name in a text shows as the name on disk.
std::string ToUtf8(const std::string& ansi) { return tolvern::AnsiToDisplay(ansi); }

float AlignmentOf(TextAlign align)
{
    switch (align) {
    case TextAlign::Center: return 0.5f;
    case TextAlign::Right: return 1.0f;
    case TextAlign::Left: break;
    }
    return 0.0f;
}

const char* const kTipData = "tolvern-tip";
const char* const kTextData = "tolvern-text";

// The width of `bytes` of the label's text on one line, in pixels.
int SpanWidth(GtkWidget* label, const char* bytes, int length)
{
    PangoLayout* probe = gtk_widget_create_pango_layout(label, nullptr);
    pango_layout_set_text(probe, bytes, length);
    int width = 0;
    pango_layout_get_pixel_size(probe, &width, nullptr);
    g_object_unref(probe);
    return width;
}

// Shows `utf8` in the label with its lines ending between phrases (PhraseSpans.h),
// each span kept on one line of `width` pixels: Pango may not break inside a span,
// and a zero-width space between two spans that touch lets it break there (a label
// would join the marks of the two spans into one). The label's text is then the
// shown one; the layer's is kept beside it (LayerText). A word broken at the edge gets no
// hyphen, as on the platform.
void ShowPhrased(GtkWidget* label, const std::string& utf8, int width, std::size_t maxLines = kAnyNumberOfLines)
{
    const auto fits = [&](TextSpan span) {
        return SpanWidth(label, utf8.data() + span.begin, static_cast<int>(span.end - span.begin)) <= width;
    };
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_insert_hyphens_new(FALSE));
    std::string shown;
    std::size_t copied = 0;
    // The text's own line breaks are shown as line separators, so that the label's
    // text is one paragraph, whose lines a limit on the label's lines counts whole.
    const auto copyGap = [&](std::size_t from, std::size_t to) {
        for (std::size_t at = from; at < to; ++at)
            if (utf8[at] == '\n') shown += kLineBreakShown;
            else shown += utf8[at];
    };
    for (const TextSpan& span : PhraseSpans(utf8, fits, maxLines)) {
        if (span.begin == copied && copied > 0) shown += kBreakHere;
        copyGap(copied, span.begin);
        PangoAttribute* whole = pango_attr_allow_breaks_new(FALSE);
        whole->start_index = static_cast<guint>(shown.size());
        shown.append(utf8, span.begin, span.end - span.begin);
        whole->end_index = static_cast<guint>(shown.size());
        pango_attr_list_insert(attributes, whole);
        copied = span.end;
    }
    copyGap(copied, utf8.size());
    gtk_label_set_text(GTK_LABEL(label), shown.c_str());
    gtk_label_set_attributes(GTK_LABEL(label), attributes);
    pango_attr_list_unref(attributes);
}

// The text the layer gave a label, in UTF-8.
std::string LayerText(GtkWidget* label)
{
    const auto* text = static_cast<const gchar*>(g_object_get_data(G_OBJECT(label), kTextData));
    return text ? text : "";
}

void KeepLayerText(GtkWidget* label, const std::string& utf8)
{
    g_object_set_data_full(G_OBJECT(label), kTextData, g_strdup(utf8.c_str()), g_free);
}

GtkWidget* MakeLabel(const ControlDesc& desc)
{
    GtkWidget* label = gtk_label_new(nullptr);
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
    gtk_label_set_xalign(GTK_LABEL(label), AlignmentOf(desc.align));
    gtk_label_set_yalign(GTK_LABEL(label), 0.0f);
    gtk_label_set_justify(GTK_LABEL(label), desc.align == TextAlign::Center ? GTK_JUSTIFY_CENTER
                                            : desc.align == TextAlign::Right ? GTK_JUSTIFY_RIGHT
                                                                             : GTK_JUSTIFY_LEFT);
    // Without this a wrapping label asks for the width of its whole text.
    gtk_label_set_max_width_chars(GTK_LABEL(label), 1);
    KeepLayerText(label, ToUtf8(desc.text));
    ShowPhrased(label, LayerText(label), desc.rect.width);
    return label;
}

// How many lines of `layout` lie whole within `height` pixels.
int WholeLinesWithin(PangoLayout* layout, int height)
{
    int lines = 0;
    PangoLayoutIter* line = pango_layout_get_iter(layout);
    do {
        PangoRectangle extent;
        pango_layout_iter_get_line_extents(line, nullptr, &extent);
        if (extent.y + extent.height > height * PANGO_SCALE) break;
        ++lines;
    } while (pango_layout_iter_next_line(line));
    pango_layout_iter_free(line);
    return lines;
}

// The widest a tooltip's lines grow, in characters of its font.
constexpr int kTipWidthChars = 50;

// How wide a tooltip showing `text` in the font of `label` is: as wide as its widest
// line, up to kTipWidthChars characters.
int TipWidth(GtkWidget* label, const char* text)
{
    PangoContext* context = gtk_widget_get_pango_context(label);
    PangoFontMetrics* metrics = pango_context_get_metrics(context, pango_context_get_font_description(context), nullptr);
    const int charWidth = std::max(pango_font_metrics_get_approximate_char_width(metrics),
                                   pango_font_metrics_get_approximate_digit_width(metrics));
    pango_font_metrics_unref(metrics);
    const int widest = kTipWidthChars * charWidth / PANGO_SCALE;
    return std::min(widest, SpanWidth(label, text, -1));
}

// The tooltip of a static text (its own, or its whole text when that does not fit)
// wraps as the text itself does, between phrases, between any two characters if need
// be (a long path has no spaces), instead of running across the screen.
gboolean OnLabelQueryTooltip(GtkWidget* label, gint, gint, gboolean, GtkTooltip* tooltip, gpointer)
{
    gchar* said = gtk_widget_get_tooltip_text(label);
    if (!said) return FALSE;
    GtkWidget* text = gtk_label_new(nullptr);
    gtk_label_set_line_wrap(GTK_LABEL(text), TRUE);
    gtk_label_set_line_wrap_mode(GTK_LABEL(text), PANGO_WRAP_WORD_CHAR);
    gtk_label_set_max_width_chars(GTK_LABEL(text), kTipWidthChars);
    gtk_label_set_xalign(GTK_LABEL(text), 0.0f);
    const int width = TipWidth(text, said);
    gtk_widget_set_size_request(text, width, -1);
    ShowPhrased(text, said, width);
    g_free(said);
    gtk_tooltip_set_custom(tooltip, text);
    return TRUE;
}

// How many of the label's lines, as it shows its text now, lie whole within `rect`;
// true when all of them do.
bool ShownTextFits(GtkWidget* label, const PixelRect& rect, int& fitting)
{
    PangoLayout* layout = gtk_widget_create_pango_layout(label, gtk_label_get_text(GTK_LABEL(label)));
    pango_layout_set_width(layout, rect.width * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_attributes(layout, gtk_label_get_attributes(GTK_LABEL(label)));
    fitting = WholeLinesWithin(layout, rect.height);
    const bool fits = fitting >= pango_layout_get_line_count(layout);
    g_object_unref(layout);
    return fits;
}

// How many lines of the label's font lie whole within `height` pixels.
int LinesWithin(GtkWidget* label, int height)
{
    std::string lines = "\xE3\x81\x82";  // あ
    for (int i = 0; i < 40; ++i) lines += kLineBreakShown + std::string("\xE3\x81\x82");
    PangoLayout* layout = gtk_widget_create_pango_layout(label, lines.c_str());
    const int within = WholeLinesWithin(layout, height);
    g_object_unref(layout);
    return within;
}

// A static text ends its lines between phrases where it fits its rectangle so, and
// otherwise inside as few phrases as it can, so that the whole text is seen where it
// can be. One that needs more lines than its rectangle holds even so shows the lines
// that fit whole, the last one ending in "…". Its tooltip is its own, if it has one,
// or else the whole text where it does not fit.
void FitLabelText(GtkWidget* label, const PixelRect& rect)
{
    const std::string text = LayerText(label);
    ShowPhrased(label, text, rect.width, static_cast<std::size_t>(std::max(LinesWithin(label, rect.height), 1)));
    int fitting = 0;
    const bool fits = ShownTextFits(label, rect, fitting);
    gtk_label_set_ellipsize(GTK_LABEL(label), fits ? PANGO_ELLIPSIZE_NONE : PANGO_ELLIPSIZE_END);
    gtk_label_set_lines(GTK_LABEL(label), fits ? -1 : std::max(fitting, 1));
    const auto* own = static_cast<const gchar*>(g_object_get_data(G_OBJECT(label), kTipData));
    gtk_widget_set_tooltip_text(label, own ? own : fits ? nullptr : text.c_str());
}

// The font decides the lines: fit again when the style changes. The frame's size
// request is the rectangle's size.
void OnLabelStyleUpdated(GtkWidget* label, gpointer frame)
{
    PixelRect rect;
    gtk_widget_get_size_request(GTK_WIDGET(frame), &rect.width, &rect.height);
    FitLabelText(label, rect);
}

GtkWidget* MakeEdit(const ControlDesc& desc)
{
    GtkWidget* entry = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(entry), ToUtf8(desc.text).c_str());
    gtk_entry_set_has_frame(GTK_ENTRY(entry), desc.border);
    gtk_entry_set_width_chars(GTK_ENTRY(entry), 0);  // the rectangle decides the width
    // Files dropped on the box go to the dialog, not into the text.
    gtk_drag_dest_unset(entry);
    return entry;
}

// What the window manager may do with a dialog, as its template says: move it,
// minimise it with a minimise box, close it with a close box. Its size is fixed,
// so never resize or maximise it; left to GTK, a window manager would offer a
// maximise button that does nothing.
GdkWMFunction FunctionsOf(const DialogWindowDesc& desc)
{
    unsigned functions = GDK_FUNC_MOVE;
    if (desc.hasMinimizeBox) functions |= GDK_FUNC_MINIMIZE;
    if (desc.hasCloseBox) functions |= GDK_FUNC_CLOSE;
    return static_cast<GdkWMFunction>(functions);
}

// Connected after GTK's own handler, which sets the functions of a window
// without a close box itself.
void OfferTheTemplatesFunctions(GtkWidget* window, gpointer functions)
{
    const auto allowed = static_cast<GdkWMFunction>(GPOINTER_TO_UINT(functions));
    unsigned decorations = GDK_DECOR_BORDER | GDK_DECOR_TITLE | GDK_DECOR_MENU;
    if (allowed & GDK_FUNC_MINIMIZE) decorations |= GDK_DECOR_MINIMIZE;
    gdk_window_set_functions(gtk_widget_get_window(window), allowed);
    gdk_window_set_decorations(gtk_widget_get_window(window), static_cast<GdkWMDecoration>(decorations));
}

}  // namespace

GtkDriver::GtkDriver() = default;

GtkDriver::~GtkDriver()
{
    while (!dialogs_.empty()) DestroyDialogWindow(dialogs_.begin()->first);
}

int GtkDriver::GetSystemMetric(SystemMetric which)
{
    switch (which) {
    case SystemMetric::IconWidth:
    case SystemMetric::IconHeight: return kIconSize;
    case SystemMetric::SmallIconWidth:
    case SystemMetric::SmallIconHeight: return kSmallIconSize;
    }
    return 0;
}

bool GtkDriver::CreateDialogWindow(WindowKey dialog, const DialogWindowDesc& desc)
{
    if (dialogs_.count(dialog)) return false;
    InstallDialogStyle(desc.font);
    DialogWindow& d = dialogs_[dialog];
    d.desc = desc;
    d.window.Sink(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    g_object_set_data(G_OBJECT(d.window.get()), kKeyData, GUINT_TO_POINTER(dialog));
    gtk_style_context_add_class(gtk_widget_get_style_context(d.window.get()), kDialogStyleClass);
    gtk_window_set_title(GTK_WINDOW(d.window.get()), ToUtf8(desc.caption).c_str());
    gtk_window_set_resizable(GTK_WINDOW(d.window.get()), FALSE);
    gtk_window_set_deletable(GTK_WINDOW(d.window.get()), desc.hasCloseBox);
    // Window managers give dialog-type windows no minimise button.
    gtk_window_set_type_hint(GTK_WINDOW(d.window.get()), desc.hasMinimizeBox ? GDK_WINDOW_TYPE_HINT_NORMAL
                                                                       : GDK_WINDOW_TYPE_HINT_DIALOG);
    if (desc.centred) gtk_window_set_position(GTK_WINDOW(d.window.get()), GTK_WIN_POS_CENTER);
    g_signal_connect_after(d.window.get(), "realize", G_CALLBACK(OfferTheTemplatesFunctions),
                           GUINT_TO_POINTER(FunctionsOf(desc)));

    d.canvas = gtk_layout_new(nullptr, nullptr);
    gtk_widget_set_size_request(d.canvas, desc.clientSize.width, desc.clientSize.height);
    gtk_container_add(GTK_CONTAINER(d.window.get()), d.canvas);
    gtk_widget_show(d.canvas);

    if (desc.acceptsFiles) {
        static GtkTargetEntry uriList{const_cast<gchar*>("text/uri-list"), 0, 0};
        gtk_drag_dest_set(d.window.get(), GTK_DEST_DEFAULT_ALL, &uriList, 1, GDK_ACTION_COPY);
    }
    ConnectDialogSignals(dialog, d);
    ScheduleLayoutCheckIfAsked(*this, dialog);
    return true;
}

GtkWidget* GtkDriver::MakeControlWidget(const ControlDesc& desc, ControlWidget& control)
{
    const std::string text = ToUtf8(desc.text);
    switch (desc.kind) {
    case ControlKind::Edit: return MakeEdit(desc);
    case ControlKind::Static: return MakeLabel(desc);
    case ControlKind::CheckBox: return gtk_check_button_new_with_label(text.c_str());
    case ControlKind::PushButton: return gtk_button_new_with_label(text.c_str());
    case ControlKind::RadioButton: {
        control.uncheckedPartner.Sink(gtk_radio_button_new(nullptr));
        return gtk_radio_button_new_with_label_from_widget(
            GTK_RADIO_BUTTON(control.uncheckedPartner.get()), text.c_str());
    }
    }
    return nullptr;
}

bool GtkDriver::CreateControl(WindowKey dialog, WindowKey control, const ControlDesc& desc)
{
    DialogWindow* d = FindDialog(dialog);
    if (!d || controls_.count(control)) return false;
    ControlWidget& c = controls_[control];
    c.dialog = dialog;
    c.desc = desc;
    c.widget = MakeControlWidget(desc, c);
    g_object_set_data(G_OBJECT(c.widget), kKeyData, GUINT_TO_POINTER(control));
    c.frame = c.widget;
    if (desc.kind == ControlKind::Static) {
        // The label wraps at the rectangle's width and takes the height its text
        // needs; the box around it shows only the rectangle.
        c.frame = gtk_layout_new(nullptr, nullptr);
        gtk_widget_set_size_request(c.widget, desc.rect.width, -1);
        gtk_layout_put(GTK_LAYOUT(c.frame), c.widget, 0, 0);
    }
    gtk_widget_set_size_request(c.frame, desc.rect.width, desc.rect.height);
    gtk_widget_set_sensitive(c.widget, desc.enabled);
    gtk_widget_set_can_focus(c.widget, desc.takesFocus && desc.kind != ControlKind::Static);
    gtk_layout_put(GTK_LAYOUT(d->canvas), c.frame, desc.rect.x, desc.rect.y);
    if (desc.visible) gtk_widget_show_all(c.frame);
    if (desc.kind == ControlKind::RadioButton) ApplyCheck(c);
    if (desc.kind == ControlKind::Static) {
        FitLabelText(c.widget, desc.rect);
        g_signal_connect(c.widget, "style-updated", G_CALLBACK(OnLabelStyleUpdated), c.frame);
        g_signal_connect(c.widget, "query-tooltip", G_CALLBACK(OnLabelQueryTooltip), nullptr);
    }
    d->controls.push_back(control);
    ConnectControlSignals(control, c);
    return true;
}

void GtkDriver::DestroyDialogWindow(WindowKey dialog)
{
    DialogWindow* d = FindDialog(dialog);
    if (!d) return;
    for (WindowKey key : d->controls) controls_.erase(key);
    gtk_widget_destroy(d->window.get());
    dialogs_.erase(dialog);  // drops the window's and the icons' references
    // Let the X server see the window go before anything else happens.
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

void GtkDriver::ShowDialogWindow(WindowKey dialog, bool show)
{
    if (DialogWindow* d = FindDialog(dialog)) {
        if (show) gtk_window_present(GTK_WINDOW(d->window.get()));
        else gtk_widget_hide(d->window.get());
    }
}

std::string GtkDriver::GetText(WindowKey window)
{
    if (DialogWindow* d = FindDialog(window)) return d->desc.caption;
    ControlWidget* c = FindControl(window);
    if (!c) return {};
    // Only an edit box changes under the user's hands; the others hold what the layer
    // set, which their shown form (a file name's real name) would not give back.
    if (!GTK_IS_ENTRY(c->widget)) return c->desc.text;
    return tolvern::Utf8ToAnsiText(gtk_entry_get_text(GTK_ENTRY(c->widget)));
}

void GtkDriver::SetText(WindowKey window, const std::string& text)
{
    const std::string utf8 = ToUtf8(text);
    if (DialogWindow* d = FindDialog(window)) {
        d->desc.caption = text;
        gtk_window_set_title(GTK_WINDOW(d->window.get()), utf8.c_str());
        return;
    }
    ControlWidget* c = FindControl(window);
    if (!c) return;
    c->desc.text = text;
    if (GTK_IS_ENTRY(c->widget)) gtk_entry_set_text(GTK_ENTRY(c->widget), utf8.c_str());
    else if (GTK_IS_LABEL(c->widget)) {
        KeepLayerText(c->widget, utf8);
        FitLabelText(c->widget, c->desc.rect);
        ScheduleTextCheckIfAsked(*this, c->dialog);
    } else if (GTK_IS_BUTTON(c->widget)) gtk_button_set_label(GTK_BUTTON(c->widget), utf8.c_str());
}

void GtkDriver::SetTip(WindowKey control, const std::string& text)
{
    ControlWidget* c = FindControl(control);
    if (!c) return;
    const std::string utf8 = ToUtf8(text);
    if (!GTK_IS_LABEL(c->widget)) {
        gtk_widget_set_tooltip_text(c->widget, utf8.empty() ? nullptr : utf8.c_str());
        return;
    }
    g_object_set_data_full(G_OBJECT(c->widget), kTipData, utf8.empty() ? nullptr : g_strdup(utf8.c_str()), g_free);
    FitLabelText(c->widget, c->desc.rect);
}

void GtkDriver::ApplyCheck(ControlWidget& c)
{
    if (!GTK_IS_TOGGLE_BUTTON(c.widget)) return;
    settingCheck_ = true;
    if (c.uncheckedPartner && !c.checked)
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(c.uncheckedPartner.get()), TRUE);
    else
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(c.widget), c.checked);
    settingCheck_ = false;
}

void GtkDriver::SetCheck(WindowKey control, bool checked)
{
    if (ControlWidget* c = FindControl(control)) {
        c->checked = checked;
        ApplyCheck(*c);
    }
}

void GtkDriver::SetFocus(WindowKey control)
{
    if (ControlWidget* c = FindControl(control)) gtk_widget_grab_focus(c->widget);
}

WindowKey GtkDriver::GetFocus(WindowKey dialog)
{
    DialogWindow* d = FindDialog(dialog);
    if (!d) return 0;
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(d->window.get()));
    return focus ? KeyOfWidget(focus) : 0;
}

void GtkDriver::SetDefaultLook(WindowKey control, bool isDefault)
{
    ControlWidget* c = FindControl(control);
    if (!c) return;
    GtkStyleContext* style = gtk_widget_get_style_context(c->widget);
    if (isDefault) gtk_style_context_add_class(style, kDefaultButtonClass);
    else gtk_style_context_remove_class(style, kDefaultButtonClass);
}

void GtkDriver::RunModalLoop(WindowKey dialog)
{
    DialogWindow* d = FindDialog(dialog);
    if (!d) return;
    d->loopEnded = false;
    ++loopDepth_;
    // The dialog may be destroyed from inside an event; look it up every turn.
    while ((d = FindDialog(dialog)) && !d->loopEnded) gtk_main_iteration_do(TRUE);
    --loopDepth_;
}

void GtkDriver::EndModalLoop(WindowKey dialog)
{
    if (DialogWindow* d = FindDialog(dialog)) d->loopEnded = true;
}

bool GtkDriver::IsMinimized(WindowKey dialog)
{
    DialogWindow* d = FindDialog(dialog);
    return d && d->minimized;
}

PixelSize GtkDriver::GetClientSize(WindowKey dialog)
{
    DialogWindow* d = FindDialog(dialog);
    if (!d) return {};
    if (!gtk_widget_get_realized(d->canvas)) return d->desc.clientSize;
    return {gtk_widget_get_allocated_width(d->canvas), gtk_widget_get_allocated_height(d->canvas)};
}

DriverEvents* GtkDriver::EventsFor(WindowKey dialog)
{
    // Events reach the layer only from the dialog's own modal loop, never while
    // a message box runs its loop over it.
    if (loopDepth_ == 0 || messageBoxDepth_ > 0 || !FindDialog(dialog)) return nullptr;
    return events_;
}

DialogWindow* GtkDriver::FindDialog(WindowKey dialog)
{
    auto it = dialogs_.find(dialog);
    return it == dialogs_.end() ? nullptr : &it->second;
}

ControlWidget* GtkDriver::FindControl(WindowKey control)
{
    auto it = controls_.find(control);
    return it == controls_.end() ? nullptr : &it->second;
}

WindowKey GtkDriver::KeyOfWidget(GtkWidget* widget) const
{
    return GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(widget), kKeyData));
}

}  // namespace tolvern::platform::gtk
