#!/usr/bin/env bash
# Runs the same inputs through the Linux tolvern-cli and through tolvern-cli.exe
# under Wine, for each option set of the CLI's own tests (tests/cli/), and fails
# unless both leave the same files, print the same standard output and standard
# error and exit with the same status. Each call runs in a folder of its own,
# holding the same inputs, named relatively so that the messages can match.
#
#   compare-cli.sh LINUX_CLI WINDOWS_CLI_EXE WORK_FOLDER
#
# Wine must be set up by the caller (WINEPREFIX and the rest: run-windows-tests.sh).
set -euo pipefail
: "${WINEPREFIX:?set Wine up first, as run-windows-tests.sh does}"

linux_cli=$(realpath "$1")
windows_cli=$(realpath "$2")
work=$(realpath -m "$3")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
rm -rf "$work"
mkdir -p "$work/inputs"

# The inputs: real prose in UTF-8 and in the other encodings, line ends of every
# kind, Aozora notation, text code page 932 cannot hold, bytes that are no UTF-8,
# and names that code page 932 cannot write.
make_inputs() {
  local in=$work/inputs all=$work/debian-reference.ja.txt
  gzip -dc /usr/share/debian-reference/debian-reference.ja.txt.gz >"$all"
  head -n 1500 "$all" >"$in/prose.txt"
  iconv -c -f utf-8 -t cp932 <"$in/prose.txt" >"$in/sjis.txt"
  iconv -c -f utf-8 -t euc-jp <"$in/prose.txt" >"$in/euc.txt"
  { printf '\xff\xfe'; head -n 300 "$in/prose.txt" | iconv -c -f utf-8 -t utf-16le; } >"$in/utf16.txt"
  head -n 700 "$in/prose.txt" | sed 's/$/\r/' >"$in/crlf.txt"
  head -n 40 "$source_dir/bench/aozora-excerpt.txt" | iconv -c -f utf-8 -t cp932 >"$in/aozora.txt"
  printf '　今日は晴れ。\n明日は雨。\n「はい」\n\n価格は5,000円です。This is\na pen.\n' >"$in/日本語.txt"
  printf 'か\xcc\x81゙ 🇯🇵👍🏽 e\xcc\x81 〜～ 𠮷野家\r\n\xff\xfe 壊れた\xe3\x81 バイト\r\n' >"$in/é😀.txt"
  printf '' >"$in/empty.txt"
}
make_inputs
inputs=(prose.txt sjis.txt euc.txt utf16.txt crlf.txt aozora.txt 日本語.txt é😀.txt empty.txt)

# Each option set on one line, as the words of the command line before the files.
option_sets=(
  "--count=40"
  "--count=3"
  "--count=１０ --full-stop"
  "--count=20 --keep-line-ends"
  "--count=20 --half-width"
  "--count=30 --ansi"
  "--count=30 --ansi --full-stop --keep-line-ends --half-width"
  "--count=4 --any-line-end"
  "--count=10 --any-line-end --output-encoding=utf-8 --newline=lf"
  "--count=10 --input-encoding=auto --output-encoding=utf-8"
  "--count=10 --input-encoding=euc-jp"
  "--count=10 --input-encoding=utf-16le --output-encoding=cp932"
  "--count=12 --kinsoku"
  "--count=12 --kinsoku=strict --hang"
  "--count=12 --kinsoku=loose --whole-words --paragraphs"
  "--count=12 --kinsoku=normal --whole-words --half-width"
  "--count=20 --phrases"
  "--count=20 --phrases --phrase-slack=1 --hang"
  "--mark-phrases=/ --output-encoding=utf-8"
  "--mark-phrases=<wbr> --output-encoding=utf-8 --newline=lf"
  "--count=12 --kinsoku --aozora"
  "--count=12 --aozora --phrases --output-encoding=utf-8"
)
# Usage errors: exit status 2 and nothing written.
usage_errors=(
  "--count=abc"
  "--count="
  "--count=4O"
  "--count=3 --bogus"
  "--count=3 --kinsoku=tight"
  "--count=3 --output-encoding=latin1"
  "--count=3 --newline=cr"
  "--count=3 --utf8 --input-encoding=utf-8"
)
# Not compared: a phrase model that cannot be read ends with the C library's own text
# for the error (strerror), which differs between glibc and Windows.

compared=0
failed=0

# Runs one call on both sides in copies of the inputs: $1 names it, $2 is what the
# call is fed on standard input, the rest its words.
compare_call() {
  local name=$1 stdin=$2
  shift 2
  local case_dir=$work/cases/$name
  rm -rf "$case_dir"
  for side in linux windows; do
    mkdir -p "$case_dir/$side"
    cp -a "$work/inputs/." "$case_dir/$side/"
  done
  local status
  status=0
  (cd "$case_dir/linux" && "$linux_cli" "$@" <"$stdin" >../linux.out 2>../linux.err) || status=$?
  echo "$status" >"$case_dir/linux.status"
  status=0
  (cd "$case_dir/windows" && /usr/lib/wine/wine64 "$windows_cli" "$@" <"$stdin" >../windows.out 2>../windows.err) || status=$?
  echo "$status" >"$case_dir/windows.status"
  compared=$((compared + 1))
  local what
  for what in out err status; do
    if ! cmp -s "$case_dir/linux.$what" "$case_dir/windows.$what"; then
      echo "DIFFERENT $what: $name: $*"
      diff <(od -c "$case_dir/linux.$what" | head -20) <(od -c "$case_dir/windows.$what" | head -20) || true
      failed=$((failed + 1))
      return
    fi
  done
  if ! diff -r "$case_dir/linux" "$case_dir/windows" >/dev/null; then
    echo "DIFFERENT files: $name: $*"
    diff -rq "$case_dir/linux" "$case_dir/windows" || true
    failed=$((failed + 1))
  fi
}

for language in ja_JP.UTF-8 C.UTF-8; do
  export LANG=$language LC_ALL=$language LANGUAGE=
  n=0
  for set in "${option_sets[@]}"; do
    n=$((n + 1))
    read -r -a words <<<"$set"
    compare_call "$language-$n-files" /dev/null "${words[@]}" "${inputs[@]}"
    compare_call "$language-$n-filter" "$work/inputs/prose.txt" "${words[@]}" -
  done
  n=0
  for set in "${usage_errors[@]}"; do
    n=$((n + 1))
    read -r -a words <<<"$set"
    compare_call "$language-usage-$n" /dev/null "${words[@]}" prose.txt
  done
  compare_call "$language-help" /dev/null --help
  compare_call "$language-version" /dev/null --version
  # The second run of a file finds its output there: without --yes and with no
  # terminal to ask on, it stays.
  compare_call "$language-twice" /dev/null --count=8 prose.txt prose.txt 日本語.txt
  compare_call "$language-existing" /dev/null --count=8 prose.txt prose-J.txt
  compare_call "$language-yes" /dev/null --count=8 --yes prose.txt prose-J.txt
  compare_call "$language-missing" /dev/null --count=8 nowhere.txt prose.txt
  compare_call "$language-folder" /dev/null --count=8 inputs-folder-that-is-not-there/ .
done

echo "tolvern-cli against tolvern-cli.exe: $((compared - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
