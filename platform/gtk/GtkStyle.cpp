// The dialog's font and compact look, and font measurement for dialog units.
#include <string>

#include "codepage/AnsiText.h"
#include "platform/gtk/GtkDriver.h"

namespace tolvern::platform::gtk {

namespace {

const char* const kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// GTK's default theme pads entries and buttons beyond the dialog's rectangles;
// this style takes the padding out so that every control fits its rectangle,
// and draws the default push button with a dark frame.
std::string DialogCss(const FontSpec& font)
{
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
           " min-width: 13px; min-height: 13px; margin: 0 3px 0 0; padding: 0; }\n";
    // The default push button, here and in message boxes.
    css += std::string("button.") + kDefaultButtonClass +
           " { border-color: #000000; box-shadow: inset 0 0 0 1px #000000; }\n";
    return css;
}

}  // namespace

void InstallDialogStyle(const FontSpec& font)
{
    static GtkCssProvider* installed = nullptr;
    if (installed) return;
    installed = gtk_css_provider_new();
    gtk_css_provider_load_from_data(installed, DialogCss(font).c_str(), -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(),
                                              GTK_STYLE_PROVIDER(installed),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

PangoFontDescription* MakeFontDescription(const FontSpec& font)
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

FontMeasure GtkDriver::MeasureFont(const FontSpec& font)
{
    PangoContext* context = gdk_pango_context_get();
    PangoLayout* layout = pango_layout_new(context);
    PangoFontDescription* description = MakeFontDescription(font);
    pango_layout_set_font_description(layout, description);
    pango_layout_set_text(layout, kAlphabet, -1);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    pango_font_description_free(description);
    g_object_unref(layout);
    g_object_unref(context);
    return {logical.width, logical.height};
}

}  // namespace tolvern::platform::gtk
