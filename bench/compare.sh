#!/usr/bin/env bash
# Whole-process comparison of tolvern-cli with the usual tools, on about 100 MB of
# real Japanese text (the text edition of debian-reference-ja, CR LF line ends), once
# in Shift_JIS and once in UTF-8:
#   Shift_JIS: cat, a durable copy (cat to a new file, fdatasync, rename over the
#              old one: what tolvern-cli's safe replacement costs with no work at all),
#              nkf -S -s -f40, tolvern-cli --ansi --half-width --count=40
#   UTF-8:     cat, the durable copy with a temporary copy written beside it (as the
#              UTF-8 mode writes one), iconv -f UTF-8 -t CP932 -c, nkf -W -s -Lw -f40,
#              tolvern-cli --half-width --count=40,
#              and the second pipeline: the same with --any-line-end (932 output), and
#              with --output-encoding=utf-8 as well, and with the Japanese line-breaking
#              rules (--kinsoku --hang --whole-words --paragraphs); and lines ending between
#              phrases, --phrases --hang against --kinsoku --hang; and Aozora Bunko notation,
#              --kinsoku --hang --aozora against --kinsoku --hang, on that text (no notation)
#              and on about 100 MB of bench/aozora-excerpt.txt repeated (dense notation)
#   Phrases marked: tolvern-cli --mark-phrases=$'\u200b' against the npm package
#              budoux 0.9.2 under node (bench/budoux-mark.js) on the first 10 MB of the
#              UTF-8 text, when node and npm are there (the package is installed into
#              the build folder)
#   both:      tolvern-cli's filter form (- into a file), where no durability applies
#   many files: 2,000 files of 20 KB of the UTF-8 text in one call of tolvern-cli,
#              against cp -r of the same files followed by sync
#   Windows:   where Wine and ./build-windows's tolvern-cli.exe are here, that program
#              under Wine against the Linux build: --ansi --half-width --count=40,
#              --half-width --count=40 and --phrases --hang --half-width --count=40 on
#              the files, each at most 1.5 times as long, Wine's start included
#   EUC-JP:    nkf -E -s -f40, and the second pipeline (--any-line-end) on the same text
#              in EUC-JP, ISO-2022-JP, UTF-16LE and UTF-16BE (each named by
#              --input-encoding), and in EUC-JP guessed by --input-encoding=auto: each at
#              most 1.2 times as long as the second pipeline on the UTF-8 text
# The commands run as whole processes, one after another in turn, RUNS rounds after
# a warm-up round; each writes its output to a file beside the input (tolvern-cli
# writes its "-J" file there itself). Prints the median times, the ratios, and the
# peak memory of tolvern-cli on the 100 MB files and on 1 KB files, and exits
# non-zero when a target is missed. With TOLVERN_CLI set, that program is measured
# instead of one built from this tree (an earlier build, for a comparison).
# Usage: bench/compare.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-perf}
runs=${2:-7}
jobs=$(( $(nproc) < 2 ? $(nproc) : 2 ))

for p in nkf time debian-reference-ja libc-bin; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || {
    echo "compare: installing $p"
    apt-get -o DPkg::Lock::Timeout=600 update -qq
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "$p"
  }
done

if [ -n "${TOLVERN_CLI:-}" ]; then
  cli=$TOLVERN_CLI
  mkdir -p "$build"
else
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j"$jobs" --target tolvern-cli >/dev/null
  cli="$build/bin/tolvern-cli"
fi

work="$build/compare"
sjis="$work/ja-sjis.txt"
utf8="$work/ja-utf8.txt"
encoded() { echo "$work/ja-$1.txt"; }
[ -s "$sjis" ] && [ -s "$utf8" ] && [ -s "$(encoded utf16be)" ] || bench/make-inputs.sh "$work" 100000000
# 1 KB inputs: whole lines from the start of the big files.
first_kb() { LC_ALL=C awk '{ if (n + length($0) + 1 > 1024) exit; n += length($0) + 1; print }' "$1"; }
first_kb "$utf8" >"$work/small-utf8.txt"
first_kb "$sjis" >"$work/small-sjis.txt"
# 2,000 files of whole lines, 20 KB at most each, twice: one set for tolvern-cli,
# which writes beside them, and one that cp copies.
if [ ! -d "$work/many-src" ]; then
  mkdir -p "$work/many-src"
  head -c 60000000 "$utf8" | split -C 20480 -a 4 -d --additional-suffix=.txt - "$work/many-src/f"
  find "$work/many-src" -name 'f*.txt' | sort | tail -n +2001 | xargs -r rm -f
  rm -rf "$work/many"
  cp -r "$work/many-src" "$work/many"
