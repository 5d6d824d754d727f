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
    const char* label;  // "_" marks the access key, shown underlined
    guint key;          // the letter that answers with this button, or 0
};

// As the platform's own Japanese message box: はい(Y) and いいえ(N) answer to the
// letters Y and N alone, with no modifier needed.
std::vector<ButtonDef> ButtonsOf(MessageButtons buttons)
{
    const ButtonDef ok{MessageAnswer::Ok, "OK", 0}, cancel{MessageAnswer::Cancel, "キャンセル", 0},
        yes{MessageAnswer::Yes, "はい(_Y)", GDK_KEY_y}, no{MessageAnswer::No, "いいえ(_N)", GDK_KEY_n};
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
GtkWidget* MakeBox(GtkWindow* parent, const MessageBoxDesc& desc)
{
    GtkWidget* box = gtk_dialog_new();
    gtk_window_set_transient_for(GTK_WINDOW(box), parent);
    gtk_window_set_modal(GTK_WINDOW(box), TRUE);
    gtk_window_set_resizable(GTK_WINDOW(box), FALSE);
    gtk_window_set_type_hint(GTK_WINDOW(box), GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_title(GTK_WINDOW(box), tolvern::AnsiToUtf8(desc.caption).c_str());
    gtk_window_set_position(GTK_WINDOW(box), parent ? GTK_WIN_POS_CENTER_ON_PARENT
                                                    : GTK_WIN_POS_CENTER);

    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    gtk_container_set_border_width(GTK_CONTAINER(row), 12);
    if (const char* iconName = IconNameOf(desc.icon))
        gtk_box_pack_start(GTK_BOX(row), gtk_image_new_from_icon_name(iconName, GTK_ICON_SIZE_DIALOG),
                           FALSE, FALSE, 0);
    GtkWidget* text = gtk_label_new(tolvern::AnsiToUtf8(desc.text).c_str());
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

// A button's letter answers the box with that button.
gboolean OnKeyPress(GtkWidget* box, GdkEventKey* event, gpointer data)
{
    const auto& buttons = *static_cast<const std::vector<ButtonDef>*>(data);
    const guint key = gdk_keyval_to_lower(event->keyval);
    const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
    // Y, Shift+Y and Alt+Y answer; Ctrl+Y does not.
    if (modifiers & ~(GDK_SHIFT_MASK | GDK_MOD1_MASK)) return FALSE;
    for (size_t i = 0; i < buttons.size(); ++i) {
        if (buttons[i].key != 0 && buttons[i].key == key) {
            gtk_dialog_response(GTK_DIALOG(box), static_cast<gint>(i));
            return TRUE;
        }
    }
    return FALSE;
}

}  // namespace

MessageAnswer GtkDriver::ShowMessageBox(WindowKey owner, const MessageBoxDesc& desc)
{
    DialogWindow* parent = FindDialog(owner);
    // Our own reference keeps the box alive until it is destroyed below, whatever
    // happens to it meanwhile.
    GObjectRef<GtkWidget> held;
    GtkWidget* box = MakeBox(parent ? GTK_WINDOW(parent->window.get()) : nullptr, desc);
    held.Adopt(GTK_WIDGET(g_object_ref(box)));
    const auto buttons = ButtonsOf(desc.buttons);
    for (size_t i = 0; i < buttons.size(); ++i)
        gtk_dialog_add_button(GTK_DIALOG(box), buttons[i].label, static_cast<gint>(i));
    g_signal_connect(box, "key-press-event", G_CALLBACK(OnKeyPress),
                     const_cast<std::vector<ButtonDef>*>(&buttons));
    const auto dismiss = DismissAnswer(buttons);
    gtk_window_set_deletable(GTK_WINDOW(box), dismiss.has_value());
    const int defaultIndex =
        desc.defaultButton >= 0 && static_cast<size_t>(desc.defaultButton) < buttons.size()
            ? desc.defaultButton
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
    return *answer;
}

}  // namespace tolvern::platform::gtk
