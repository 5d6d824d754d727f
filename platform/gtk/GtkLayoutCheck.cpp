// A check the test harness asks for with TOLVERN_LAYOUT_CHECK: once the dialog
// is on screen, every control's place and size in pixels is compared with the
// rectangle its dialog units gave, one line per control that differs, and each
// static text is reported with what it says and whether the rectangle clips it.
// With TOLVERN_LAYOUT_CHECK=1 the dialog is then closed as by its close box; with
// TOLVERN_LAYOUT_CHECK=each-text the check runs again, and the dialog stays open,
// after every change of a static text.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/gtk/GtkDriver.h"

namespace tolvern::platform::gtk {

namespace {

struct CheckRequest {
    GtkDriver* driver;
    WindowKey dialog;
    bool thenClose;
};

std::string AskedMode()
{
    const char* asked = std::getenv("TOLVERN_LAYOUT_CHECK");
    return asked ? asked : "";
}

bool Same(const PixelRect& a, const PixelRect& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

std::string Describe(const PixelRect& r)
{
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

// Where the control really is, relative to the dialog's client area.
PixelRect PlaceOf(GtkWidget* widget, GtkWidget* canvas)
{
    PixelRect place;
    gtk_widget_translate_coordinates(widget, canvas, 0, 0, &place.x, &place.y);
    place.width = gtk_widget_get_allocated_width(widget);
    place.height = gtk_widget_get_allocated_height(widget);
    return place;
}

// A wrapping label gets its rectangle whatever its text needs; it is clipped
// when the lines it shows need more height at that width.
bool LabelTextClipped(GtkWidget* widget, const PixelRect& rect)
{
    if (!GTK_IS_LABEL(widget)) return false;
    gint minimum = 0, natural = 0;
    gtk_widget_get_preferred_height_for_width(widget, rect.width, &minimum, &natural);
    return natural > rect.height;
}

// One line, whatever line feeds the text holds.
std::string OneLine(std::string text)
{
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
        text.replace(at, 1, "\\n");
    return text;
}

// When a label shows fewer lines than its text has: ", shows N of M lines"; then its
// tooltip, if it has one.
std::string ShownLines(GtkWidget* widget)
{
    if (!GTK_IS_LABEL(widget)) return "";
    std::string said;
    PangoLayout* shown = gtk_label_get_layout(GTK_LABEL(widget));
    if (pango_layout_is_ellipsized(shown)) {
        PangoLayout* whole = pango_layout_copy(shown);
        pango_layout_set_height(whole, -1);
        pango_layout_set_ellipsize(whole, PANGO_ELLIPSIZE_NONE);
        said = ", shows " + std::to_string(pango_layout_get_line_count(shown)) + " of " +
               std::to_string(pango_layout_get_line_count(whole)) + " lines";
        g_object_unref(whole);
    }
    if (gchar* tooltip = gtk_widget_get_tooltip_text(widget)) {
        said += ", its tooltip says \"" + OneLine(tooltip) + "\"";
        g_free(tooltip);
    }
    return said;
}

// Where byte `at` of the label's shown text falls in the layer's text: the breaks it
// shows between phrases are not in it, and its line separators are '\n' there.
std::size_t LayerIndex(const std::string& shown, std::size_t at)
{
    const std::string breakHere = kBreakHere, lineBreak = kLineBreakShown;
    std::size_t index = 0;
    for (std::size_t i = 0; i < at && i < shown.size();) {
        if (shown.compare(i, breakHere.size(), breakHere) == 0) {
            i += breakHere.size();
        } else if (shown.compare(i, lineBreak.size(), lineBreak) == 0) {
            i += lineBreak.size();
            ++index;
        } else {
            ++i;
            ++index;
        }
    }
    return index;
}

// The label's text as the layer gave it.
std::string LayerText(GtkWidget* label)
{
    const std::string shown = gtk_label_get_text(GTK_LABEL(label));
    const std::string breakHere = kBreakHere, lineBreak = kLineBreakShown;
    std::string text;
    for (std::size_t i = 0; i < shown.size();) {
        if (shown.compare(i, breakHere.size(), breakHere) == 0) {
            i += breakHere.size();
        } else if (shown.compare(i, lineBreak.size(), lineBreak) == 0) {
            i += lineBreak.size();
            text += '\n';
        } else {
            text += shown[i++];
        }
    }
    return text;
}

// Where each line the label shows begins, as byte offsets into the layer's text.
void ReportLineStarts(const ControlWidget& c)
{
    if (!GTK_IS_LABEL(c.widget)) return;
    const std::string shown = gtk_label_get_text(GTK_LABEL(c.widget));
    std::string starts;
    PangoLayoutIter* line = pango_layout_get_iter(gtk_label_get_layout(GTK_LABEL(c.widget)));
    do {
        starts += " " + std::to_string(LayerIndex(shown, static_cast<std::size_t>(pango_layout_iter_get_index(line))));
    } while (pango_layout_iter_next_line(line));
    pango_layout_iter_free(line);
    std::printf("layout: control %d lines begin at%s, %d px wide\n", c.desc.id, starts.c_str(), c.desc.rect.width);
}

// The text of a check box or radio button starts where its indicator and the
// indicator's margin end.
void ReportIndicator(const ControlWidget& c)
{
    if (!GTK_IS_CHECK_BUTTON(c.widget)) return;
    int textX = 0, textY = 0;
    gtk_widget_translate_coordinates(gtk_bin_get_child(GTK_BIN(c.widget)), c.widget, 0, 0, &textX, &textY);
    std::printf("layout: control %d indicator takes %d px\n", c.desc.id, textX);
}

// The default push button's frame and text colours, as the theme resolves them.
void ReportDefaultFrame(const ControlWidget& c)
{
    GtkStyleContext* style = gtk_widget_get_style_context(c.widget);
    if (!gtk_style_context_has_class(style, kDefaultButtonClass)) return;
    GdkRGBA* frame = nullptr;
    GdkRGBA text;
    const GtkStateFlags state = gtk_style_context_get_state(style);
    gtk_style_context_get(style, state, "border-top-color", &frame, nullptr);
    gtk_style_context_get_color(style, state, &text);
    gchar* frameName = gdk_rgba_to_string(frame);
    gchar* textName = gdk_rgba_to_string(&text);
    std::printf("layout: control %d is the default button, framed in %s, its text in %s\n", c.desc.id,
                frameName, textName);
    g_free(frameName);
    g_free(textName);
    gdk_rgba_free(frame);
}

struct Findings {
    int differing = 0;
    int clipped = 0;
};

Findings CheckControls(GtkDriver& driver, DialogWindow& d)
{
    Findings found;
    for (WindowKey key : d.controls) {
        ControlWidget* c = driver.FindControl(key);
        if (!c || !gtk_widget_get_visible(c->frame)) continue;
        const PixelRect place = PlaceOf(c->frame, d.canvas);
        if (GTK_IS_LABEL(c->widget)) {
            const bool clipped = LabelTextClipped(c->widget, c->desc.rect);
            found.clipped += clipped ? 1 : 0;
            std::printf("layout: control %d says \"%s\"%s%s\n", c->desc.id,
                        OneLine(LayerText(c->widget)).c_str(), ShownLines(c->widget).c_str(),
                        clipped ? ", clipped by its rectangle" : "");
        }
        ReportLineStarts(*c);
        ReportIndicator(*c);
        ReportDefaultFrame(*c);
        if (Same(place, c->desc.rect)) continue;
        ++found.differing;
        std::printf("layout: control %d (%s) is at %s, its rectangle is %s\n", c->desc.id,
                    G_OBJECT_TYPE_NAME(c->widget), Describe(place).c_str(),
                    Describe(c->desc.rect).c_str());
    }
    return found;
}

gboolean RunCheck(gpointer data)
{
    auto* request = static_cast<CheckRequest*>(data);
    GtkDriver& driver = *request->driver;
    if (DialogWindow* d = driver.FindDialog(request->dialog)) {
        const PixelSize client = driver.GetClientSize(request->dialog);
        std::printf("layout: dialog client area %dx%d, from the template %dx%d\n", client.width,
                    client.height, d->desc.clientSize.width, d->desc.clientSize.height);
        Findings found = CheckControls(driver, *d);
        if (client.width != d->desc.clientSize.width || client.height != d->desc.clientSize.height)
            ++found.differing;
        std::printf("layout: %zu controls checked, %d differences, %d clipped texts\n",
                    d->controls.size(), found.differing, found.clipped);
        std::fflush(stdout);
        if (request->thenClose)
            if (DriverEvents* events = driver.EventsFor(request->dialog))
                events->CloseRequested(request->dialog);
    }
    delete request;
    return G_SOURCE_REMOVE;
}

// After the next paint every control has its final place.
gboolean OnNextDraw(GtkWidget* canvas, cairo_t*, gpointer data)
{
    g_signal_handlers_disconnect_by_func(canvas, reinterpret_cast<gpointer>(OnNextDraw), data);
    g_idle_add_full(G_PRIORITY_LOW, RunCheck, data, nullptr);
    return FALSE;
}

void ScheduleCheck(GtkDriver& driver, WindowKey dialog, bool thenClose)
{
    DialogWindow* d = driver.FindDialog(dialog);
    if (!d) return;
    g_signal_connect_after(d->canvas, "draw", G_CALLBACK(OnNextDraw),
                           (new CheckRequest{&driver, dialog, thenClose}));
    gtk_widget_queue_draw(d->canvas);
}

}  // namespace

void ScheduleLayoutCheckIfAsked(GtkDriver& driver, WindowKey dialog)
{
    if (AskedMode() == "1") ScheduleCheck(driver, dialog, true);
}

void ScheduleTextCheckIfAsked(GtkDriver& driver, WindowKey dialog)
{
    if (AskedMode() == "each-text") ScheduleCheck(driver, dialog, false);
}

}  // namespace tolvern::platform::gtk