fi
mapfile -t many < <(find "$work/many" -name 'f[0-9][0-9][0-9][0-9].txt' | sort)

rules=(--kinsoku --hang --whole-words --paragraphs)
labels=(cat durable nkf-sjis tolvern-sjis filter-sjis cat-utf8 durable-utf8 iconv nkf-utf8 tolvern-utf8 filter-utf8
  tolvern-text tolvern-text8 tolvern-rules tolvern-kinsoku-hang tolvern-phrases-hang tolvern-mark cp-sync many-files
  nkf-eucjp tolvern-eucjp tolvern-iso2022jp tolvern-utf16le tolvern-utf16be tolvern-auto
  tolvern-aozora-hang tolvern-dense-kinsoku-hang tolvern-dense-aozora-hang)
# Phrases marked by budoux under node, on a part of the text (node takes long).
budoux="$work/npm/node_modules/budoux"
if command -v node >/dev/null && command -v npm >/dev/null; then
  [ -f "$budoux/package.json" ] || npm install --silent --prefix "$work/npm" budoux@0.9.2 >/dev/null
  labels+=(budoux-mark)
fi
# tolvern-cli.exe under Wine, where both are here (./build-windows), against the
# Linux build on the same file runs, Wine's start included; in a prefix of its own
# with a Japanese locale, and one Wine server for all the runs.
windows_cli=build-windows-x64/bin/tolvern-cli.exe
if command -v wine >/dev/null && [ -f "$windows_cli" ]; then
  export WINEPREFIX=$PWD/$work/wine-prefix WINEDLLOVERRIDES=mscoree,mshtml= WINEDEBUG=-all
  [ -d "$WINEPREFIX" ] || { mkdir -p "$WINEPREFIX"; LANG=ja_JP.UTF-8 wineboot -i >/dev/null 2>&1; }
  wineserver -p >/dev/null 2>&1
  trap 'wineserver -k 2>/dev/null || true' EXIT
  labels+=(tolvern-phrases-file wine-sjis wine-utf8 wine-phrases)
fi
wine_cli() { LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 timeout 120 wine "$windows_cli" "$@"; }
marked="$work/mark-utf8.txt"
[ -s "$marked" ] || head -c 10000000 "$utf8" | LC_ALL=C sed '$d' >"$marked"  # whole lines only
# Aozora Bunko text: three paragraphs of Shiraki Shizuko's 三十三の死 (public domain),
# with readings, a ruby bar, a gaiji and a line of notes only, CR LF, to about 100 MB.
dense="$work/aozora-utf8.txt"
[ -s "$dense" ] || { one=$(sed 's/$/\r/' bench/aozora-excerpt.txt); while [ "$(stat -c %s "$dense" 2>/dev/null || echo 0)" -lt 100000000 ]; do
  for _ in $(seq 1000); do printf '%s\n' "$one"; done >>"$dense"; done; }
durable_copy() {  # input output [a temporary copy beside it]
  local from=$1
  if [ -n "${3:-}" ]; then cat "$from" >"$work/.copy.tmp"; fi
  cat "$from" >"$work/.durable.tmp" && sync -d "$work/.durable.tmp" && mv -f "$work/.durable.tmp" "$2"
  rm -f "$work/.copy.tmp"
}
encoding_named() { case $1 in eucjp) echo euc-jp ;; iso2022jp) echo iso-2022-jp ;; utf16le) echo utf-16le ;;
                                utf16be) echo utf-16be ;; esac; }
