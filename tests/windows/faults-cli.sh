#!/usr/bin/env bash
# Faults around the output, through tolvern-cli.exe under Wine, as Windows meets
# them: an output that is the input under another name, a full drive, an output that
# appears or is replaced during the run, two runs at once, and a run ended in the
# middle (Ctrl+C; killed, as TerminateProcess or a crash ends it; the Wine server
# ended). After each, every file of the folder is checked: an output is either the
# whole new result or as it was, and nothing else is left but, after a kill, the
# run's hidden result, which the next run in the folder removes.
#
#   faults-cli.sh WINDOWS_CLI_EXE LINUX_CLI WORK_FOLDER
#
# The Linux tolvern-cli gives the results expected. Wine must be set up by the
# caller (run-windows-tests.sh); the full drive needs root, to mount a small tmpfs.
set -euo pipefail
: "${WINEPREFIX:?set Wine up first, as run-windows-tests.sh does}"

exe=$(realpath "$1")
linux_cli=$(realpath "$2")
work=$(realpath -m "$3")
rm -rf "$work"
mkdir -p "$work"

failures=0
fail() {
  echo "FAILED (faults, $case_name): $*"
  failures=$((failures + 1))
}

# Every name in a folder (hidden ones too) with its size and a hash of its bytes.
listing() {
  (cd "$1" && find . -mindepth 1 -printf '%P %s\n' | sort | while read -r name size; do
    echo "$name $size $(sha1sum <"$name" | cut -c1-12)"
  done)
}

# The folder holds exactly what `want` (a listing) says.
expect_folder() {
  local dir=$1 want=$2 got
  got=$(listing "$dir")
  [ "$got" = "$want" ] || fail "the folder holds
$got
where it should hold
$want"
}

# Runs tolvern-cli.exe in `dir` without a terminal; its standard error goes to
# $work/err.
cli() {
  local dir=$1
  shift
  (cd "$dir" && wine "$exe" "$@" </dev/null 2>"$work/err")
}

# Starts a run in the background (its process in $run) and stops it once its hidden
# result has bytes in it, so that the case can act before the result gets its name.
start_and_stop() {
  local dir=$1 file
  shift
  (cd "$dir" && exec wine "$exe" "$@" </dev/null 2>"$work/err") 2>/dev/null &
  run=$!
  while kill -0 "$run" 2>/dev/null; do
    for file in "$dir"/.tolvern-*.tmp; do
      if [ -s "$file" ]; then
        kill -STOP "$run"
        return 0
      fi
    done
    sleep 0.01
  done
  fail "the run ended before it could be caught at work"
  return 1
}

said() { grep -qF "$1" "$work/err" || fail "it did not say \"$1\": $(cat "$work/err")"; }

# Makes $work/want hold the files named (NAME=FILE: FILE's bytes under NAME) and
# checks that `dir` holds just what it does.
expect_files() {
  local dir=$1 pair
  shift
  rm -rf "$work/want"
  mkdir "$work/want"
  for pair in "$@"; do cp "${pair#*=}" "$work/want/${pair%%=*}"; done
  expect_folder "$dir" "$(listing "$work/want")"
}

# The result the Linux tolvern-cli gives of FILE with the options, in $work/expected.
expected_result() {
  local file=$1
  shift
  rm -rf "$work/expected"
  mkdir "$work/expected"
  cp "$file" "$work/expected/in.txt"
  (cd "$work/expected" && "$linux_cli" -q "$@" in.txt)
}

head -c $((8 << 20)) /dev/zero | tr '\0' x >"$work/big.txt"  # 24 MB out at one character per line
printf 'the old result' >"$work/old.txt"
printf 'notes of the user' >"$work/notes.txt"

case_name="an output that leads to the input"
for link in hard symbolic; do
  dir=$work/link-$link
  mkdir "$dir"
  printf '吾輩は猫である。\r\n' >"$dir/in.txt"
  if [ $link = hard ]; then ln "$dir/in.txt" "$dir/in-J.txt"; else ln -s in.txt "$dir/in-J.txt"; fi
  before=$(listing "$dir")
  status=0
  cli "$dir" --count=4 --yes in.txt || status=$?
  [ $status -eq 1 ] || fail "$link link: exit status $status"
  said "出力先が入力ファイルそのものです"
  expect_folder "$dir" "$before"
  [ "$(stat -c %i "$dir/in.txt")" = "$(stat -L -c %i "$dir/in-J.txt")" ] || fail "$link link: no longer the input"
