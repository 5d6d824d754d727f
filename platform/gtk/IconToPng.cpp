// Build helper: writes the program's icon file as a square PNG picture of a
// given size, for the desktop's icon theme.
//
//   tolvern-icon-png ICON-FILE PNG-FILE SIZE
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 4 || std::atoi(argv[3]) <= 0) {
        std::fprintf(stderr, "usage: tolvern-icon-png ICON-FILE PNG-FILE SIZE\n");
        return 2;
    }
    const int size = std::atoi(argv[3]);
    GError* error = nullptr;
    GdkPixbuf* icon = gdk_pixbuf_new_from_file(argv[1], &error);
    GdkPixbuf* scaled = icon ? gdk_pixbuf_scale_simple(icon, size, size, GDK_INTERP_HYPER) : nullptr;
    const bool saved = scaled && gdk_pixbuf_save(scaled, argv[2], "png", &error, nullptr);
    if (!saved) std::fprintf(stderr, "tolvern-icon-png: %s\n", error ? error->message : "cannot scale");
    if (error) g_error_free(error);
    if (scaled) g_object_unref(scaled);
    if (icon) g_object_unref(icon);
    return saved ? 0 : 1;
}