run_command() {  # label -> runs it once, output beside the input
  case $1 in
    cat)          cat "$sjis" >"$work/out-cat.txt" ;;
    durable)      durable_copy "$sjis" "$work/out-durable.txt" ;;
    nkf-sjis)     nkf -S -s -f40 "$sjis" >"$work/out-nkf-sjis.txt" ;;
    tolvern-sjis) "$cli" --ansi --half-width --count=40 --yes "$sjis" 2>/dev/null ;;
    cat-utf8)     cat "$utf8" >"$work/out-cat-utf8.txt" ;;
    durable-utf8) durable_copy "$utf8" "$work/out-durable-utf8.txt" with-temporary ;;
    iconv)        iconv -f UTF-8 -t CP932 -c "$utf8" >"$work/out-iconv.txt" || true ;;  # -c: 1 when it dropped some
    nkf-utf8)     nkf -W -s -Lw -f40 "$utf8" >"$work/out-nkf-utf8.txt" ;;
    tolvern-utf8) "$cli" --half-width --count=40 --yes "$utf8" 2>/dev/null ;;
    tolvern-text) "$cli" --any-line-end --half-width --count=40 --yes "$utf8" 2>/dev/null ;;
    tolvern-text8) "$cli" --any-line-end --output-encoding=utf-8 --half-width --count=40 --yes "$utf8" 2>/dev/null ;;
    tolvern-rules) "$cli" "${rules[@]}" --any-line-end --half-width --count=40 --yes "$utf8" 2>/dev/null ;;
    tolvern-kinsoku-hang) "$cli" --kinsoku --hang --any-line-end --count=40 --output-encoding=utf-8 - \
                    <"$utf8" >"$work/out-kinsoku-hang.txt" 2>/dev/null ;;
    tolvern-phrases-hang) "$cli" --phrases --hang --any-line-end --count=40 --output-encoding=utf-8 - \
                    <"$utf8" >"$work/out-phrases-hang.txt" 2>/dev/null ;;
    tolvern-mark) "$cli" --mark-phrases=$'\u200b' --any-line-end --output-encoding=utf-8 - \
                    <"$marked" >"$work/out-mark.txt" 2>/dev/null ;;
    tolvern-aozora-hang) "$cli" --kinsoku --hang --aozora --any-line-end --count=40 --output-encoding=utf-8 - \
                    <"$utf8" >"$work/out-aozora-hang.txt" 2>/dev/null ;;
    tolvern-dense-kinsoku-hang) "$cli" --kinsoku --hang --count=40 --output-encoding=utf-8 - \
                    <"$dense" >"$work/out-dense-kinsoku-hang.txt" 2>/dev/null ;;
    tolvern-dense-aozora-hang) "$cli" --kinsoku --hang --aozora --count=40 --output-encoding=utf-8 - \
                    <"$dense" >"$work/out-dense-aozora-hang.txt" 2>/dev/null ;;
    tolvern-phrases-file) "$cli" --phrases --hang --half-width --count=40 --yes "$utf8" 2>/dev/null ;;
    wine-sjis)    wine_cli --ansi --half-width --count=40 --yes "$sjis" 2>/dev/null ;;
    wine-utf8)    wine_cli --half-width --count=40 --yes "$utf8" 2>/dev/null ;;
    wine-phrases) wine_cli --phrases --hang --half-width --count=40 --yes "$utf8" 2>/dev/null || true ;;
    budoux-mark)  node bench/budoux-mark.js "$budoux" <"$marked" >"$work/out-budoux-mark.txt" ;;
    filter-sjis)  "$cli" --ansi --half-width --count=40 - <"$sjis" >"$work/out-filter-sjis.txt" 2>/dev/null ;;
    filter-utf8)  "$cli" --half-width --count=40 - <"$utf8" >"$work/out-filter-utf8.txt" 2>/dev/null ;;
    cp-sync)      cp -r "$work/many-src" "$work/many-copy" && sync ;;
    many-files)   "$cli" --half-width --count=40 --yes "${many[@]}" 2>/dev/null ;;
    nkf-eucjp)    nkf -E -s -f40 "$(encoded eucjp)" >"$work/out-nkf-eucjp.txt" ;;
    tolvern-auto) "$cli" --input-encoding=auto --any-line-end --half-width --count=40 --yes "$(encoded eucjp)" \
                    2>/dev/null ;;
    tolvern-*)    "$cli" --input-encoding="$(encoding_named "${1#tolvern-}")" --any-line-end --half-width \
                    --count=40 --yes "$(encoded "${1#tolvern-}")" 2>/dev/null ;;
  esac
}
# What a command needs before it runs, outside its time.
prepare_command() {
  case $1 in
    cp-sync) rm -rf "$work/many-copy"; sync ;;
    many-files) find "$work/many" -name '*-J.txt' -delete; sync ;;  # new files, as cp -r makes
  esac
}

