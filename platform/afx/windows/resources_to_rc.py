#!/usr/bin/env python3
"""Writes the Windows resource file (.rc, for windres) of a program from its resource
script (the format of platform/afx/DialogTemplate.h), so that the script stays the one
source of the dialog, the icon and the version on every system.

    resources_to_rc.py SCRIPT MANIFEST OUTPUT

Files the script names are taken from the script's folder; MANIFEST becomes the
program's manifest (resource 1 of type 24). Texts stay UTF-8: the output tells windres
so with its code_page pragma. A statement it does not know is an error, so that
nothing of the script is left out unseen.
"""
import os
import sys

LANGUAGES = {"JAPANESE": "LANG_JAPANESE, SUBLANG_DEFAULT"}
# The system's own control classes go in as the numbers the system's resource
# compiler gives them.
CLASS_ORDINALS = {"BUTTON": "0x0080", "EDIT": "0x0081", "STATIC": "0x0082"}


class ScriptError(Exception):
    pass


def tokens_of(line, line_no):
    """The words and quoted texts of a line, with a flag telling which are quoted."""
    tokens, i = [], 0
    while i < len(line):
        c = line[i]
        if c in " \t\r|":
            i += 1
        elif line.startswith("//", i):
            break
        elif c == '"':
            text, i = quoted_at(line, i + 1, line_no)
            tokens.append((text, True))
        else:
            start = i
            while i < len(line) and line[i] not in ' \t\r"':
                i += 1
            tokens.append((line[start:i], False))
    return tokens


def quoted_at(line, i, line_no):
    escapes = {"n": "\n", '"': '"', "\\": "\\"}
    text = []
    while i < len(line):
        c = line[i]
        if c == '"':
            return "".join(text), i + 1
        if c == "\\":
            if i + 1 >= len(line) or line[i + 1] not in escapes:
                raise ScriptError(f"line {line_no}: unknown escape")
            text.append(escapes[line[i + 1]])
            i += 2
        else:
            text.append(c)
            i += 1
    raise ScriptError(f"line {line_no}: unclosed text")


def rc_text(text):
    """A text as windres reads it back exactly."""
    out = text.replace("\\", "\\\\").replace('"', '""').replace("\n", "\\n")
    return f'"{out}"'


def rc_path(path):
    return rc_text(path.replace("\\", "/"))


def styles(words):
    # Numbers and the names of windows.h, which the script's names are.
    return " | ".join(word for word, _ in words) if words else "0"


def dialog_lines(head, body, line_no):
    """The DIALOGEX statement of one DIALOG ... END block."""
    values = {}
    controls = []
    for tokens, no in body:
        keyword, rest = tokens[0][0], tokens[1:]
        if keyword == "CONTROL":
            controls.append(rest)
        elif keyword in ("POSITION", "SIZE", "STYLE", "EXSTYLE", "CAPTION", "FONT"):
            values[keyword] = rest
        else:
            raise ScriptError(f"line {no}: {keyword} has no place in a dialog")
    for needed in ("POSITION", "SIZE", "STYLE", "FONT"):
        if needed not in values:
            raise ScriptError(f"line {line_no}: the dialog has no {needed}")
    x, y = (t for t, _ in values["POSITION"])
    cx, cy = (t for t, _ in values["SIZE"])
    out = [f"{head[1][0]} DIALOGEX {x}, {y}, {cx}, {cy}",
           f"STYLE {styles(values['STYLE'])}",
           f"EXSTYLE {styles(values.get('EXSTYLE', []))}"]
    if "CAPTION" in values:
        out.append(f"CAPTION {rc_text(values['CAPTION'][0][0])}")
    points, face, weight, italic, charset = values["FONT"]
    out.append(f"FONT {points[0]}, {rc_text(face[0])}, {weight[0]}, {italic[0]}, {charset[0]}")
    out.append("BEGIN")
    for rest in controls:
        cid, cls, text, cx_, cy_, w, h = (t for t, _ in rest[:7])
        cls = CLASS_ORDINALS.get(cls) or rc_text(cls)
        out.append(f"    CONTROL {rc_text(text)}, {cid}, {cls}, {styles(rest[7:])}, "
                   f"{cx_}, {cy_}, {w}, {h}")
    out.append("END")
    return out


def version_lines(numbers):
    joined = ",".join(numbers)
    # The fixed part only: the program carries no string information.
    return ["1 VERSIONINFO", f"FILEVERSION {joined}", f"PRODUCTVERSION {joined}",
            "FILEFLAGSMASK 0x3F", "FILEFLAGS 0", "FILEOS VOS_NT_WINDOWS32", "FILETYPE VFT_APP",
            "FILESUBTYPE 0", "BEGIN", "END"]


def statements(text):
    numbered = ((tokens_of(line, no), no) for no, line in enumerate(text.splitlines(), 1))
    return [(tokens, no) for tokens, no in numbered if tokens]


def convert(script_path, manifest_path):
    with open(script_path, encoding="utf-8") as f:
        script = statements(f.read())
    folder = os.path.dirname(os.path.abspath(script_path))
    out = ["// Written by resources_to_rc.py from the program's resource script. Do not edit.",
           "#pragma code_page(65001)", "#include <windows.h>", ""]
    i = 0
    while i < len(script):
        tokens, no = script[i]
        keyword = tokens[0][0]
        if keyword == "LANGUAGE":
            if tokens[1][0] not in LANGUAGES:
                raise ScriptError(f"line {no}: unknown language {tokens[1][0]}")
            out.append(f"LANGUAGE {LANGUAGES[tokens[1][0]]}")
        elif keyword == "ICON":
            out.append(f"{tokens[1][0]} ICON {rc_path(os.path.join(folder, tokens[2][0]))}")
        elif keyword == "VERSION":
            out += version_lines(tokens[1][0].split("."))
        elif keyword == "DIALOG":
            end = next((j for j in range(i + 1, len(script)) if script[j][0][0][0] == "END"), None)
            if end is None:
                raise ScriptError(f"line {no}: DIALOG without END")
            out += dialog_lines(tokens, script[i + 1:end], no)
            i = end
        else:
            raise ScriptError(f"line {no}: unknown statement {keyword}")
        out.append("")
        i += 1
    out.append(f"1 24 {rc_path(os.path.abspath(manifest_path))}")
    return "\n".join(out) + "\n"


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    script, manifest, output = sys.argv[1:]
    try:
        text = convert(script, manifest)
    except (ScriptError, ValueError) as e:
        sys.exit(f"{script}: {e}")
    with open(output, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
