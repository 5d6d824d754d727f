// GTK signals turned into the layer's events.
#include <optional>

#include "codepage/AnsiText.h"
#include "platform/gtk/GtkDriver.h"

namespace tolvern::platform::gtk {

namespace {

WindowKey DialogOf(GtkDriver& driver, GtkWidget* window) { return driver.KeyOfWidget(window); }

std::optional<Key> KeyOfEvent(const GdkEventKey* event)
{
    switch (event->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter: return Key::Enter;
    case GDK_KEY_Escape: return Key::Escape;
    case GDK_KEY_Tab:
    case GDK_KEY_KP_Tab:
    case GDK_KEY_ISO_Left_Tab: return Key::Tab;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left: return Key::Left;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right: return Key::Right;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up: return Key::Up;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down: return Key::Down;
    case GDK_KEY_space:
    case GDK_KEY_KP_Space: return Key::Space;
    case GDK_KEY_F1: return Key::F1;
    default: return std::nullopt;
    }
}

KeyModifiers ModifiersOf(const GdkEventKey* event)
{
    KeyModifiers modifiers;
    modifiers.shift = (event->state & GDK_SHIFT_MASK) != 0;
    modifiers.control = (event->state & GDK_CONTROL_MASK) != 0;
    modifiers.alt = (event->state & GDK_MOD1_MASK) != 0;
    return modifiers;
}

const char* const kComposingData = "tolvern-composing";

// An input method composing text in an edit box (Japanese input, say) owns
// Enter, Esc and the arrows until the text is committed.
void OnPreeditChanged(GtkEntry* entry, gchar* preedit, gpointer)
{
    const bool composing = preedit && *preedit;
    g_object_set_data(G_OBJECT(entry), kComposingData, GINT_TO_POINTER(composing ? 1 : 0));
}

bool FocusIsComposing(GtkWidget* window)
{
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
    return focus && g_object_get_data(G_OBJECT(focus), kComposingData) != nullptr;
}

// The layer sees the dialog's keys before GTK does, so Tab, the arrows, Enter
// and Esc move and act as the dialog manager says, not as GTK's focus chain would.
gboolean OnKeyPress(GtkWidget* window, GdkEventKey* event, gpointer user)
{
    auto& driver = *static_cast<GtkDriver*>(user);
    const WindowKey dialog = DialogOf(driver, window);
    auto key = KeyOfEvent(event);
    DriverEvents* events = driver.EventsFor(dialog);
    if (!key || !events || FocusIsComposing(window)) return FALSE;
    return events->KeyPressed(dialog, *key, ModifiersOf(event)) ? TRUE : FALSE;
}

gboolean OnDelete(GtkWidget* window, GdkEvent*, gpointer user)
{
    auto& driver = *static_cast<GtkDriver*>(user);
    const WindowKey dialog = DialogOf(driver, window);
    if (DriverEvents* events = driver.EventsFor(dialog)) events->CloseRequested(dialog);
    return TRUE;  // the layer destroys the window when it is done with it
}

// Each URI of the drop becomes a file name, its bytes as on disk.
std::vector<std::string> DroppedPaths(GtkSelectionData* data)
{
    std::vector<std::string> paths;
    gchar** uris = gtk_selection_data_get_uris(data);
    for (gchar** uri = uris; uri && *uri; ++uri) {
        gchar* fileName = g_filename_from_uri(*uri, nullptr, nullptr);
        if (!fileName) continue;
        paths.emplace_back(fileName);
        g_free(fileName);
    }
    g_strfreev(uris);
    return paths;
}

void OnDragDataReceived(GtkWidget* window, GdkDragContext*, gint, gint, GtkSelectionData* data,
                        guint, guint, gpointer user)
{
    auto& driver = *static_cast<GtkDriver*>(user);
    const WindowKey dialog = DialogOf(driver, window);
    auto paths = DroppedPaths(data);
    DriverEvents* events = driver.EventsFor(dialog);
    if (events && !paths.empty()) events->FilesDropped(dialog, paths);
}

gboolean OnWindowState(GtkWidget* window, GdkEventWindowState* event, gpointer user)
{
    auto& driver = *static_cast<GtkDriver*>(user);
    if (DialogWindow* d = driver.FindDialog(DialogOf(driver, window))) {
        d->minimized = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
        gtk_widget_queue_draw(d->canvas);
    }
    return FALSE;
}

void OnSetFocus(GtkWindow* window, GtkWidget* focus, gpointer user)
{
    auto& driver = *static_cast<GtkDriver*>(user);
    const WindowKey dialog = DialogOf(driver, GTK_WIDGET(window));
    if (DriverEvents* events = driver.EventsFor(dialog))
        events->FocusChanged(dialog, focus ? driver.KeyOfWidget(focus) : 0);
}

// Runs before the canvas draws its controls, so what the layer paints lies beneath them.
gboolean OnCanvasDraw(GtkWidget* canvas, cairo_t* cr, gpointer user)
{
    auto& driver = *static_cast<GtkDriver*>(user);
    const WindowKey dialog = DialogOf(driver, gtk_widget_get_toplevel(canvas));
    DialogWindow* d = driver.FindDialog(dialog);
    DriverEvents* events = driver.EventsFor(dialog);
    if (!d || !events) return FALSE;
    d->paintContext = cr;
    events->Paint(dialog);
    if ((d = driver.FindDialog(dialog))) d->paintContext = nullptr;
    return FALSE;
}

void OnClicked(GtkButton* button, gpointer user)
{
    auto& driver = *static_cast<GtkDriver*>(user);
    if (driver.SettingCheck()) return;
    const WindowKey control = driver.KeyOfWidget(GTK_WIDGET(button));
    ControlWidget* c = driver.FindControl(control);
    if (!c) return;
    if (DriverEvents* events = driver.EventsFor(c->dialog)) events->Clicked(control);
    // The layer owns check states: whatever GTK toggled, show what the layer says.
    if ((c = driver.FindControl(control))) driver.ApplyCheck(*c);
}

}  // namespace

void GtkDriver::ConnectDialogSignals(WindowKey, DialogWindow& d)
{
    g_signal_connect(d.window, "key-press-event", G_CALLBACK(OnKeyPress), this);
    g_signal_connect(d.window, "delete-event", G_CALLBACK(OnDelete), this);
    g_signal_connect(d.window, "drag-data-received", G_CALLBACK(OnDragDataReceived), this);
    g_signal_connect(d.window, "window-state-event", G_CALLBACK(OnWindowState), this);
    g_signal_connect_after(d.window, "set-focus", G_CALLBACK(OnSetFocus), this);
    g_signal_connect(d.canvas, "draw", G_CALLBACK(OnCanvasDraw), this);
}

void GtkDriver::ConnectControlSignals(WindowKey, ControlWidget& c)
{
    if (GTK_IS_BUTTON(c.widget)) g_signal_connect(c.widget, "clicked", G_CALLBACK(OnClicked), this);
    if (GTK_IS_ENTRY(c.widget))
        g_signal_connect(c.widget, "preedit-changed", G_CALLBACK(OnPreeditChanged), nullptr);
}

}  // namespace tolvern::platform::gtk
