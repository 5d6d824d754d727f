#!/usr/bin/env python3
"""Generates codepage/generated/JisTables.cpp, the JIS X 0208 and JIS X 0212 tables
that the EUC-JP and ISO-2022-JP decoders read.

Source: the C library's iconv converter named "EUC-JP" (glibc), asked for every
two-byte code (JIS X 0208) and every three-byte code led by 8F (JIS X 0212). The
same characters as ISO-2022-JP ("ISO-2022-JP" and "ISO-2022-JP-2") reads them after
their escape sequences must decode alike; so must the single bytes and half-width
katakana that the decoders read without a table.

Run from the top of the repository, by hand, whenever the tables need checking:

    python3 tools/gen_jis_tables.py

It writes codepage/generated/JisTables.cpp and stops, writing nothing, on anything
it does not expect from the converters.
"""
import os
import platform
import struct
import sys

from glibc_iconv import Iconv, open_libc

OUTPUT = os.path.join("codepage", "generated", "JisTables.cpp")
COMMAND = "python3 tools/gen_jis_tables.py"
ROW = range(0x21, 0x7F)  # the 94 bytes of a row or a cell, as ISO-2022-JP writes them
NO_MAPPING = 0xFFFF
ESC = b"\x1b"


def fail(message):
    sys.exit("gen_jis_tables: " + message + "; nothing written")


def code_points(decoder, data):
    out = decoder.convert(data)
    if out is None:
        return None
    return list(struct.unpack("<%dI" % (len(out) // 4), out))


def decode_one(decoder, data):
    """The single BMP code point glibc reads from `data`, or None."""
    cps = code_points(decoder, data)
    if cps is None:
        return None
    if len(cps) != 1:
        fail("%s decodes to %d code points" % (data.hex(), len(cps)))
    cp = cps[0]
    if cp > 0xFFFF or 0xD800 <= cp <= 0xDFFF or cp == NO_MAPPING or cp < 0x80:
        fail("%s decodes to U+%04X, outside what the tables hold" % (data.hex(), cp))
    return cp


def check_single_bytes(euc):
    """ASCII and the C1 controls read as themselves; 8E and 8F lead; nothing else alone."""
    for b in range(256):
        cps = code_points(euc, bytes([b]))
        expected = [b] if b < 0x8E or 0x90 <= b <= 0x9F else None
        if cps != expected:
            fail("EUC-JP single byte %02X reads as %s" % (b, cps))


def check_kana(euc, iso3):
    for b in range(256):
        cp = code_points(euc, bytes([0x8E, b]))
        expected = [0xFF61 + b - 0xA1] if 0xA1 <= b <= 0xDF else None
        if cp != expected:
            fail("EUC-JP 8E %02X reads as %s" % (b, cp))
        if 0x21 <= b <= 0x5F and code_points(iso3, ESC + b"(I" + bytes([b])) != [0xFF61 + b - 0x21]:
            fail("ISO-2022-JP-3 ESC ( I %02X is not half-width katakana" % b)


def read_table(euc, prefix):
    table = []
    for row in ROW:
        for cell in ROW:
            cp = decode_one(euc, prefix + bytes([row | 0x80, cell | 0x80]))
            table.append(NO_MAPPING if cp is None else cp)
    if table.count(NO_MAPPING) == len(table):
        fail("no code with prefix %s decodes" % prefix.hex())
    return table


def check_escaped(iso, escape, table, name):
    """Every code of `table` reads the same after `escape` in ISO-2022-JP."""
    i = 0
    for row in ROW:
        for cell in ROW:
            cps = code_points(iso, escape + bytes([row, cell]))
            expected = None if table[i] == NO_MAPPING else [table[i]]
            if cps != expected:
                fail("%s %02X %02X reads as %s, EUC-JP as %s" % (name, row, cell, cps, expected))
            i += 1


def check_roman(iso):
    for b in range(0x21, 0x7F):
        expected = {0x5C: 0xA5, 0x7E: 0x203E}.get(b, b)
        if code_points(iso, ESC + b"(J" + bytes([b])) != [expected]:
            fail("ISO-2022-JP ESC ( J %02X is not JIS X 0201 Roman" % b)


def hex_rows(values, per_line):
    return ["    " + " ".join("0x%04X," % v for v in values[i:i + per_line])
            for i in range(0, len(values), per_line)]


def render(libc_version, jis0208, jis0212):
    out = [
        "// GENERATED FILE, do not edit. Regenerate with: " + COMMAND,
        "// Source: glibc %s iconv converter \"EUC-JP\" (%s), checked against its" % (
            libc_version, platform.machine()),
        "// \"ISO-2022-JP\" and \"ISO-2022-JP-2\" converters.",
        "#include \"codepage/JisTables.h\"",
        "",
        "namespace tolvern::jis {",
        "",
    ]
    for name, table, what in (("kJis0208", jis0208, "JIS X 0208"), ("kJis0212", jis0212, "JIS X 0212")):
        out += ["// Code point of each %s code, row by row (94 cells a row, from 21 21);" % what,
                "// 0xFFFF where the code has no mapping.",
                "const std::uint16_t %s[kCodes] = {" % name]
        out += hex_rows(table, 8)
        out += ["};", ""]
    out += ["}  // namespace tolvern::jis", ""]
    return "\n".join(out)


def main():
    if not os.path.isdir("codepage"):
        fail("run it from the top of the repository")
    libc = open_libc()
    euc = Iconv(libc, "UTF-32LE", "EUC-JP", fail)
    iso = Iconv(libc, "UTF-32LE", "ISO-2022-JP", fail)
    iso2 = Iconv(libc, "UTF-32LE", "ISO-2022-JP-2", fail)
    iso3 = Iconv(libc, "UTF-32LE", "ISO-2022-JP-3", fail)
    check_single_bytes(euc)
    check_kana(euc, iso3)
    jis0208 = read_table(euc, b"")
    jis0212 = read_table(euc, b"\x8f")
    check_escaped(iso, ESC + b"$B", jis0208, "ISO-2022-JP ESC $ B")
    check_escaped(iso, ESC + b"$@", jis0208, "ISO-2022-JP ESC $ @")
    check_escaped(iso2, ESC + b"$(D", jis0212, "ISO-2022-JP-2 ESC $ ( D")
    check_roman(iso)
    text = render(libc.gnu_get_libc_version().decode(), jis0208, jis0212)
    with open(OUTPUT, "w", encoding="ascii", newline="\n") as f:
        f.write(text)
    print("wrote %s: %d JIS X 0208 and %d JIS X 0212 codes" % (
        OUTPUT, len(jis0208) - jis0208.count(NO_MAPPING), len(jis0212) - jis0212.count(NO_MAPPING)))


if __name__ == "__main__":
    main()
