// A stand-in for a file manager in the end-to-end tests: a small window at the
// top-left corner of the screen that offers the files named on its command line
// as text/uri-list when the pointer drags it away.
//
//   tolvern-drag-source FILE...
//
// It prints "ready" once its window is on screen and exits when the drag ends:
// 0 when the files were dropped on a target (which may still have refused
// them), 1 when no target took the drop, 2 on misuse.
#include <gtk/gtk.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kWindowSize = 120;

struct Offer {
    std::vector<std::string> uris;
    bool failed = false;
};

void OnDragDataGet(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer user)
{
    auto* offer = static_cast<Offer*>(user);
    std::vector<gchar*> list;
    for (auto& uri : offer->uris) list.push_back(uri.data());
    list.push_back(nullptr);
    gtk_selection_data_set_uris(data, list.data());
}

gboolean OnDragFailed(GtkWidget*, GdkDragContext*, GtkDragResult result, gpointer user)
{
    static_cast<Offer*>(user)->failed = true;
    std::printf("drag-failed %d\n", static_cast<int>(result));
    std::fflush(stdout);
    return FALSE;
}

void OnDragEnd(GtkWidget*, GdkDragContext*, gpointer user)
{
    std::printf("drag-end\n");
    std::fflush(stdout);
    if (static_cast<Offer*>(user)->failed) std::exit(1);
    gtk_main_quit();
}

void OnMapped(GtkWidget*, GdkEvent*, gpointer)
{
    std::printf("ready\n");
    std::fflush(stdout);
}

// Turns a command-line path into a file: URI; relative paths count from the
// current directory.
std::string ToUri(const char* path)
{
    gchar* absolute = g_canonicalize_filename(path, nullptr);
    gchar* uri = g_filename_to_uri(absolute, nullptr, nullptr);
    std::string result = uri ? uri : "";
    g_free(uri);
    g_free(absolute);
    return result;
}

GtkWidget* MakeWindow(Offer& offer)
{
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "tolvern-drag-source");
    gtk_window_set_default_size(GTK_WINDOW(window), kWindowSize, kWindowSize);
    gtk_window_move(GTK_WINDOW(window), 0, 0);

    GtkWidget* box = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(box), gtk_label_new("drag me"));
    gtk_container_add(GTK_CONTAINER(window), box);

    GtkTargetEntry uriList{const_cast<gchar*>("text/uri-list"), 0, 0};
    gtk_drag_source_set(box, GDK_BUTTON1_MASK, &uriList, 1, GDK_ACTION_COPY);
    g_signal_connect(box, "drag-data-get", G_CALLBACK(OnDragDataGet), &offer);
    g_signal_connect(box, "drag-failed", G_CALLBACK(OnDragFailed), &offer);
    g_signal_connect(box, "drag-end", G_CALLBACK(OnDragEnd), &offer);
    g_signal_connect(window, "map-event", G_CALLBACK(OnMapped), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    return window;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "tolvern-drag-source: cannot open the display\n");
        return 2;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: tolvern-drag-source FILE...\n");
        return 2;
    }
    Offer offer;
    for (int i = 1; i < argc; ++i) offer.uris.push_back(ToUri(argv[i]));
    gtk_widget_show_all(MakeWindow(offer));
    gtk_main();
    return offer.failed ? 1 : 0;
}
