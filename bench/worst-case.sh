#!/usr/bin/env bash
# The second pipeline on inputs made to be slow, each timed against ordinary prose:
# for every input and option set, the time a byte takes, divided by the time a byte
# of the benchmarks' real Japanese text (bench/make-inputs.sh) takes with the same
# options, in the same encoding. Target: at most 3 for each.
# The inputs (SIZE bytes each, 20 MB by default, but where named):
#   ill-formed bytes (0xFF) read as UTF-8, code page 932, EUC-JP and ISO-2022-JP;
#   lone surrogates, in UTF-8 (ED A0 80) and in UTF-16LE and UTF-16BE;
#   5 M combining marks after one base; one line of 200 MB (the text, its line ends
#   taken out); Aozora notation on every character (a reading, a note, a gaiji); a 《 or
#   ［＃ that never closes on every line of the text, and lines of 300 of them; phrases
#   with no boundary (lines of 1 MB of one kanji, of one letter); lines of 1 MB of 」,
#   which no line may start with; line ends only (CR LF, LF).
# The option sets: none (the dialog's run), --any-line-end, --kinsoku --hang,
# --whole-words --paragraphs, --aozora, --phrases --hang and --mark-phrases='|', with
# --count=40 but the last; each with --input-encoding for the inputs that are not UTF-8.
# Every run goes on one core (CORE, 1 by default), RUNS rounds (3 by default), the
# median kept; a run longer than LIMIT seconds (60 by default) is stopped and shown as
# such. The outputs and messages stay in BUILD_DIR/worst-case/out. Exits non-zero when
# a ratio is over 3. With TOLVERN_CLI set, that program is measured instead of one
# built from this tree (an earlier build, for a comparison).
# Usage: bench/worst-case.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-perf}
runs=${2:-3}
size=${SIZE:-20000000}
core=${CORE:-1}
limit=${LIMIT:-60}
export LC_ALL=C

if [ -n "${TOLVERN_CLI:-}" ]; then
  cli=$TOLVERN_CLI
  mkdir -p "$build"
else
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j2 --target tolvern-cli >/dev/null
  cli="$build/bin/tolvern-cli"
fi

prose="$build/compare"  # the inputs bench/compare.sh uses
[ -s "$prose/ja-utf8.txt" ] && [ -s "$prose/ja-utf16be.txt" ] || bench/make-inputs.sh "$prose" 100000000
work="$build/worst-case"
mkdir -p "$work/in" "$work/out"

# Writes the bytes of `piece` (a file) again and again into `out`, to n bytes.
repeat_file() {  # piece n out
  cp "$1" "$3.tmp"
  while [ "$(stat -c %s "$3.tmp")" -lt "$2" ]; do cat "$3.tmp" "$3.tmp" >"$3.tmp2"; mv "$3.tmp2" "$3.tmp"; done
  head -c "$2" "$3.tmp" >"$3"
  rm -f "$3.tmp"
}
repeat_text() {  # text n out
  printf '%s' "$1" >"$3.piece"
  repeat_file "$3.piece" "$2" "$3"
  rm -f "$3.piece"
}
times_text() {  # text count: the text count times over
  local i s=
  for ((i = 0; i < $2; i++)); do s+=$1; done
  printf '%s' "$s"
}
# A line of 1 MB of one character, CR LF after it.
mb_line() { local c=$1 n=$(( 1000000 / ${#1} )); times_text "$c" "$n"; printf '\r\n'; }

make_input() {  # name -> prints the file's name, $work/in/name-SIZE
  local f="$work/in/$1-$size"
  echo "$f"
  [ -s "$f" ] && return
  case $1 in
    ill-utf8|ill-cp932|ill-eucjp|ill-iso2022jp) head -c "$size" /dev/zero | tr '\0' '\377' >"$f" ;;
    surrogates-utf8)    repeat_text $'\xed\xa0\x80' "$(( size / 3 * 3 ))" "$f" ;;
    surrogates-utf16le) printf '\000\330' >"$f.piece"; repeat_file "$f.piece" "$size" "$f"; rm -f "$f.piece" ;;
    surrogates-utf16be) printf '\330\000' >"$f.piece"; repeat_file "$f.piece" "$size" "$f"; rm -f "$f.piece" ;;
    combining)          repeat_text $'\xcc\x81' 10000000 "$f.marks"; { printf a; cat "$f.marks"; } >"$f"; rm "$f.marks" ;;
    line-200mb)         { tr -d '\r\n' <"$prose/ja-utf8.txt"; tr -d '\r\n' <"$prose/ja-utf8.txt"; } >"$f" ;;
    readings)           repeat_text "$(times_text '漢《かん》' 20)"$'\r\n' "$size" "$f" ;;
    notes)              repeat_text "$(times_text 'あ［＃傍点］' 20)"$'\r\n' "$size" "$f" ;;
    gaiji)              repeat_text "$(times_text '※［＃「木＋吶のつくり」、第3水準1-85-54］' 4)"$'\r\n' "$size" "$f" ;;
    unclosed-reading)   head -c "$size" "$prose/ja-utf8.txt" | sed 's/^/《/' >"$f" ;;
    unclosed-note)      head -c "$size" "$prose/ja-utf8.txt" | sed 's/^/［＃/' >"$f" ;;
    openers-reading)    repeat_text "$(times_text '《' 300)"$'\r\n' "$size" "$f" ;;
    openers-note)       repeat_text "$(times_text '［＃' 300)"$'\r\n' "$size" "$f" ;;
    kanji-run)          repeat_text "$(mb_line '漢')" "$size" "$f" ;;
    letter-run)         repeat_text "$(mb_line 'a')" "$size" "$f" ;;
    closing-run)        repeat_text "$(mb_line '」')" "$size" "$f" ;;
    crlf-only)          repeat_text $'\r\n' "$size" "$f" ;;
    lf-only)            repeat_text $'\n' "$size" "$f" ;;
  esac
}
encoding_of() {
  case $1 in
    *-cp932) echo cp932 ;; *-eucjp) echo euc-jp ;; *-iso2022jp) echo iso-2022-jp ;;
    *-utf16le) echo utf-16le ;; *-utf16be) echo utf-16be ;; *) echo utf-8 ;;
  esac
}
# Prose in an encoding, of about n bytes (two copies of the text for more than one).
make_prose() {  # encoding n -> prints the file's name
  local name
  case $1 in cp932) name=sjis ;; euc-jp) name=eucjp ;; iso-2022-jp) name=iso2022jp ;;
             utf-16le) name=utf16le ;; utf-16be) name=utf16be ;; *) name=utf8 ;; esac
  local f="$work/in/prose-$name-$2"
  if [ ! -s "$f" ]; then
    cat "$prose/ja-$name.txt" "$prose/ja-$name.txt" | head -c "$(( $2 / 2 * 2 ))" >"$f"
  fi
  echo "$f"
}

