// A file named on the command line ("Open with" in a file manager) is taken as if
// it had been dropped on the dialog.
#pragma once
#include <optional>
#include <string>

// The form of a command-line file name that a drop would have stored: the lossless
// code page 932 form of the name on disk; nothing when no form can be given.
std::optional<std::string> DroppedPathFromArgument(const std::string& argument);
