#!/usr/bin/env python3
"""Generates codepage/generated/Cp932Table.cpp, the code page 932 tables.

Source: the C library's iconv converter named "CP932" (glibc), asked byte sequence
by byte sequence and code point by code point, plus the best-fit list below, which
holds what code page 932 does with characters it cannot hold exactly.

Run from the top of the repository, by hand, whenever the tables need checking:

    python3 tools/gen_cp932_table.py

It writes codepage/generated/Cp932Table.cpp and stops, writing nothing, on anything it does not
expect from the converter.
"""
import os
import platform
import struct
import sys

from glibc_iconv import Iconv, open_libc

OUTPUT = os.path.join("codepage", "generated", "Cp932Table.cpp")
COMMAND = "python3 tools/gen_cp932_table.py"

# Best-fit mappings of code page 932 for characters it cannot hold exactly, applied
# when converting with flags 0. "A..B>XX" covers a range of code points.
BEST_FIT = """
U+0080>80 U+00A1>21 U+00A6>7C U+00A9>63 U+00AA>61 U+00AB>81E1 U+00AD>2D U+00AE>52
U+00AF>8150 U+00B2>32 U+00B3>33 U+00B5>83CA U+00B7>8145 U+00B8>8143 U+00B9>31
U+00BA>6F U+00BB>81E2 U+00BF>3F U+00C0..U+00C6>41 U+00C7>43 U+00C8..U+00CB>45
U+00CC..U+00CF>49 U+00D0>44 U+00D1>4E U+00D2..U+00D6>4F U+00D8>4F U+00D9..U+00DC>55
U+00DD>59 U+00DE>54 U+00DF>73 U+00E0..U+00E6>61 U+00E7>63 U+00E8..U+00EB>65
U+00EC..U+00EF>69 U+00F0>64 U+00F1>6E U+00F2..U+00F6>6F U+00F8>6F U+00F9..U+00FC>75
U+00FD>79 U+00FE>74 U+00FF>79 U+3094>8394 U+F8F0>A0 U+F8F1>FD U+F8F2>FE U+F8F3>FF
"""

# Characters the converter writes in code page 932 although no 932 code reads back
# as them: JIS-style forms and Latin-1 signs. Anything else of that kind stops the run.
ONE_WAY = {
    0x00A2: 0x8191, 0x00A3: 0x8192, 0x00A5: 0x5C, 0x00AC: 0x81CA, 0x2014: 0x815C,
    0x2016: 0x8161, 0x203E: 0x7E, 0x2212: 0x817C, 0x301C: 0x8160,
}

LEAD_BYTES = list(range(0x81, 0xA0)) + list(range(0xE0, 0xFD))
TRAIL_BYTES = list(range(0x40, 0x7F)) + list(range(0x80, 0xFD))
NO_MAPPING = 0xFFFF


def fail(message):
    sys.exit("gen_cp932_table: " + message + "; nothing written")


