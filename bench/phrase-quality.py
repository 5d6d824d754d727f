#!/usr/bin/env python3
"""Quality of line ends between phrases on real prose.

Reads a reference file of phrases (tests/text/data/phrases-budoux.txt: one paragraph
a line, U+001F between the phrases budoux finds), runs tolvern-cli on its text with
each paragraph kept (--keep-line-ends) and prints, for each set of options and each
N: the share of the breaks inside a paragraph that fall on phrase boundaries, the
average fill of the lines that end at such a break (line length / N), and the
faults found: a line over N (N+1 with a hanging 。、，．), a line start or end that
breaks the rules of --kinsoku (normal), a character lost or added.

Usage: bench/phrase-quality.py TOLVERN_CLI [REFERENCE] [--slack K,K,...]
"""
import subprocess
import sys

NEVER_START = set(")]}）〕］｝〉》」』】⦆〙〗»〟｠｣’”。．｡.、，､,!?！？‼⁇⁈⁉・：；･:;ヽヾゝゞ々〻")
NEVER_END = set("([{（〔［｛〈《「『【⦅〘〖«〝｟｢‘“")
HANGING = set("。、，．")


def paragraphs(reference):
    with open(reference, encoding="utf-8") as f:
        lines = f.read().rstrip("\n").split("\n")
    return [(line.replace("\x1f", ""), boundaries(line)) for line in lines]


def boundaries(marked):
    found, at = set(), 0
    for phrase in marked.split("\x1f")[:-1]:
        at += len(phrase)
        found.add(at)
    return found


def wrap(cli, text, n, options):
    out = subprocess.run([cli, "--count=%d" % n, "--keep-line-ends", "--any-line-end", "--output-encoding=utf-8",
                          "--newline=lf"] + options + ["-"], input=text.encode(), capture_output=True, check=True)
    return out.stdout.decode()


def measure(cli, paras, n, options):
    text = "\n".join(p for p, _ in paras) + "\n"
    out_lines = wrap(cli, text, n, options).rstrip("\n").split("\n")
    breaks = on_phrase = 0
    fill = []
    faults = []
    k = 0
    for para, bounds in paras:
        got, at = [], 0
        while at < len(para) or not got:
            line = out_lines[k]
            k += 1
            got.append(line)
            at += len(line)
            if len(para) == 0:
                break
        if "".join(got) != para:
            faults.append("lost or added characters in: " + para[:20])
            continue
        at = 0
        for i, line in enumerate(got):
            limit = n + (1 if line and line[-1] in HANGING else 0)
            if len(line) > limit:
                faults.append("over N: " + line)
            if i > 0 and line and line[0] in NEVER_START:
                faults.append("starts a line: " + line)
            if i + 1 < len(got) and line and line[-1] in NEVER_END:
                faults.append("ends a line: " + line)
            at += len(line)
            if i + 1 < len(got):
                breaks += 1
                fill.append(len(line) / n)
                if at in bounds:
                    on_phrase += 1
    return breaks, on_phrase, sum(fill) / max(1, len(fill)), faults


def main(argv):
    cli = argv[0]
    reference = argv[1] if len(argv) > 1 and not argv[1].startswith("--") else "tests/text/data/phrases-budoux.txt"
    slacks = [2, 4, 6, 8, 10, 13]
    if "--slack" in argv:
        slacks = [int(k) for k in argv[argv.index("--slack") + 1].split(",")]
    paras = paragraphs(reference)
    print("%-34s %3s %7s %9s %7s %6s" % ("options", "N", "breaks", "on phrase", "fill", "faults"))
    failed = False
    for n in (40, 20):
        runs = [["--kinsoku"], ["--kinsoku", "--hang"]]
        runs += [["--phrases", "--phrase-slack=%d" % k] for k in slacks]
        runs += [["--phrases", "--hang"]]
        for options in runs:
            breaks, on, fill, faults = measure(cli, paras, n, options)
            print("%-34s %3d %7d %8.1f%% %6.1f%% %6d" % (" ".join(options), n, breaks, 100.0 * on / max(1, breaks),
                                                          100.0 * fill, len(faults)))
            for f in faults[:3]:
                print("    " + f)
            failed = failed or bool(faults)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
