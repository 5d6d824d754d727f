// Icons and the little painting the layer does itself (the minimised icon).
#include "platform/gtk/GtkDriver.h"

#include <cstring>

namespace tolvern::platform::gtk {

// The caller owns the returned pixbuf. It is null for a side of zero or less, or when rgba is
// shorter than width * height * 4 bytes (4096 for 32 x 32).
GdkPixbuf* MakePixbuf(const IconImage& icon)
{
    const size_t bytes = static_cast<size_t>(icon.width) * icon.height * 4;
    if (icon.width <= 0 || icon.height <= 0 || icon.rgba.size() < bytes) return nullptr;
    GBytes* data = g_bytes_new(icon.rgba.data(), bytes);
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(data, GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                                                  icon.height, icon.width * 4);
    // The pixbuf holds its own reference to the copied bytes, so it outlives both this one and the
    // icon.
    g_bytes_unref(data);
    return pixbuf;
}

void GtkDriver::ApplyWindowIcons(DialogWindow& d)
{
    GList* list = nullptr;
    for (const GObjectRef<GdkPixbuf>& icon : d.icons)
        if (icon) list = g_list_append(list, icon.get());
    gtk_window_set_icon_list(GTK_WINDOW(d.window.get()), list);
    // Frees the list nodes alone; the pixbufs still belong to d.icons.
    g_list_free(list);
}

void GtkDriver::SetWindowIcon(WindowKey dialog, IconSlot slot, const IconImage* icon)
{
    DialogWindow* d = FindDialog(dialog);
    if (!d) return;
    // Big takes index 0 and so heads the list handed to GTK.
    d->icons[slot == IconSlot::Big ? 0 : 1].Adopt(icon ? MakePixbuf(*icon) : nullptr);
    ApplyWindowIcons(*d);
}

void GtkDriver::FillBackground(WindowKey dialog)
{
    DialogWindow* d = FindDialog(dialog);
    // paintContext is set just while OnCanvasDraw runs the layer's Paint; outside that there is
    // nothing to draw on.
    if (!d || !d->paintContext) return;
    gtk_render_background(gtk_widget_get_style_context(d->window.get()), d->paintContext, 0, 0,
                          gtk_widget_get_allocated_width(d->canvas),
                          gtk_widget_get_allocated_height(d->canvas));
}

void GtkDriver::DrawIcon(WindowKey dialog, int x, int y, const IconImage& icon)
{
    DialogWindow* d = FindDialog(dialog);
    if (!d || !d->paintContext) return;
    GObjectRef<GdkPixbuf> pixbuf;
    pixbuf.Adopt(MakePixbuf(icon));
    if (!pixbuf) return;
    // GTK draws the controls with this same context afterwards, so the icon must not stay behind
    // as its source.
    cairo_save(d->paintContext);
    gdk_cairo_set_source_pixbuf(d->paintContext, pixbuf.get(), x, y);
    cairo_paint(d->paintContext);
    cairo_restore(d->paintContext);
}

}  // namespace tolvern::platform::gtk
