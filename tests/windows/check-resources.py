#!/usr/bin/python3
"""Reads the resources of the built tolvern.exe with pefile and checks what the
program's resources must be on Windows: the DIALOG 102, the icon group 128 holding
exactly the pictures of Tolvern.ico, the manifest (asInvoker, no UI access, DPI-aware,
no dependency on the common controls 6) and the version 1.0.0.1 with no string
information.

    check-resources.py TOLVERN_EXE TOLVERN_ICO

Prints each failure and exits 1 after any.
"""
import struct
import sys
import xml.etree.ElementTree as ElementTree

import pefile

RT_ICON, RT_DIALOG, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 5, 14, 16, 24
JAPANESE = 0x411
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def resources(pe):
    """{(type, id): (language, bytes)} of every resource named by a number."""
    found = {}
    directory = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    for kind in directory.entries if directory else []:
        for name in kind.directory.entries:
            for language in name.directory.entries:
                data = language.data.struct
                found[(kind.id, name.id)] = (language.id, pe.get_data(data.OffsetToData, data.Size))
    return found


def icon_file_images(path):
    """(width, height, bit count, picture bytes) of each picture of an .ico file."""
    with open(path, "rb") as f:
        data = f.read()
    _, kind, count = struct.unpack_from("<HHH", data, 0)
    images = []
    for i in range(count):
        w, h, _, _, _, bits, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        images.append((w, h, bits, data[offset:offset + size]))
    return kind, images


def check_icons(found, ico_path):
    kind, images = icon_file_images(ico_path)
    check(kind == 1, "Tolvern.ico is no icon file")
    group = found.get((RT_GROUP_ICON, 128))
    check(group is not None, "no icon group 128")
    if not group:
        return
    data = group[1]
    _, group_kind, count = struct.unpack_from("<HHH", data, 0)
    check(group_kind == 1 and count == len(images), "icon group 128 does not list the file's pictures")
    for i in range(min(count, len(images))):
        w, h, _, _, _, bits, size, icon_id = struct.unpack_from("<BBBBHHIH", data, 6 + 14 * i)
        want_w, want_h, want_bits, picture = images[i]
        check((w, h, bits, size) == (want_w, want_h, want_bits, len(picture)),
              f"icon group 128, picture {i}: not the file's")
        icon = found.get((RT_ICON, icon_id))
        check(icon is not None and icon[1] == picture, f"icon {icon_id} does not hold the file's picture")


def check_manifest(found):
    manifest = found.get((RT_MANIFEST, 1))
    check(manifest is not None, "no manifest (resource 1 of type 24)")
    if not manifest:
        return
    root = ElementTree.fromstring(manifest[1])
    levels = [e for e in root.iter() if e.tag.endswith("requestedExecutionLevel")]
    check(len(levels) == 1 and levels[0].get("level") == "asInvoker" and levels[0].get("uiAccess") == "false",
          "the manifest does not ask for asInvoker without UI access")
    aware = [e.text for e in root.iter() if e.tag.endswith("dpiAware")]
    check(aware == ["true"], "the manifest does not make the program DPI-aware")
    check(not [e for e in root.iter() if e.tag.endswith("dependency")],
          "the manifest depends on another assembly (the common controls 6?)")


def check_version(pe, found):
    check((RT_VERSION, 1) in found, "no version resource")
    fixed = pe.VS_FIXEDFILEINFO[0] if getattr(pe, "VS_FIXEDFILEINFO", None) else None
    check(fixed is not None, "the version resource has no fixed part")
    if fixed:
        for what, ms, ls in (("file", fixed.FileVersionMS, fixed.FileVersionLS),
                             ("product", fixed.ProductVersionMS, fixed.ProductVersionLS)):
            version = (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
            check(version == (1, 0, 0, 1), f"the {what} version is {version}, not 1.0.0.1")
    strings = [i for group in getattr(pe, "FileInfo", []) for i in group
               if getattr(i, "Key", b"") in (b"StringFileInfo", "StringFileInfo")]
    check(not strings, "the version resource holds string information")


def main():
    exe, ico = sys.argv[1:3]
    pe = pefile.PE(exe)
    found = resources(pe)
    dialog = found.get((RT_DIALOG, 102))
    check(dialog is not None and dialog[0] == JAPANESE, "no Japanese DIALOG 102")
    check_icons(found, ico)
    check_manifest(found)
    check_version(pe, found)
    for failure in failures:
        print(f"FAILED: {exe}: {failure}")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
