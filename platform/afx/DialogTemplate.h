// Dialog templates and the other resources of a program, kept as a small text
// script in the program's resource folder and read here into plain structs.
//
// One statement a line; "//" starts a comment; texts are double-quoted UTF-8 with
// the escapes \n, \" and \\; numbers are decimal or 0x hexadecimal; style lists are
// names of Win32.h's style constants (or numbers), joined by spaces.
//
//   LANGUAGE JAPANESE
//   ICON 128 "Program.ico"
//   VERSION 1.0.0.1
//   DIALOG 102
//     POSITION 0 0
//     SIZE 118 112
//     STYLE WS_POPUP WS_CAPTION
//     EXSTYLE WS_EX_ACCEPTFILES
//     CAPTION "..."
//     FONT 11 "face" 0 0 1            (points, face, weight, italic, character set)
//     CONTROL 1000 EDIT "" 7 7 28 12 WS_CHILD WS_VISIBLE WS_TABSTOP
//   END
//
// Controls keep the order of their lines: it is the template order that Tab follows.
#pragma once
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/afx/Win32.h"

namespace tolvern::afx {

// Texts below are code page 932; positions and sizes are dialog units.
struct DialogItemTemplate {
    int id = 0;
    std::string className;  // EDIT, STATIC or BUTTON
    std::string text;
    int x = 0, y = 0, cx = 0, cy = 0;
    DWORD style = 0;
};

struct DialogTemplate {
    int id = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::string caption;
    std::string fontName;
    int pointSize = 0;
    int weight = 0;
    bool italic = false;
    int charset = 0;
    std::string language;
    std::vector<DialogItemTemplate> items;
};

struct IconResource {
    int id = 0;
    std::string fileName;  // as embedded with the script
};

struct ResourceScript {
    std::string language;
    std::vector<DialogTemplate> dialogs;
    std::vector<IconResource> icons;
    std::vector<int> version;  // e.g. 1, 0, 0, 1; empty when the script has none
};

class ResourceScriptError : public std::runtime_error {
public:
    ResourceScriptError(int line, const std::string& what);
    int line() const { return line_; }

private:
    int line_;
};

// Throws ResourceScriptError naming the line of the first mistake.
ResourceScript ParseResourceScript(std::string_view utf8Text);

// The value of a style name of Win32.h ("WS_TABSTOP"); false when unknown.
bool LookUpStyleName(std::string_view name, DWORD& value);

}  // namespace tolvern::afx