declare -A times
for ((round = 0; round <= runs; round++)); do  # round 0 warms the page cache
  for label in "${labels[@]}"; do
    prepare_command "$label"
    start=$(date +%s%N)
    run_command "$label"
    end=$(date +%s%N)
    (( round > 0 )) && times[$label]+="$(( (end - start) / 1000 )) "
  done
done

median_us() { tr ' ' '\n' <<<"$1" | grep . | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
peak_kb() { /usr/bin/time -f %M -o "$work/rss.txt" "$@" >/dev/null 2>&1 || true; cat "$work/rss.txt"; }

declare -A median
printf '\n%-14s %12s %10s   (%d runs each, input %s / %s bytes)\n' command "median s" "MB/s" "$runs" \
  "$(stat -c %s "$sjis")" "$(stat -c %s "$utf8")"
for label in "${labels[@]}"; do
  median[$label]=$(median_us "${times[$label]}")
  case $label in
    cat|durable|nkf-sjis|tolvern-sjis|filter-sjis|wine-sjis) size=$(stat -c %s "$sjis") ;;
    tolvern-mark|budoux-mark) size=$(stat -c %s "$marked") ;;
    cp-sync|many-files) size=$(du -cb "${many[@]}" | tail -1 | cut -f1) ;;
    nkf-eucjp|tolvern-auto) size=$(stat -c %s "$(encoded eucjp)") ;;
    tolvern-eucjp|tolvern-iso2022jp|tolvern-utf16le|tolvern-utf16be) size=$(stat -c %s "$(encoded "${label#tolvern-}")") ;;
    tolvern-dense-*) size=$(stat -c %s "$dense") ;;
    *) size=$(stat -c %s "$utf8") ;;
  esac
  awk -v l="$label" -v us="${median[$label]}" -v b="$size" \
    'BEGIN { printf "%-14s %12.3f %10.0f\n", l, us / 1e6, b / us }'
done

failed=0
ratio() {  # name slower faster target(>=) 
  awk -v n="$1" -v a="${median[$2]}" -v b="${median[$3]}" -v t="$4" \
    'BEGIN { r = a / b; printf "%-44s %6.2f   target >= %s   %s\n", n, r, t, (r >= t ? "met" : "MISSED"); exit (r >= t ? 0 : 1) }' \
    || failed=1
}
ratio_at_most() {  # name slower faster target(<=)
  awk -v n="$1" -v a="${median[$2]}" -v b="${median[$3]}" -v t="$4" \
    'BEGIN { r = a / b; printf "%-44s %6.2f   target <= %s   %s\n", n, r, t, (r <= t ? "met" : "MISSED"); exit (r <= t ? 0 : 1) }' \
    || failed=1
}
info() {  # name slower faster: a ratio to read, with no target
  awk -v n="$1" -v a="${median[$2]}" -v b="${median[$3]}" 'BEGIN { printf "%-44s %6.2f\n", n, a / b }'
}
memory() {  # name kilobytes
  awk -v n="$1" -v kb="$2" \
    'BEGIN { printf "%-44s %6.1f MB target < 8 MB %s\n", n, kb / 1024, (kb < 8192 ? "met" : "MISSED"); exit (kb < 8192 ? 0 : 1) }' \
    || failed=1
}

echo
ratio "nkf -S -s -f40 / tolvern-cli (Shift_JIS)" nkf-sjis tolvern-sjis 8
ratio "nkf -W -s -Lw -f40 / tolvern-cli (UTF-8)" nkf-utf8 tolvern-utf8 4
ratio "iconv -c / tolvern-cli (UTF-8)" iconv tolvern-utf8 1
ratio "nkf -W -s -Lw -f40 / second pipeline (932 out)" nkf-utf8 tolvern-text 4
ratio "nkf -W -s -Lw -f40 / second pipeline (UTF-8 out)" nkf-utf8 tolvern-text8 0
ratio "nkf -W -s -Lw -f40 / second pipeline with the line-breaking rules" nkf-utf8 tolvern-rules 4
ratio_at_most "--phrases --hang / --kinsoku --hang (UTF-8)" tolvern-phrases-hang tolvern-kinsoku-hang 1.5
ratio_at_most "--aozora / without it (--kinsoku --hang, no notation)" tolvern-aozora-hang tolvern-kinsoku-hang 1.3
ratio_at_most "--aozora / without it (--kinsoku --hang, Aozora text)" tolvern-dense-aozora-hang \
  tolvern-dense-kinsoku-hang 1.3
