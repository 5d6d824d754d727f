// A file named on the command line ("Open with" in a file manager) is taken as if
// it had been dropped on the dialog.
#pragma once
#include <string>

// The form of a command-line file name that a drop would have stored: an ANSI
// (code page 932) path.
std::string DroppedPathFromArgument(const std::string& argument);