done

# The result is named only when it is whole, whatever changed meanwhile: an output
# that appears stays unless --yes; a file put in place of the one agreed to stays;
# the agreed file itself, rewritten, is replaced.
changes=(
  "created::1:big-J.txt は実行中にほかから作られました。上書きしません (--yes で上書き)"
  "created:--yes:0:終了。big-J.txt に書き込みました。"
  "replaced:--yes:1:big-J.txt は実行中に別のファイルに置き換えられました。上書きしません"
  "rewritten:--yes:0:終了。big-J.txt に書き込みました。"
)
for row in "${changes[@]}"; do
  IFS=: read -r change yes want_status want_said <<<"$row"
  for mode in "" --ansi; do
    case_name="output $change${yes:+, --yes}${mode:+, ANSI}"
    dir=$work/changed
    rm -rf "$dir"
    mkdir "$dir"
    cp "$work/big.txt" "$dir/big.txt"
    [ "$change" = created ] || cp "$work/old.txt" "$dir/big-J.txt"
    start_and_stop "$dir" $mode --count=1 $yes big.txt || continue
    if [ "$change" = replaced ]; then
      cp "$work/notes.txt" "$dir/notes.txt"
      mv "$dir/notes.txt" "$dir/big-J.txt"
    else
      cp "$work/notes.txt" "$dir/big-J.txt"  # in place where it is there
    fi
    kill -CONT "$run"
    status=0
    { wait "$run"; } 2>/dev/null || status=$?
    [ "$status" -eq "$want_status" ] || fail "exit status $status"
    said "$want_said"
    expected_result "$work/big.txt" $mode --count=1
    if [ "$want_status" -eq 0 ]; then want=$work/expected/in-J.txt; else want=$work/notes.txt; fi
    expect_files "$dir" big.txt="$work/big.txt" big-J.txt="$want"
  done
done

case_name="two runs at once"
dir=$work/two
mkdir "$dir"
cp "$work/big.txt" "$dir/big.txt"
cp "$work/old.txt" "$dir/big-J.txt"
(cd "$dir" && exec wine "$exe" --count=1 --yes big.txt </dev/null 2>"$work/err-1") &
first=$!
(cd "$dir" && exec wine "$exe" --count=1 --yes big.txt </dev/null 2>"$work/err-2") &
second=$!
wait "$first" || true
wait "$second" || true
expected_result "$work/big.txt" --count=1
expect_files "$dir" big.txt="$work/big.txt" big-J.txt="$work/expected/in-J.txt"

# Ended in the middle: Ctrl+C (Wine makes SIGINT the console's Ctrl+C) removes the
# run's files; a kill that nothing can catch (SIGKILL, SIGTERM: TerminateProcess to
# Windows) or the Wine server's end leave at most the hidden result, which the next
# run in the folder removes. The -temp copy goes with its last handle either way.
printf '猫\r\n' >"$work/small.txt"
expected_result "$work/small.txt" --count=40
cp "$work/expected/in-J.txt" "$work/small-J.txt"
kills=("ctrl-c:58" "KILL:137" "TERM:143" "wineserver:")
for row in "${kills[@]}"; do
  IFS=: read -r how want_status <<<"$row"
  for mode in "" --ansi; do
    case_name="ended by $how${mode:+, ANSI}"
    dir=$work/ended
    rm -rf "$dir"
    mkdir "$dir"
    cp "$work/big.txt" "$dir/big.txt"
    cp "$work/old.txt" "$dir/big-J.txt"
    cp "$work/small.txt" "$dir/small.txt"
    start_and_stop "$dir" $mode --count=1 --yes big.txt || continue
    case $how in
      ctrl-c) kill -INT "$run" ;;
      wineserver) wineserver -k ;;
      *) kill -"$how" "$run" ;;
    esac
    kill -CONT "$run" 2>/dev/null || true
    status=0
    { wait "$run"; } 2>/dev/null || status=$?
    # A server of its own again, as the stage keeps (not holding this script's output).
    [ "$how" != wineserver ] || wineserver -p >/dev/null 2>&1
    [ -z "$want_status" ] || [ "$status" -eq "$want_status" ] || fail "exit status $status"
    left=$(cd "$dir" && find . -mindepth 1 ! -name big.txt ! -name big-J.txt ! -name small.txt -printf '%P\n')
    if [ "$how" = ctrl-c ]; then
      [ -z "$left" ] || fail "left behind: $left"
    else
      [ -z "$left" ] || [[ "$left" =~ ^\.tolvern-[0-9a-f]{8}-[0-9]+-[a-z0-9]{8}\.tmp$ ]] || fail "left behind: $left"
    fi
    cli "$dir" --count=40 small.txt || fail "the next run failed: $(cat "$work/err")"
    expect_files "$dir" big.txt="$work/big.txt" big-J.txt="$work/old.txt" small.txt="$work/small.txt" \
      small-J.txt="$work/small-J.txt"
  done
