// Starting GTK: the locale and the font alias first, then the display.
#include <fontconfig/fontconfig.h>
#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Messages.h"
#include "platform/gtk/FontAliasData.h"
#include "platform/gtk/GtkDriver.h"

namespace tolvern::platform {

namespace {

// GTK holds its texts in UTF-8, but hands some of them to X in the character set
// of the locale: the window's title as WM_NAME (which window managers and tools
// without _NET_WM_NAME read), selections offered as COMPOUND_TEXT, input methods.
// Where that set cannot hold Japanese (the C locale of a session or service that
// names no locale, or a Latin-1 one), GTK silently leaves them out. So the
// character type is C.UTF-8 wherever the environment's is not UTF-8; the other
// categories, the language of messages among them, stay the environment's.
void TakeLocaleWithUtf8CharacterType()
{
    gtk_disable_setlocale();
    std::setlocale(LC_ALL, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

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
        TakeLocaleWithUtf8CharacterType();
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
