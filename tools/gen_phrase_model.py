#!/usr/bin/env python3
"""Generates text/generated/BuiltInPhraseModel.cpp, the built-in Japanese phrase model.

Source: the "ja" model of the npm package budoux 0.9.2 (Copyright 2021 Google LLC,
Apache License 2.0), which ships it as a JavaScript module, dist/data/models/ja.js,
holding one object literal {group: {string: integer weight}}. Fetch the package into
a scratch folder outside the repository, e.g.

    npm install --prefix SCRATCH budoux@0.9.2

and run from the top of the repository:

    python3 tools/gen_phrase_model.py SCRATCH/node_modules/budoux
    python3 tools/gen_phrase_model.py --check SCRATCH/node_modules/budoux

The first writes the table; --check writes nothing and fails unless the committed
table is what the package gives, byte for byte. Either stops, writing nothing, on
anything it does not expect (another version, an unknown group, a weight that is not
an integer, a key met twice).
"""
import json
import os
import sys

OUTPUT = os.path.join("text", "generated", "BuiltInPhraseModel.cpp")
VERSION = "0.9.2"
GROUPS = ["UW1", "UW2", "UW3", "UW4", "UW5", "UW6", "BW1", "BW2", "BW3",
          "TW1", "TW2", "TW3", "TW4"]
PREFIX = "exports.model = {"


def fail(message):
    sys.exit("gen_phrase_model: " + message + "; nothing written")


def unique_pairs(pairs):
    keys = [k for k, _ in pairs]
    if len(keys) != len(set(keys)):
        fail("a key is met twice in one object")
    return pairs


def read_model(package):
    with open(os.path.join(package, "package.json"), encoding="utf-8") as f:
        version = json.load(f).get("version")
    if version != VERSION:
        fail("budoux %s found, %s expected" % (version, VERSION))
    with open(os.path.join(package, "dist", "data", "models", "ja.js"), encoding="utf-8") as f:
        source = f.read()
    start = source.find(PREFIX)
    if start < 0:
        fail("no '%s' in ja.js" % PREFIX.strip())
    literal, end = json.JSONDecoder(object_pairs_hook=unique_pairs).raw_decode(source, start + len(PREFIX) - 1)
    if not source[end:].startswith(";"):
        fail("the model's object is not followed by ';'")
    features = []
    for group, weights in literal:
        if group not in GROUPS:
            fail("unknown group %r" % group)
        for key, weight in weights:
            if type(weight) is not int or not -2**31 <= weight < 2**31:
                fail("the weight of %r in %s is not a 32-bit integer" % (key, group))
            if not 1 <= len(key) <= 3 or any(ord(c) == 0 for c in key):
                fail("the key %r in %s is not one to three characters" % (key, group))
            features.append((GROUPS.index(group), [ord(c) for c in key], weight))
    features.sort()
    return features


def render(features):
    lines = [
        "// GENERATED FILE, do not edit. Regenerate with: python3 tools/gen_phrase_model.py PACKAGE",
        "// Source: the \"ja\" model of the npm package budoux %s (dist/data/models/ja.js)," % VERSION,
        "// Copyright 2021 Google LLC, licensed under the Apache License, Version 2.0.",
        "// Each row: group (UW1-UW6, BW1-BW3, TW1-TW4 as 0-12), key length, key, weight.",
        "#include \"text/BuiltInPhraseModel.h\"",
        "",
        "namespace tolvern::text {",
        "",
        "const BuiltInPhraseFeature kBuiltInPhraseFeatures[] = {",
    ]
    for group, key, weight in features:
        chars = ", ".join("0x%04X" % c for c in key + [0] * (3 - len(key)))
        lines.append("    {%d, %d, {%s}, %d}," % (group, len(key), chars, weight))
    lines += [
        "};",
        "const std::size_t kBuiltInPhraseFeatureCount = %d;" % len(features),
        "",
        "}  // namespace tolvern::text",
        "",
    ]
    return "\n".join(lines).encode("utf-8")


def main(argv):
    check = "--check" in argv
    args = [a for a in argv if a != "--check"]
    if len(args) != 1:
        sys.exit(__doc__)
    table = render(read_model(args[0]))
    if check:
        with open(OUTPUT, "rb") as f:
            if f.read() != table:
                sys.exit("gen_phrase_model: %s differs from what the package gives" % OUTPUT)
        print("%s: as the package gives, byte for byte" % OUTPUT)
        return
    with open(OUTPUT, "wb") as f:
        f.write(table)


if __name__ == "__main__":
    main(sys.argv[1:])
