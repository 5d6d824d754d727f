#include "platform/headless/HeadlessDriver.h"

#include <algorithm>
#include <stdexcept>

#include "codepage/AnsiText.h"
#include "platform/PathName.h"

namespace tolvern::headless {

using platform::IconImage;
using platform::MessageAnswer;
using platform::WindowKey;

// --- The test's side ---

void HeadlessDriver::WhenModal(std::function<void()> script)
{
    scripts_.push_back(std::move(script));
}

bool HeadlessDriver::Drop(const std::vector<std::string>& diskPaths)
{
    Dialog* d = Acting();
    if (!d || !d->desc.acceptsFiles || diskPaths.empty()) return false;
    events_->FilesDropped(d->key, diskPaths);
    return true;
}

bool HeadlessDriver::Type(std::string_view utf8)
{
    Dialog* d = Acting();
    // A focus of 0 finds nothing, as CreateControl refuses key 0, so typing without a focus fails.
    HeadlessControl* edit = d ? FindControl(d->focus) : nullptr;
    if (!edit || edit->desc.kind != platform::ControlKind::Edit) return false;
    edit->text += Utf8ToAnsiText(utf8);
    return true;
}

bool HeadlessDriver::ClearFocusedEdit()
{
    Dialog* d = Acting();
    HeadlessControl* edit = d ? FindControl(d->focus) : nullptr;
    if (!edit || edit->desc.kind != platform::ControlKind::Edit) return false;
    edit->text.clear();
    return true;
}

bool HeadlessDriver::Click(int id)
{
    Dialog* d = Acting();
    HeadlessControl* c = ActingControl(id);
    // A control that takes no focus, such as a plain label, can't be clicked even when visible and
    // enabled.
    if (!c || !c->desc.visible || !c->desc.enabled || !c->desc.takesFocus) return false;
    // As a toolkit does: the focus goes to what was clicked, then the click counts.
    if (d->focus != c->key) {
        d->focus = c->key;
        events_->FocusChanged(d->key, c->key);
    }
    // For an edit box the click ends with the focus change; the layer gets no Clicked.
    if (c->desc.kind != platform::ControlKind::Edit) events_->Clicked(c->key);
    return true;
}

bool HeadlessDriver::Press(platform::Key key, platform::KeyModifiers modifiers)
{
    Dialog* d = Acting();
    // False means either that no dialog could act or that the layer left the key alone.
    return d && events_->KeyPressed(d->key, key, modifiers);
}

bool HeadlessDriver::ClickCloseBox()
{
    Dialog* d = Acting();
    if (!d || !d->desc.hasCloseBox) return false;
    events_->CloseRequested(d->key);
    return true;
}

bool HeadlessDriver::SetMinimized(bool minimized, std::optional<platform::PixelSize> clientWhileMinimized)
{
    Dialog* d = Acting();
    // Minimising needs the minimise box, restoring does not.
    if (!d || (minimized && !d->desc.hasMinimizeBox)) return false;
    d->minimized = minimized;
    // Overwritten on each call, so leaving the size out drops one given earlier.
    d->minimizedClient = clientWhileMinimized;
    return true;
}

PaintRecord HeadlessDriver::Paint()
{
    Dialog* d = Acting();
    if (!d) return {};
    // While painting_ holds a record, FillBackground and DrawIcon write into it; at other times
    // they count as stray draws.
    painting_.emplace();
    events_->Paint(d->key);
    // The record keeps pointers to the icons drawn, not copies, so read it while those images
    // still exist.
    PaintRecord record = std::move(*painting_);
    painting_.reset();
    return record;
}

const IconImage* HeadlessDriver::QueryDragIcon()
{
    Dialog* d = Acting();
    return d ? events_->DragIcon(d->key) : nullptr;
}

void HeadlessDriver::AnswerMessageBoxes(std::vector<MessageAnswer> answers)
{
    // Added behind answers still waiting, so several calls queue up in order.
    answers_.insert(answers_.end(), answers.begin(), answers.end());
}

std::string HeadlessDriver::Text(int id) const
{
    return AnsiToDisplay(ControlById(id).text);
}

std::string HeadlessDriver::RawText(int id) const
{
    return ControlById(id).text;
}

std::string HeadlessDriver::Tip(int id) const
{
    return AnsiToDisplay(ControlById(id).tip);
}

bool HeadlessDriver::Checked(int id) const
{
    return ControlById(id).checked;
}

bool HeadlessDriver::HasDefaultLook(int id) const
{
    return ControlById(id).defaultLook;
}

std::optional<int> HeadlessDriver::FocusedId() const
{
    const Dialog& d = Newest();
    for (const HeadlessControl& c : d.controls)
        if (c.key == d.focus) return c.desc.id;
    return std::nullopt;
}

std::string HeadlessDriver::Caption() const
{
    return AnsiToUtf8(Newest().caption);
}

bool HeadlessDriver::DialogOpen() const
{
    return !dialogs_.empty();
}

bool HeadlessDriver::DialogVisible() const
{
    return Newest().visible;
}

const platform::DialogWindowDesc& HeadlessDriver::DialogDesc() const
{
    return Newest().desc;
}

const std::vector<HeadlessControl>& HeadlessDriver::Controls() const
{
    return Newest().controls;
}

const IconImage* HeadlessDriver::WindowIcon(platform::IconSlot slot) const
{
    // Big is index 1 here, as in SetWindowIcon; the two must agree.
    return Newest().icons[slot == platform::IconSlot::Big ? 1 : 0];
}

// --- Lookups ---

HeadlessDriver::Dialog* HeadlessDriver::FindDialog(WindowKey key)
{
    for (auto& d : dialogs_)
        if (d->key == key) return d.get();
    return nullptr;
}

const HeadlessDriver::Dialog& HeadlessDriver::Newest() const
{
    if (dialogs_.empty()) throw std::logic_error("no dialog is open");
    return *dialogs_.back();
}

HeadlessDriver::Dialog* HeadlessDriver::Acting()
{
    // An older dialog can't act while a newer one is open, even if its own loop still runs.
    // Checking events_ here lets the actions call it without a test of their own.
    if (dialogs_.empty() || !dialogs_.back()->inModalLoop || !events_) return nullptr;
    return dialogs_.back().get();
}

HeadlessControl* HeadlessDriver::FindControl(WindowKey key, Dialog** owner)
{
    for (auto& d : dialogs_) {
        for (HeadlessControl& c : d->controls) {
            if (c.key != key) continue;
            if (owner) *owner = d.get();
            // Points into the dialog's vector: adding a control to that dialog may move it, and
            // destroying the dialog frees it. When nothing matches, owner is left untouched.
            return &c;
        }
    }
    return nullptr;
}

const HeadlessControl& HeadlessDriver::ControlById(int id) const
{
    // If ids repeat, the control created first wins, here and in ActingControl.
    for (const HeadlessControl& c : Newest().controls)
        if (c.desc.id == id) return c;
    throw std::out_of_range("the dialog has no control " + std::to_string(id));
}

HeadlessControl* HeadlessDriver::ActingControl(int id)
{
    Dialog* d = Acting();
    if (!d) return nullptr;
    for (HeadlessControl& c : d->controls)
        if (c.desc.id == id) return &c;
    return nullptr;
}

}  // namespace tolvern::headless