if [ -n "${median[budoux-mark]:-}" ]; then
  ratio "budoux under node / --mark-phrases (10 MB)" budoux-mark tolvern-mark 30
  cmp -s "$work/out-mark.txt" "$work/out-budoux-mark.txt" && echo "--mark-phrases gives what budoux gives, byte for byte" ||
    { echo "--mark-phrases differs from budoux: $work/out-mark.txt $work/out-budoux-mark.txt"; failed=1; }
fi
ratio_at_most "filter form / cat (Shift_JIS)" filter-sjis cat 1.3
ratio_at_most "filter form / cat (UTF-8)" filter-utf8 cat-utf8 2.0
ratio_at_most "file run / filter form (Shift_JIS)" tolvern-sjis filter-sjis 1.25
ratio_at_most "file run / filter form (UTF-8)" tolvern-utf8 filter-utf8 1.25
ratio_at_most "2,000 files of 20 KB / (cp -r + sync)" many-files cp-sync 2.0
if [ -n "${median[wine-sjis]:-}" ]; then
  ratio_at_most "tolvern-cli.exe under Wine / Linux (Shift_JIS)" wine-sjis tolvern-sjis 1.5
  ratio_at_most "tolvern-cli.exe under Wine / Linux (UTF-8)" wine-utf8 tolvern-utf8 1.5
  ratio_at_most "tolvern-cli.exe under Wine / Linux (--phrases --hang)" wine-phrases tolvern-phrases-file 1.5
fi
info "nkf -E -s -f40 / second pipeline (EUC-JP)" nkf-eucjp tolvern-eucjp
for encoding in eucjp iso2022jp utf16le utf16be auto; do
  ratio_at_most "second pipeline, $encoding / UTF-8 input" "tolvern-$encoding" tolvern-text 1.2
done
echo
info "tolvern-cli / cat (Shift_JIS)" tolvern-sjis cat
info "tolvern-cli / cat (UTF-8)" tolvern-utf8 cat-utf8
info "durable copy / cat (Shift_JIS)" durable cat
info "tolvern-cli / durable copy (Shift_JIS)" tolvern-sjis durable
info "durable copy with a temporary copy / cat (UTF-8)" durable-utf8 cat-utf8
info "tolvern-cli / durable copy with a temporary copy (UTF-8)" tolvern-utf8 durable-utf8
echo
memory "peak memory, tolvern-cli, 100 MB Shift_JIS" "$(peak_kb "$cli" --ansi --half-width --count=40 --yes "$sjis")"
memory "peak memory, tolvern-cli, 100 MB UTF-8" "$(peak_kb "$cli" --half-width --count=40 --yes "$utf8")"
memory "peak memory, second pipeline, 100 MB UTF-8" \
  "$(peak_kb "$cli" --any-line-end --half-width --count=40 --yes "$utf8")"
memory "peak memory, line-breaking rules, 100 MB UTF-8" \
  "$(peak_kb "$cli" "${rules[@]}" --any-line-end --half-width --count=40 --yes "$utf8")"
memory "peak memory, --phrases --hang, 100 MB UTF-8" \
  "$(peak_kb "$cli" --phrases --hang --any-line-end --count=40 --yes "$utf8")"
memory "peak memory, --mark-phrases, 100 MB UTF-8" \
  "$(peak_kb "$cli" --mark-phrases=/ --any-line-end --yes "$utf8")"
memory "peak memory, guessed encoding, 100 MB EUC-JP" \
  "$(peak_kb "$cli" --input-encoding=auto --any-line-end --half-width --count=40 --yes "$(encoded eucjp)")"
memory "peak memory, --aozora --phrases, 100 MB Aozora text" \
  "$(peak_kb "$cli" --aozora --phrases --count=40 --yes "$dense")"
memory "peak memory, tolvern-cli, 1 KB Shift_JIS" \
  "$(peak_kb "$cli" --ansi --half-width --count=40 --yes "$work/small-sjis.txt")"
memory "peak memory, tolvern-cli, 1 KB UTF-8" "$(peak_kb "$cli" --half-width --count=40 --yes "$work/small-utf8.txt")"
exit "$failed"
