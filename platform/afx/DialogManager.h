// The dialog manager: what a dialog does with the user's input before the program's
// handlers see it. Tab order, arrow keys in a group, Enter and the default push
// button, Esc, Space, F1, automatic check boxes and radio buttons, drops, the close
// box and painting. It works on the layer's window records, so every backend gets
// the same behaviour.
#pragma once
#include "platform/Driver.h"
#include "platform/afx/WindowTable.h"

namespace tolvern::afx {

// The sink the layer gives to the installed driver.
platform::DriverEvents& LayerEvents();

// Sets a button's check state and shows it.
void SetCheckState(WindowRecord& button, WPARAM check);
// What a click on the button does: the automatic check states, then BN_CLICKED to
// its dialog.
void ClickButton(WindowRecord& button);

// Tab order: the next (or previous) control that is visible, enabled and has
// WS_TABSTOP, after `from` in template order, wrapping round; null when none.
WindowRecord* NextTabStop(const WindowRecord& dialog, const WindowRecord* from, bool backwards);
// Moves the focus and lets the push buttons show which one Enter presses.
void FocusControl(WindowRecord& control);
void UpdateDefaultLook(WindowRecord& dialog);

}  // namespace tolvern::afx
