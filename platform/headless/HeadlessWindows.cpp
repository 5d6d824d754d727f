// The headless backend's side of the Driver interface: windows kept in memory.
#include <algorithm>

#include "codepage/AnsiText.h"
#include "platform/headless/HeadlessDriver.h"

namespace tolvern::headless {

using platform::IconImage;
using platform::MessageAnswer;
using platform::WindowKey;

platform::FontMeasure HeadlessDriver::MeasureFont(const platform::FontDesc& font)
{
    measuredFonts_.push_back(font);
    // 26 * 9 + 26 * 7 = 416 pixels for the 52 letters, an average of 8, whatever font is asked
    // for.
    return platform::FontMeasure{26 * kUpperCaseWidth + 26 * kLowerCaseWidth, kFontHeight};
}

int HeadlessDriver::GetSystemMetric(platform::SystemMetric which)
{
    switch (which) {
    case platform::SystemMetric::IconWidth:
    case platform::SystemMetric::IconHeight: return kIconSize;
    default: return kSmallIconSize;
    }
}

bool HeadlessDriver::CreateDialogWindow(WindowKey dialog, const platform::DialogWindowDesc& desc)
{
    // Key 0 means "none", as in GetFocus, so no window may have it.
    if (dialog == 0 || FindDialog(dialog)) return false;
    auto d = std::make_unique<Dialog>();
    d->key = dialog;
    d->desc = desc;
    d->caption = desc.caption;
    dialogs_.push_back(std::move(d));
    return true;
}

bool HeadlessDriver::CreateControl(WindowKey dialog, WindowKey control, const platform::ControlDesc& desc)
{
    Dialog* d = FindDialog(dialog);
    // Control keys must be unique across all open dialogs, since FindControl searches every one by
    // key alone.
    if (!d || control == 0 || FindControl(control)) return false;
    HeadlessControl c;
    c.key = control;
    c.desc = desc;
    c.text = desc.text;
    d->controls.push_back(c);
    return true;
}

void HeadlessDriver::DestroyDialogWindow(WindowKey dialog)
{
    // Frees the dialog with its controls, so pointers to either end here. An unknown key changes
    // nothing.
    std::erase_if(dialogs_, [dialog](const auto& d) { return d->key == dialog; });
}

void HeadlessDriver::ShowDialogWindow(WindowKey dialog, bool show)
{
    if (Dialog* d = FindDialog(dialog)) d->visible = show;
}

std::string HeadlessDriver::GetText(WindowKey window)
{
    // The live caption, which SetText changes; desc.caption stays as created.
    if (Dialog* d = FindDialog(window)) return d->caption;
    HeadlessControl* c = FindControl(window);
    return c ? c->text : std::string();
}

void HeadlessDriver::SetText(WindowKey window, const std::string& text)
{
    if (Dialog* d = FindDialog(window)) d->caption = text;
    else if (HeadlessControl* c = FindControl(window)) c->text = text;
}

void HeadlessDriver::SetTip(WindowKey control, const std::string& text)
{
    if (HeadlessControl* c = FindControl(control)) c->tip = text;
}

void HeadlessDriver::SetCheck(WindowKey control, bool checked)
{
    if (HeadlessControl* c = FindControl(control)) c->checked = checked;
}

void HeadlessDriver::SetFocus(WindowKey control)
{
    Dialog* owner = nullptr;
    // Moves the focus without telling the layer, unlike Click, which reports FocusChanged. An
    // unknown key leaves the focus where it was.
    if (FindControl(control, &owner)) owner->focus = control;
}

WindowKey HeadlessDriver::GetFocus(WindowKey dialog)
{
    Dialog* d = FindDialog(dialog);
    return d ? d->focus : 0;
}

void HeadlessDriver::SetDefaultLook(WindowKey control, bool isDefault)
{
    if (HeadlessControl* c = FindControl(control)) c->defaultLook = isDefault;
}

void HeadlessDriver::RunModalLoop(WindowKey dialog)
{
    Dialog* d = FindDialog(dialog);
    if (!d) return;
    d->inModalLoop = true;
    if (!scripts_.empty()) {
        // Taken off the queue before it runs: if the script opens another dialog, that nested loop
        // gets the next script and not this one again.
        std::function<void()> script = std::move(scripts_.front());
        scripts_.pop_front();
        script();
    }
    // The script may have ended the loop (and the layer may have destroyed nothing
    // yet): look the dialog up again.
    d = FindDialog(dialog);
    // The flag still set means nobody called EndModalLoop, so the loop is counted as abandoned. A
    // dialog destroyed meanwhile is not counted.
    if (d && d->inModalLoop) {
        d->inModalLoop = false;
        ++abandonedLoops_;
    }
}

void HeadlessDriver::EndModalLoop(WindowKey dialog)
{
    // Clears the flag without stopping the script, which runs on to its end; from here Acting()
    // finds no dialog to act on unless another is running, so further user actions return false.
    if (Dialog* d = FindDialog(dialog)) d->inModalLoop = false;
}

MessageAnswer HeadlessDriver::ShowMessageBox(WindowKey, const platform::MessageBoxDesc& desc)
{
    MessageBoxRecord record;
    record.desc = desc;
    if (!answers_.empty()) {
        // Taken as queued, without checking that the box has such a button.
        record.answer = answers_.front();
        record.answeredByTest = true;
        answers_.pop_front();
    } else {
        // As if Enter were pressed: the default button.
        static constexpr MessageAnswer kButtons[][3] = {
            {MessageAnswer::Ok, MessageAnswer::Ok, MessageAnswer::Ok},
            {MessageAnswer::Ok, MessageAnswer::Cancel, MessageAnswer::Cancel},
            {MessageAnswer::Yes, MessageAnswer::No, MessageAnswer::No},
            {MessageAnswer::Yes, MessageAnswer::No, MessageAnswer::Cancel},
        };
        // The row is the numeric value of desc.buttons, so the table must follow that enum's
        // order. Short rows repeat their last button: in the third row a defaultButton of 5 is
        // clamped to 2 and gives No.
        record.answer = kButtons[static_cast<int>(desc.buttons)][std::clamp(desc.defaultButton, 0, 2)];
    }
    // Recorded whether the answer was queued or taken by default; answeredByTest tells them apart.
    messageBoxes_.push_back(record);
    return record.answer;
}

bool HeadlessDriver::IsMinimized(WindowKey dialog)
{
    Dialog* d = FindDialog(dialog);
    return d && d->minimized;
}

platform::PixelSize HeadlessDriver::GetClientSize(WindowKey dialog)
{
    Dialog* d = FindDialog(dialog);
    if (!d) return {};
    // The size given by the test counts just while minimised; after restoring, the dialog's own
    // size applies again.
    return d->minimized && d->minimizedClient ? *d->minimizedClient : d->desc.clientSize;
}

void HeadlessDriver::SetWindowIcon(WindowKey dialog, platform::IconSlot slot, const IconImage* icon)
{
    // Keeps the caller's pointer, so the image must live as long as WindowIcon may be asked for
    // it. Null clears the slot.
    if (Dialog* d = FindDialog(dialog)) d->icons[slot == platform::IconSlot::Big ? 1 : 0] = icon;
}

void HeadlessDriver::FillBackground(WindowKey)
{
    if (painting_) painting_->backgroundFilled = true;
    else ++strayDraws_;
}

void HeadlessDriver::DrawIcon(WindowKey, int x, int y, const IconImage& icon)
{
    // Stores the icon's address, which lets a test check by identity which image was drawn.
    if (painting_) painting_->icons.push_back(DrawnIcon{x, y, &icon});
    else ++strayDraws_;
}

}  // namespace tolvern::headless
