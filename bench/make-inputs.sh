#!/usr/bin/env bash
# Builds benchmark inputs from the Japanese text edition of debian-reference-ja:
#   OUTDIR/ja-utf8.txt  UTF-8, CR LF line ends
#   OUTDIR/ja-sjis.txt  the same text in code page 932 (what iconv cannot map is left out)
#   OUTDIR/ja-eucjp.txt, ja-iso2022jp.txt, ja-utf16le.txt, ja-utf16be.txt  ja-utf8.txt
#                       itself in EUC-JP, ISO-2022-JP and UTF-16 (no byte-order mark): the
#                       same text, so their sizes differ
# Each file is the whole text repeated until it holds at least MIN_BYTES bytes
# (0, the default, gives one copy).
# Usage: bench/make-inputs.sh OUTDIR [MIN_BYTES]
set -euo pipefail

out=${1:?usage: make-inputs.sh OUTDIR [MIN_BYTES]}
min=${2:-0}
source_text=/usr/share/debian-reference/debian-reference.ja.txt.gz
if [ ! -r "$source_text" ]; then
  echo "make-inputs: $source_text is missing (Debian package debian-reference-ja)" >&2
  exit 1
fi
mkdir -p "$out"

# The text comes with LF line ends; make them CR LF.
gzip -dc "$source_text" | sed 's/$/\r/' >"$out/one-utf8.tmp"
iconv -f UTF-8 -t CP932 -c "$out/one-utf8.tmp" >"$out/one-sjis.tmp" || true
[ -s "$out/one-sjis.tmp" ] || { echo "make-inputs: iconv gave no output" >&2; exit 1; }

# Whole copies only, so no character is cut at the end.
repeat_to_size() {
  local one=$1 target=$2
  local size copies
  size=$(stat -c %s "$one")
  copies=$(( min > size ? (min + size - 1) / size : 1 ))
  : >"$target.tmp"
  for ((i = 0; i < copies; i++)); do cat "$one" >>"$target.tmp"; done
  mv "$target.tmp" "$target"
}
repeat_to_size "$out/one-utf8.tmp" "$out/ja-utf8.txt"
repeat_to_size "$out/one-sjis.tmp" "$out/ja-sjis.txt"
for other in eucjp:EUC-JP iso2022jp:ISO-2022-JP utf16le:UTF-16LE utf16be:UTF-16BE; do
  iconv -f UTF-8 -t "${other#*:}" -c "$out/ja-utf8.txt" >"$out/ja-${other%%:*}.tmp" || true
  mv "$out/ja-${other%%:*}.tmp" "$out/ja-${other%%:*}.txt"
done
rm -f "$out/one-utf8.tmp" "$out/one-sjis.tmp"