done

# A full drive: a Wine drive T: on a small tmpfs, a fresh one for each case (space
# that Wine's server frees only as it closes a file must not carry over). One file:
# the old output stays and the reason is given. Many: each output is whole or as
# it was, and each file has its status line.
drives=()
trap 'for d in "${drives[@]}"; do umount -l "$d" 2>/dev/null || true; done; rm -f "$WINEPREFIX/dosdevices/t:"' EXIT
fresh_drive() {
  local mount_point=$work/drive-${#drives[@]}
  mkdir "$mount_point"
  mount -t tmpfs -o size=1m tolvern-faults "$mount_point" 2>/dev/null || return 1
  drives+=("$mount_point")
  ln -sfn "$mount_point" "$WINEPREFIX/dosdevices/t:"
  small=$mount_point
}

head -c $((256 << 10)) "$work/big.txt" >"$work/quarter.txt"  # 768 KB out
for mode in "" --ansi; do
  case_name="a full drive${mode:+, ANSI}"
  if ! fresh_drive; then
    echo "faults: no small tmpfs here (needs root): the full drive is not tried"
    break
  fi
  cp "$work/quarter.txt" "$small/big.txt"
  cp "$work/old.txt" "$small/big-J.txt"
  status=0
  cli "$work" $mode --count=1 --yes 'T:\big.txt' || status=$?
  [ $status -eq 1 ] || fail "exit status $status"
  said "空き容量が足りません"
  expect_files "$small" big.txt="$work/quarter.txt" big-J.txt="$work/old.txt"

  case_name="a group that fills the drive${mode:+, ANSI}"
  fresh_drive
  names=()
  for letter in a b c d e; do
    head -c $((40 << 10)) /dev/zero | tr '\0' "$letter" >"$small/$letter.txt"  # 120 KB out
    cp "$work/old.txt" "$small/$letter-J.txt"
    names+=("T:\\$letter.txt")
  done
  head -c $((500 << 10)) /dev/zero >"$small/filler"
  status=0
  # On one core the files are converted one after the other, so that the drive fills
  # in the middle of them; at the same time, each could be cut short.
  taskset_one=(taskset -c "$(taskset -pc $$ | sed 's/.*: *//; s/[,-].*//')")
  (cd "$work" && "${taskset_one[@]}" wine "$exe" $mode --count=1 --yes "${names[@]}" </dev/null 2>"$work/err") ||
    status=$?
  [ $status -eq 1 ] || fail "exit status $status"
  [ "$(grep -c '' "$work/err")" -eq 5 ] || fail "not one status line a file: $(cat "$work/err")"
  whole=0
  for letter in a b c d e; do
    expected_result "$small/$letter.txt" $mode --count=1
    if cmp -s "$small/$letter-J.txt" "$work/expected/in-J.txt"; then
      whole=$((whole + 1))
    else
      cmp -s "$small/$letter-J.txt" "$work/old.txt" || fail "$letter-J.txt is neither whole nor as it was"
    fi
  done
  [ $whole -ge 1 ] && [ $whole -le 4 ] || fail "$whole of 5 written, not some: $(cat "$work/err")"
  left=$(cd "$small" && find . -mindepth 1 ! -name '?.txt' ! -name '?-J.txt' ! -name filler -printf '%P\n')
  [ -z "$left" ] || fail "left behind: $left"
done

[ "$failures" -eq 0 ] && echo "faults: all cases passed"
[ "$failures" -eq 0 ]
