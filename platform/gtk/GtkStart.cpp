// Starting GTK: the font alias first, then the display.
#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <string>

#include "platform/Messages.h"
#include "platform/gtk/FontAliasData.h"
#include "platform/gtk/GtkDriver.h"

namespace tolvern::platform {

namespace {

// Must run before GTK (and so Pango) asks fontconfig for any font.
void LoadFontAlias()
{
    FcConfigParseAndLoadFromMemory(FcConfigGetCurrent(),
                                   reinterpret_cast<const FcChar8*>(gtk::kFontAliasConf), FcTrue);
}

std::string WhyNoDisplay()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!x11 || !*x11) && (!wayland || !*wayland))
        return _("no display to show the dialog on (DISPLAY is not set); start it from a desktop session");
    return FillIn(_("cannot open the display %s"), {x11 && *x11 ? x11 : wayland});
}

}  // namespace

std::unique_ptr<Driver> CreateWindowedDriver(std::string& whyNot)
{
    static bool started = false;
    if (!started) {
        LoadFontAlias();
        if (!gtk_init_check(nullptr, nullptr)) {
            whyNot = WhyNoDisplay();
            return nullptr;
        }
        started = true;
    }
    return std::make_unique<gtk::GtkDriver>();
}

}  // namespace tolvern::platform
