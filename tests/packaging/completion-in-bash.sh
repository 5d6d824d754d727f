#!/usr/bin/env bash
# Tab completion of tolvern-cli in a real interactive bash, typed into it through
# tmux as a person types: values after "=", and file names with spaces and
# Japanese characters as one word. Usage: completion-in-bash.sh COMPLETION_FILE
set -euo pipefail
completion=$(realpath "$1")
work=$(mktemp -d)
sock=$work/tmux.sock
# The shell is killed with the server, and may still be writing into the folder as
# it goes: the folder is removed once nothing is left in it to write.
cleanup()
{
  tmux -S "$sock" kill-server 2>/dev/null || true
  for _ in $(seq 50); do rm -rf "$work" 2>/dev/null && return; sleep 0.1; done
  rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/files"
touch "$work/files/my notes.txt" "$work/files/日本語 メモ.txt" "$work/files/other.txt"

failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

tmux -S "$sock" -u new-session -d -x 200 -y 30 \
  env -i HOME="$work" HISTFILE= TERM=xterm LC_ALL=C.UTF-8 PS1='$ ' bash --norc --noprofile -i
tmux -S "$sock" send-keys -l "source '$completion'; cd '$work/files'; clear; echo ready"
tmux -S "$sock" send-keys Enter

# The line the cursor is on, without the prompt.
current_line()
{
  local y
  y=$(tmux -S "$sock" display-message -p '#{cursor_y}')
  tmux -S "$sock" capture-pane -p -S "$y" -E "$y" | sed -e 's/^\$ //' -e 's/ *$//'
}

# Keys typed before readline waits for them would be echoed by the terminal.
for _ in $(seq 100); do
  [ "$(tmux -S "$sock" capture-pane -p | sed '/^$/d')" = $'ready\n$' ] && break
  sleep 0.1
done

# Types `typed`, then each key of the rest, and expects the line to read
# `expected` (trailing spaces are not compared; bash adds one after a whole word).
expect_line()
{
  local typed=$1 expected=$2
  shift 2
  tmux -S "$sock" send-keys -l "$typed"
  for key in "$@"; do tmux -S "$sock" send-keys "$key"; done
  local line=
  for _ in $(seq 50); do
    line=$(current_line)
    [ "$line" = "$expected" ] && break
    sleep 0.1
  done
  [ "$line" = "$expected" ] || fail "'$typed' then $*: the line reads '$line', not '$expected'"
  tmux -S "$sock" send-keys C-c
  sleep 0.2
  tmux -S "$sock" send-keys -l "clear"
  tmux -S "$sock" send-keys Enter
  sleep 0.2
}

expect_line "tolvern-cli --output-encoding=u" "tolvern-cli --output-encoding=utf-8" Tab
expect_line "tolvern-cli --output-encoding u" "tolvern-cli --output-encoding utf-8" Tab
expect_line "tolvern-cli --newline=c" "tolvern-cli --newline=crlf" Tab
expect_line "tolvern-cli --input-encoding=e" "tolvern-cli --input-encoding=euc-jp" Tab
expect_line "tolvern-cli --kinsoku=s" "tolvern-cli --kinsoku=strict" Tab
expect_line "tolvern-cli --mark-p" "tolvern-cli --mark-phrases=" Tab
expect_line "tolvern-cli --phrase-model=oth" "tolvern-cli --phrase-model=other.txt" Tab
expect_line "tolvern-cli --kinsoku=l" "tolvern-cli --kinsoku=loose" Tab
expect_line "tolvern-cli --new" "tolvern-cli --newline=lf" Tab l Tab
expect_line "tolvern-cli --ke" "tolvern-cli --keep-line-ends" Tab
expect_line "tolvern-cli --qu" "tolvern-cli --quiet" Tab
expect_line "tolvern-cli --yes my" 'tolvern-cli --yes my\ notes.txt' Tab
expect_line "tolvern-cli 日本" 'tolvern-cli 日本語\ メモ.txt' Tab
expect_line "tolvern-cli --kinsoku 日" 'tolvern-cli --kinsoku 日本語\ メモ.txt' Tab
# After "=" of an option that takes a value, no file is offered.
expect_line "tolvern-cli --count=o" "tolvern-cli --count=o" Tab
expect_line "tolvern-cli --newline=o" "tolvern-cli --newline=o" Tab

# Both values of --newline are listed after "=" and a second Tab.
tmux -S "$sock" send-keys -l "tolvern-cli --newline="
tmux -S "$sock" send-keys Tab Tab
listed=
for _ in $(seq 50); do
  listed=$(tmux -S "$sock" capture-pane -p)
  grep -Eq '^crlf +lf *$' <<<"$listed" && break
  sleep 0.1
done
grep -Eq '^crlf +lf *$' <<<"$listed" || fail "--newline= with two Tabs lists no values: $listed"

exit "$failed"
