// The dialog's font and compact look, and font measurement for dialog units.
#include <string>

#include "codepage/AnsiText.h"
#include "platform/gtk/GtkDriver.h"

namespace tolvern::platform::gtk {

namespace {

const char* const kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// GTK's default theme pads entries and buttons beyond the dialog's rectangles;
// this style takes the padding out so that every control fits its rectangle,
// and frames the default push button.
// The indicator of a check box or radio button measures 13 pixels at 96 DPI and
// grows with the fonts' resolution, as the platform's does.
int ScaledForFonts(int pixelsAt96)
{
    double dpi = gdk_screen_get_resolution(gdk_screen_get_default());
    if (dpi <= 0) dpi = 96;
    return static_cast<int>(pixelsAt96 * dpi / 96 + 0.5);
}

std::string DialogCss(const FontDesc& font)
{
    const std::string indicator = std::to_string(ScaledForFonts(13)) + "px";
    const std::string scope = std::string("window.") + kDialogStyleClass;
    std::string css;
    css += scope + ", " + scope + " * {"
           " font-family: \"" + tolvern::AnsiToUtf8(font.name) + "\";"
           " font-size: " + std::to_string(font.pointSize) + "pt;"
           " font-weight: " + std::to_string(font.weight > 0 ? font.weight : 400) + ";"
           " font-style: " + (font.italic ? "italic" : "normal") + "; }\n";
    css += scope + " entry { min-height: 0; min-width: 0; padding: 0 2px; border-radius: 0; }\n";
    css += scope + " button { min-height: 0; min-width: 0; padding: 0; border-radius: 0; }\n";
    css += scope + " checkbutton, " + scope + " radiobutton { min-height: 0; padding: 0; }\n";
    css += scope + " check, " + scope + " radio {"
           " min-width: " + indicator + "; min-height: " + indicator + ";"
           " margin: 0 " + std::to_string(ScaledForFonts(3)) + "px 0 0; padding: 0; }\n";
    // The default push button, here and in message boxes, framed in the theme's
    // text colour so that the frame shows in a dark theme too.
    css += std::string("button.") + kDefaultButtonClass +
           " { border-color: @theme_fg_color; box-shadow: inset 0 0 0 1px @theme_fg_color; }\n";
    return css;
}

}  // namespace

void InstallDialogStyle(const FontDesc& font)
{
    static GtkCssProvider* installed = nullptr;
    if (installed) return;
    installed = gtk_css_provider_new();
    gtk_css_provider_load_from_data(installed, DialogCss(font).c_str(), -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(),
                                              GTK_STYLE_PROVIDER(installed),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

PangoFontDescription* MakeFontDescription(const FontDesc& font)
{
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, tolvern::AnsiToUtf8(font.name).c_str());
    pango_font_description_set_size(description, font.pointSize * PANGO_SCALE);
    pango_font_description_set_weight(
        description, font.weight > 0 ? static_cast<PangoWeight>(font.weight) : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(description, font.italic ? PANGO_STYLE_ITALIC
                                                              : PANGO_STYLE_NORMAL);
    return description;
}

FontMeasure GtkDriver::MeasureFont(const FontDesc& font)
{
    GObjectRef<PangoContext> context;
    context.Adopt(gdk_pango_context_get());
    GObjectRef<PangoLayout> layout;
    layout.Adopt(pango_layout_new(context.get()));
    PangoFontDescription* description = MakeFontDescription(font);
    pango_layout_set_font_description(layout.get(), description);
    pango_layout_set_text(layout.get(), kAlphabet, -1);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout.get(), nullptr, &logical);
    pango_font_description_free(description);
    return {logical.width, logical.height};
}

}  // namespace tolvern::platform::gtk