def decode_one(decoder, data):
    """The single code point glibc reads from `data`, or None."""
    out = decoder.convert(data)
    if out is None:
        return None
    if len(out) != 4:
        fail("%s decodes to %d code points" % (data.hex(), len(out) // 4))
    (cp,) = struct.unpack("<I", out)
    if cp > 0xFFFF or 0xD800 <= cp <= 0xDFFF or cp == NO_MAPPING:
        fail("%s decodes to U+%04X, outside what the tables hold" % (data.hex(), cp))
    return cp


def read_decoding(decoder):
    singles = {}
    for b in range(256):
        cp = decode_one(decoder, bytes([b]))
        if cp is not None:
            singles[b] = cp
    expected = {b: b for b in range(0x80)}
    expected.update({b: 0xFF61 + b - 0xA1 for b in range(0xA1, 0xE0)})
    if singles != expected:
        fail("single bytes do not decode as ASCII plus half-width katakana")
    doubles = {}
    for lead in range(256):
        if lead in singles:
            continue
        for trail in range(256):
            cp = decode_one(decoder, bytes([lead, trail]))
            if cp is None:
                continue
            if lead not in LEAD_BYTES or trail not in TRAIL_BYTES:
                fail("%02X %02X decodes outside the lead and trail byte ranges" % (lead, trail))
            doubles[(lead << 8) | trail] = cp
    return singles, doubles


def read_encoding(encoder):
    encoding = {}
    for cp in range(0x10000):
        if 0xD800 <= cp <= 0xDFFF:
            continue
        out = encoder.convert(struct.pack("<I", cp))
        if out is None:
            continue
        if len(out) not in (1, 2):
            fail("U+%04X encodes to %d bytes" % (cp, len(out)))
        encoding[cp] = int.from_bytes(out, "big")
    return encoding


def parse_best_fit():
    table = {}
    for item in BEST_FIT.split():
        source, target = item.split(">")
        first, _, last = source.partition("..")
        last = last or first
        for cp in range(int(first[2:], 16), int(last[2:], 16) + 1):
            if cp in table:
                fail("U+%04X is listed twice in the best-fit list" % cp)
            table[cp] = int(target, 16)
    return table


def check_encoding(encoding, singles, doubles):
    """Every code glibc writes reads back as its character, except the known one-way forms."""
    decoded = dict(singles)
    decoded.update(doubles)
    one_way = {}
    for cp, code in encoding.items():
        if code not in decoded:
            fail("U+%04X encodes to %X, which does not decode" % (cp, code))
        if decoded[code] != cp:
            one_way[cp] = code
    if one_way != ONE_WAY:
        fail("unexpected one-way mappings: %s" % sorted("%04X>%X" % kv for kv in one_way.items()))
    targets = set(decoded.values())
    missing = sorted(cp for cp in targets if cp not in encoding)
    if missing:
        fail("decoded characters that do not encode: %s" % missing[:8])


def check_best_fit(best_fit, encoding, doubles):
    for cp, code in best_fit.items():
        if cp in encoding:
            fail("best-fit U+%04X is already mapped by the converter" % cp)
        if code > 0xFF and code not in doubles:
            fail("best-fit U+%04X goes to %X, which is no 932 character" % (cp, code))


def encode_overrides(encoding, best_fit, doubles, singles):
    """What the C++ side adds to the inverse of the decoding table, checked by simulation."""
    derived = {}
    for code, cp in list(singles.items()) + sorted(doubles.items()):
        derived[cp] = code  # the C++ builder: later codes overwrite earlier ones
    wanted = dict(encoding)
    wanted.update(best_fit)
    overrides = {cp: code for cp, code in wanted.items() if derived.get(cp) != code}
    result = dict(derived)
    result.update(overrides)
    if result != wanted:
        fail("the derived encoding table does not match the converter")
    return overrides


def hex_rows(values, per_line, width):
    lines = []
    for i in range(0, len(values), per_line):
        lines.append("    " + " ".join("0x%0*X," % (width, v) for v in values[i:i + per_line]))
    return lines


def render(libc_version, singles, doubles, overrides, best_fit):
    single_row = [singles.get(b, NO_MAPPING) for b in range(256)]
    out = [
        "// GENERATED FILE, do not edit. Regenerate with: " + COMMAND,
        "// Source: glibc %s iconv converter \"CP932\" (%s), plus the best-fit list" % (
            libc_version, platform.machine()),
        "// in tools/gen_cp932_table.py.",
        "#include \"codepage/Cp932Table.h\"",
        "",
        "namespace tolvern::cp932 {",
        "",
        "// Code point of each single byte; 0xFFFF where the byte alone has no mapping.",
        "const std::uint16_t kSingleByte[256] = {",
    ]
    out += hex_rows(single_row, 8, 4)
    out += ["};", "",
            "// Code point of each double-byte code, one block of %d per lead byte" % len(TRAIL_BYTES),
            "// (trail bytes 40-7E then 80-FC); 0xFFFF where the pair has no mapping.",
            "const std::uint16_t kDoubleByte[%d][%d] = {" % (len(LEAD_BYTES), len(TRAIL_BYTES))]
    for lead in LEAD_BYTES:
        row = [doubles.get((lead << 8) | t, NO_MAPPING) for t in TRAIL_BYTES]
        out.append("  {  // lead %02X" % lead)
        out += hex_rows(row, 8, 4)
        out.append("  },")
    out += ["};", "",
            "// Code point to 932 code where the inverse of the tables above does not say it:",
            "// characters with several codes (the converter's choice), one-way forms, best fit.",
            "const EncodeOverride kEncodeOverrides[%d] = {" % len(overrides)]
    for cp in sorted(overrides):
        note = "  // best fit" if cp in best_fit else ""
        out.append("    {0x%04X, 0x%X},%s" % (cp, overrides[cp], note))
    out += ["};", "const std::size_t kEncodeOverrideCount = %d;" % len(overrides), "",
            "}  // namespace tolvern::cp932", ""]
    return "\n".join(out)


def main():
    if not os.path.isdir("codepage"):
        fail("run it from the top of the repository")
    libc = open_libc()
    decoder = Iconv(libc, "UTF-32LE", "CP932", fail)
    encoder = Iconv(libc, "CP932", "UTF-32LE", fail)
    singles, doubles = read_decoding(decoder)
    encoding = read_encoding(encoder)
    check_encoding(encoding, singles, doubles)
    best_fit = parse_best_fit()
    check_best_fit(best_fit, encoding, doubles)
    overrides = encode_overrides(encoding, best_fit, doubles, singles)
    text = render(libc.gnu_get_libc_version().decode(), singles, doubles, overrides, best_fit)
    with open(OUTPUT, "w", encoding="ascii", newline="\n") as f:
        f.write(text)
    print("wrote %s: %d double-byte codes, %d overrides" % (OUTPUT, len(doubles), len(overrides)))


if __name__ == "__main__":
    main()
