#!/usr/bin/env python3
"""Writes a large phrase model in BudouX's JSON format, for measuring how much memory
and time `tolvern-cli --phrase-model` takes to read one.

Usage: bench/make-phrase-model.py [--keys N] [--seed S] OUT.json

The keys are drawn from about 3,400 kana and kanji (and one character beyond U+FFFF),
the common ones more often, so that strings recur across groups and within one (a
key met twice: the last one counts), as in a trained model. Single characters go to
UW1-UW6, pairs to BW1-BW3, triples to TW1-TW4. The default, 3.3 million keys, gives
about 60 MB.
"""
import argparse
import random


def alphabet():
    kana = [chr(c) for c in range(0x3041, 0x3097)] + [chr(c) for c in range(0x30A1, 0x30FB)]
    kanji = [chr(c) for c in range(0x4E00, 0x4E00 + 3200)]
    return kana + kanji + ["。", "、", "「", "」", "\U00020BB7"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--keys", type=int, default=3_300_000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("out")
    args = parser.parse_args()

    rng = random.Random(args.seed)
    letters = alphabet()
    n = len(letters)

    def letter():
        return letters[int(n * rng.random() ** 2)]  # skewed towards the front

    singles = [(f"UW{k}", 1) for k in range(1, 7)]
    pairs = [(f"BW{k}", 2) for k in range(1, 4)]
    triples = [(f"TW{k}", 3) for k in range(1, 5)]
    single_keys = min(n, args.keys // 200)
    rest = args.keys - single_keys * len(singles)
    counts = {g: single_keys for g, _ in singles}
    counts.update({g: rest * 35 // 100 // len(pairs) for g, _ in pairs})
    counts.update({g: rest * 65 // 100 // len(triples) for g, _ in triples})

    with open(args.out, "w", encoding="utf-8") as out:
        out.write("{")
        for index, (group, length) in enumerate(singles + pairs + triples):
            out.write(("," if index else "") + f'\n"{group}": {{')
            entries = []
            for k in range(counts[group]):
                key = "".join(letter() for _ in range(length))
                entries.append(f'"{key}":{rng.randint(-20000, 20000)}')
            out.write(",\n ".join(entries))
            out.write("}")
        out.write("\n}\n")


if __name__ == "__main__":
    main()