inputs=(ill-utf8 ill-cp932 ill-eucjp ill-iso2022jp surrogates-utf8 surrogates-utf16le surrogates-utf16be
  combining line-200mb readings notes gaiji unclosed-reading unclosed-note openers-reading openers-note
  kanji-run letter-run closing-run crlf-only lf-only)
[ -n "${INPUTS:-}" ] && read -r -a inputs <<<"$INPUTS"
sets=(default any-line-end kinsoku-hang words-paragraphs aozora phrases-hang mark)
[ -n "${SETS:-}" ] && read -r -a sets <<<"$SETS"
options_of() {  # set encoding -> the options, one a line
  case $1 in
    default) ;;
    any-line-end) echo --any-line-end ;;
    kinsoku-hang) printf '%s\n' --kinsoku --hang ;;
    words-paragraphs) printf '%s\n' --whole-words --paragraphs ;;
    aozora) echo --aozora ;;
    phrases-hang) printf '%s\n' --phrases --hang ;;
    mark) echo '--mark-phrases=|' ;;
  esac
  [ "$1" = mark ] || echo --count=40
  [ "$2" = utf-8 ] || echo "--input-encoding=$2"
}

# One run on one core: prints its microseconds, or "stopped" past the limit.
time_once() {  # input set encoding output
  local -a options
  mapfile -t options < <(options_of "$2" "$3")
  local start end status=0
  start=$(date +%s%N)
  taskset -c "$core" timeout "$limit" "$cli" "${options[@]}" - <"$1" >"$4" 2>"$4.err" || status=$?
  end=$(date +%s%N)
  if [ "$status" = 124 ]; then echo stopped; else echo $(( (end - start) / 1000 )); fi
}
median_us() {  # input set encoding output
  local -a all=()
  local t r
  for ((r = 0; r < runs; r++)); do
    t=$(time_once "$@")
    [ "$t" = stopped ] && { echo stopped; return; }
    all+=("$t")
  done
  printf '%s\n' "${all[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

declare -A prose_us
failed=0
printf '%-20s %-17s %10s %10s %8s\n' input options "s" "prose s" ratio
for input in "${inputs[@]}"; do
  file=$(make_input "$input")
  bytes=$(stat -c %s "$file")
  encoding=$(encoding_of "$input")
  base=$(make_prose "$encoding" "$bytes")
  base_bytes=$(stat -c %s "$base")
  for set in "${sets[@]}"; do
    key="$encoding:$base_bytes:$set"
    [ -n "${prose_us[$key]:-}" ] || prose_us[$key]=$(median_us "$base" "$set" "$encoding" "$work/out/prose.$set")
    us=$(median_us "$file" "$set" "$encoding" "$work/out/$input.$set")
    if [ "$us" = stopped ]; then
      printf '%-20s %-17s %10s %10.3f %8s\n' "$input" "$set" ">$limit" "$(awk -v u="${prose_us[$key]}" 'BEGIN { print u / 1e6 }')" "over"
      failed=1
      continue
    fi
    awk -v i="$input" -v s="$set" -v u="$us" -v b="$bytes" -v pu="${prose_us[$key]}" -v pb="$base_bytes" \
      'BEGIN { r = (u / b) / (pu / pb); printf "%-20s %-17s %10.3f %10.3f %8.2f%s\n", i, s, u / 1e6, pu / 1e6, r,
               (r <= 3 ? "" : "  over 3"); exit (r <= 3 ? 0 : 1) }' || failed=1
  done
done
exit "$failed"
