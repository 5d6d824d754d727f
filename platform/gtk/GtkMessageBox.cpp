// The modal message box: GTK's message dialog with the buttons named and
// ordered as the dialog's users expect them.
#include <optional>
#include <vector>

#include "platform/AnsiText.h"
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

GtkMessageType TypeOf(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Error: return GTK_MESSAGE_ERROR;
    case MessageIcon::Question: return GTK_MESSAGE_QUESTION;
    case MessageIcon::Warning: return GTK_MESSAGE_WARNING;
    case MessageIcon::Information: return GTK_MESSAGE_INFO;
    case MessageIcon::None: break;
    }
    return GTK_MESSAGE_OTHER;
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
    GtkWidget* box = gtk_message_dialog_new(parent ? GTK_WINDOW(parent->window) : nullptr,
                                            GTK_DIALOG_MODAL, TypeOf(spec.icon), GTK_BUTTONS_NONE,
                                            "%s", tolvern::AnsiToUtf8(spec.text).c_str());
    g_object_ref(box);
    gtk_window_set_title(GTK_WINDOW(box), tolvern::AnsiToUtf8(spec.caption).c_str());
    gtk_window_set_position(GTK_WINDOW(box), parent ? GTK_WIN_POS_CENTER_ON_PARENT
                                                    : GTK_WIN_POS_CENTER);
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
    gtk_widget_grab_focus(gtk_dialog_get_widget_for_response(GTK_DIALOG(box), defaultIndex));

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
