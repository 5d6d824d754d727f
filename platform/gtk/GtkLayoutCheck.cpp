// A check the test harness asks for with TOLVERN_LAYOUT_CHECK=1: once the dialog
// is on screen, every control's place and size in pixels is compared with the
// rectangle its dialog units gave, one line per control that differs, and the
// dialog is then closed as by its close box.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/gtk/GtkDriver.h"

namespace tolvern::platform::gtk {

namespace {

struct CheckRequest {
    GtkDriver* driver;
    WindowKey dialog;
};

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
// when the text needs more height at that width.
bool LabelTextClipped(GtkWidget* widget, const PixelRect& rect)
{
    if (!GTK_IS_LABEL(widget)) return false;
    gint minimum = 0, natural = 0;
    gtk_widget_get_preferred_height_for_width(widget, rect.width, &minimum, &natural);
    return natural > rect.height;
}

int CheckControls(GtkDriver& driver, DialogWindow& d)
{
    int differing = 0;
    for (WindowKey key : d.controls) {
        ControlWidget* c = driver.FindControl(key);
        if (!c || !gtk_widget_get_visible(c->widget)) continue;
        const PixelRect place = PlaceOf(c->widget, d.canvas);
        const bool clipped = LabelTextClipped(c->widget, c->spec.rect);
        if (Same(place, c->spec.rect) && !clipped) continue;
        ++differing;
        std::printf("layout: control %d (%s) is at %s, its rectangle is %s%s\n", c->spec.id,
                    G_OBJECT_TYPE_NAME(c->widget), Describe(place).c_str(),
                    Describe(c->spec.rect).c_str(), clipped ? ", its text is clipped" : "");
    }
    return differing;
}

gboolean RunCheck(gpointer data)
{
    auto* request = static_cast<CheckRequest*>(data);
    GtkDriver& driver = *request->driver;
    if (DialogWindow* d = driver.FindDialog(request->dialog)) {
        const PixelSize client = driver.GetClientSize(request->dialog);
        std::printf("layout: dialog client area %dx%d, from the template %dx%d\n", client.width,
                    client.height, d->spec.clientSize.width, d->spec.clientSize.height);
        int differing = CheckControls(driver, *d);
        if (client.width != d->spec.clientSize.width || client.height != d->spec.clientSize.height)
            ++differing;
        std::printf("layout: %zu controls checked, %d differences\n", d->controls.size(), differing);
        std::fflush(stdout);
        if (DriverEvents* events = driver.EventsFor(request->dialog))
            events->CloseRequested(request->dialog);
    }
    delete request;
    return G_SOURCE_REMOVE;
}

// After the first paint every control has its final place.
gboolean OnFirstDraw(GtkWidget* canvas, cairo_t*, gpointer data)
{
    g_signal_handlers_disconnect_by_func(canvas, reinterpret_cast<gpointer>(OnFirstDraw), data);
    g_idle_add_full(G_PRIORITY_LOW, RunCheck, data, nullptr);
    return FALSE;
}

}  // namespace

void ScheduleLayoutCheckIfAsked(GtkDriver& driver, WindowKey dialog)
{
    const char* asked = std::getenv("TOLVERN_LAYOUT_CHECK");
    if (!asked || std::string(asked) != "1") return;
    DialogWindow* d = driver.FindDialog(dialog);
    if (!d) return;
    g_signal_connect_after(d->canvas, "draw", G_CALLBACK(OnFirstDraw),
                           (new CheckRequest{&driver, dialog}));
}

}  // namespace tolvern::platform::gtk
