#!/usr/bin/env bash
# tolvern.exe end to end under Wine, on an X server of its own (Xvfb) with a window
# manager (openbox), driven as a person would with xdotool: two files dragged from an
# X window (tolvern-drag-source of the Linux build), one with a Japanese name and one
# named é😀.txt, which code page 932 cannot write; the count typed, "。で改行" ticked,
# Enter; each -J file must be the Linux tolvern-cli's, byte for byte. Then the
# overwrite question, answered いいえ (the file stays) and はい with Enter (its default),
# and Esc, which ends the program. Leaves screenshots of the dialog and the question.
#
#   dialog-under-wine.sh LINUX_CLI DRAG_SOURCE TOLVERN_EXE WORK_DIR SCREENSHOT_DIR
#
# WINEPREFIX and the Japanese locale come from the caller (run-windows-tests.sh), as
# does the prefix's font for the dialog's face.
set -euo pipefail
cli=$(realpath "$1") drag_source=$(realpath "$2") exe=$(realpath "$3") work=$(realpath -m "$4") shots=$(realpath -m "$5")
title='指定の文字数で改行'
japanese=日本語テスト.txt
emoji=é😀.txt

fail() {
  echo "FAILED: $*"
  exit 1
}
# Polls until the command succeeds; at most `tries` tenths of a second (a bound on
# waiting, which fails the test only when the program never gets there).
wait_for() {
  local tries=$1
  shift
  for ((i = 0; i < tries; i++)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}
children=()
cleanup() { for pid in "${children[@]}"; do kill "$pid" 2>/dev/null || true; done; }
trap cleanup EXIT

rm -rf "$work"
mkdir -p "$work/expected" "$shots"
text='吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした所でニャーニャー泣いていた事だけは記憶している。吾輩はここで始めて人間というものを見た。'
for name in "$japanese" "$emoji"; do
  printf '%s\r\n%s\r\n' "$text" "$text" >"$work/$name"
  cp "$work/$name" "$work/expected/$name"
  "$cli" --count=40 --full-stop --utf8 --yes -q "$work/expected/$name"
done

# The X server picks a free display and names it once it is ready.
Xvfb -displayfd 9 -screen 0 1024x768x24 -noreset 9>"$work/display" 2>/dev/null &
children+=($!)
wait_for 100 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=:$(cat "$work/display")
openbox >/dev/null 2>&1 &
children+=($!)
wait_for 100 xprop -root -f _NET_SUPPORTING_WM_CHECK 32x ' $0' _NET_SUPPORTING_WM_CHECK -notype \
  || fail "openbox did not start"

find_window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }
window_shown() { [ -n "$(find_window "$1")" ]; }
window_gone() { [ -z "$(find_window "$1")" ]; }

(cd "$work" && exec wine "$exe") &
wine_pid=$!
children+=($wine_pid)
wait_for 300 window_shown "^$title\$" || fail "the dialog did not open"
dialog=$(find_window "^$title\$")
eval "$(xdotool getwindowgeometry --shell "$dialog")"
centre_x=$((X + WIDTH / 2)) centre_y=$((Y + HEIGHT / 2))

# Drags one file from the drag source at the top-left corner onto the dialog's middle.
drop() {
  "$drag_source" "$1" >"$work/drag.log" 2>&1 &
  local source=$!
  wait_for 100 grep -qx ready "$work/drag.log" || fail "the drag source did not open"
  xdotool mousemove 60 60 mousedown 1
  for step in 1 2 3 4 5 6; do
    xdotool mousemove $((60 + (centre_x - 60) * step / 6)) $((60 + (centre_y - 60) * step / 6))
    sleep 0.1  # the drop handshake needs motion events apart
  done
  xdotool mouseup 1
  wait "$source" || fail "the drop of $1 was not taken"
}
focus_dialog() { xdotool windowactivate --sync "$dialog"; }
same_as_expected() { cmp -s "$work/expected/${1%.txt}-J.txt" "$work/${1%.txt}-J.txt"; }

echo "-- drop $japanese, type 40, tick 。で改行, Enter"
drop "$work/$japanese"
focus_dialog
# The count box has the focus from the start; Tab goes on to the first check box.
xdotool type 40
xdotool key Tab space Return
wait_for 100 same_as_expected "$japanese" || fail "${japanese%.txt}-J.txt is not the Linux tolvern-cli's"

echo "-- drop $emoji, Enter"
drop "$work/$emoji"
focus_dialog
xdotool key Return
wait_for 100 same_as_expected "$emoji" || fail "${emoji%.txt}-J.txt is not the Linux tolvern-cli's"
import -frame -window "$dialog" "$shots/tolvern-dialog-wine.png"

echo "-- the overwrite question: いいえ keeps the file, はい (Enter, its default) replaces it"
output="$work/${emoji%.txt}-J.txt"
printf 'old\r\n' >"$output"
ask() {
  focus_dialog
  xdotool key Return
  wait_for 100 window_shown '^tolvern$' || fail "no question captioned tolvern came"
}
ask
import -window root "$shots/tolvern-question-wine.png"
xdotool key Tab Return  # from はい, which has the focus, to いいえ
wait_for 100 window_gone '^tolvern$' || fail "いいえ did not close the question"
ask  # the run before has ended once the next question comes
[ "$(cat "$output")" = $'old\r' ] || fail "いいえ replaced the file"
xdotool key Return
wait_for 100 same_as_expected "$emoji" || fail "はい did not replace the file with the run's result"

echo "-- Esc ends the program"
focus_dialog
xdotool key Escape
wait_for 100 window_gone "^$title\$" || fail "Esc did not close the dialog"
wait "$wine_pid" || fail "tolvern.exe did not exit with status 0"
echo "screenshots: $shots/tolvern-dialog-wine.png, $shots/tolvern-question-wine.png"
