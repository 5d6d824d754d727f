// Makes a dialog and its controls from a template: window records for the layer,
// windows in pixels for the backend.
#pragma once
#include "platform/afx/DialogTemplate.h"
#include "platform/afx/WindowTable.h"

namespace tolvern::afx {

// The dialog's record, with `owner` attached to it; null when the backend could not
// make a window or the template holds a control the layer does not know.
WindowRecord* BuildDialog(const DialogTemplate& dialog, CWnd& owner);

}  // namespace tolvern::afx
