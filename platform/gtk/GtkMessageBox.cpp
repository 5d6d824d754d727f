// The modal message box, with its buttons named and ordered as the dialog's
// users expect them.
#include <optional>
#include <vector>

#include "codepage/AnsiText.h"
#include "platform/gtk/GtkDriver.h"

namespace tolvern::platform::gtk {

namespace {

struct ButtonDef {
    MessageAnswer answer;
    const char* label;
};

std::vector<ButtonDef> ButtonsOf(MessageButtons buttons)
{
    const ButtonDef ok{MessageAnswer::Ok, "OK"}, cancel{MessageAnswer::Cancel, "キャンセル"},
        yes{MessageAnswer::Yes, "はい"}, no{MessageAnswer::No, "いいえ"};
    switch (buttons) {
    case MessageButtons::Ok: return {ok};
    case MessageButtons::OkCancel: return {ok, cancel};
    case MessageButtons::YesNo: return {yes, no};
    case MessageButtons::YesNoCancel: return {yes, no, cancel};
    }
    return {ok};
}

const char* IconNameOf(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Error: return "dialog-error";
    case MessageIcon::Question: return "dialog-question";
    case MessageIcon::Warning: return "dialog-warning";
    case MessageIcon::Information: return "dialog-information";
    case MessageIcon::None: break;
    }
    return nullptr;
}

// GTK's own message dialog no longer shows an icon; this box puts the icon
// left of the text, as the dialog's users know it.
GtkWidget* MakeBox(GtkWindow* parent, const MessageBoxSpec& spec)
{
    GtkWidget* box = gtk_dialog_new();
    gtk_window_set_transient_for(GTK_WINDOW(box), parent);
    gtk_window_set_modal(GTK_WINDOW(box), TRUE);
    gtk_window_set_resizable(GTK_WINDOW(box), FALSE);
    gtk_window_set_type_hint(GTK_WINDOW(box), GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_title(GTK_WINDOW(box), tolvern::AnsiToUtf8(spec.caption).c_str());
    gtk_window_set_position(GTK_WINDOW(box), parent ? GTK_WIN_POS_CENTER_ON_PARENT
                                                    : GTK_WIN_POS_CENTER);

    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    gtk_container_set_border_width(GTK_CONTAINER(row), 12);
    if (const char* iconName = IconNameOf(spec.icon))
        gtk_box_pack_start(GTK_BOX(row), gtk_image_new_from_icon_name(iconName, GTK_ICON_SIZE_DIALOG),
                           FALSE, FALSE, 0);
    GtkWidget* text = gtk_label_new(tolvern::AnsiToUtf8(spec.text).c_str());
    gtk_label_set_line_wrap(GTK_LABEL(text), TRUE);
    gtk_label_set_xalign(GTK_LABEL(text), 0.0f);
    gtk_box_pack_start(GTK_BOX(row), text, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(box))), row, TRUE, TRUE, 0);
    gtk_widget_show_all(row);
    return box;
}

// What Esc or the close box mean: Cancel where there is one, OK in a box with
// OK alone, and nothing in a Yes/No box, which must be answered.
std::optional<MessageAnswer> DismissAnswer(const std::vector<ButtonDef>& buttons)
{
    for (const auto& b : buttons)
        if (b.answer == MessageAnswer::Cancel) return b.answer;
    if (buttons.size() == 1) return buttons[0].answer;
    return std::nullopt;
}

}  // namespace

MessageAnswer GtkDriver::ShowMessageBox(WindowKey owner, const MessageBoxSpec& spec)
{
    DialogWindow* parent = FindDialog(owner);
    GtkWidget* box = MakeBox(parent ? GTK_WINDOW(parent->window) : nullptr, spec);
    g_object_ref(box);
    const auto buttons = ButtonsOf(spec.buttons);
    for (size_t i = 0; i < buttons.size(); ++i)
        gtk_dialog_add_button(GTK_DIALOG(box), buttons[i].label, static_cast<gint>(i));
    const auto dismiss = DismissAnswer(buttons);
    gtk_window_set_deletable(GTK_WINDOW(box), dismiss.has_value());
    const int defaultIndex =
        spec.defaultButton >= 0 && static_cast<size_t>(spec.defaultButton) < buttons.size()
            ? spec.defaultButton
            : 0;
    gtk_dialog_set_default_response(GTK_DIALOG(box), defaultIndex);
    GtkWidget* defaultButton = gtk_dialog_get_widget_for_response(GTK_DIALOG(box), defaultIndex);
    gtk_style_context_add_class(gtk_widget_get_style_context(defaultButton), kDefaultButtonClass);
    gtk_widget_grab_focus(defaultButton);

    ++messageBoxDepth_;
    std::optional<MessageAnswer> answer;
    while (!answer) {
        const gint response = gtk_dialog_run(GTK_DIALOG(box));
        if (response >= 0 && static_cast<size_t>(response) < buttons.size())
            answer = buttons[static_cast<size_t>(response)].answer;
        else if (dismiss)
            answer = dismiss;
        else if (response == GTK_RESPONSE_NONE)  // the box went away without an answer
            answer = buttons[static_cast<size_t>(defaultIndex)].answer;
        // Otherwise Esc or the close box: the question stays until it is answered.
    }
    --messageBoxDepth_;
    gtk_widget_destroy(box);
    g_object_unref(box);
    return *answer;
}

}  // namespace tolvern::platform::gtk
