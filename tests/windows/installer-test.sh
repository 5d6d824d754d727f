#!/usr/bin/env bash
# The Windows installer under Wine: a silent install for the user alone, its files,
# Start menu entries and registry keys, "Open with" for .txt beside the user's own
# default program (which stays), and a silent uninstall that leaves the registry and
# the user's folders as they were before the install.
#
#   installer-test.sh SETUP_EXE STAGE VERSION WORK_FOLDER
#
# SETUP_EXE is the installer ./build-windows made from the zip's files (STAGE,
# unpacked). The dialog's half of the installer is tried with a second one, made
# from STAGE with a copy of tolvern-cli.exe standing in for tolvern.exe, for as long
# as the build has no dialog. Wine must be set up by the caller (run-windows-tests.sh).
set -euo pipefail
: "${WINEPREFIX:?set Wine up first, as run-windows-tests.sh does}"

setup=$(realpath "$1")
stage=$(realpath "$2")
version=$3
work=$(realpath -m "$4")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
rm -rf "$work"
mkdir -p "$work"
# Wine would otherwise copy every Start menu entry and file type into this
# machine's own desktop menus.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-};winemenubuilder.exe=d"

failures=0
fail() {
  echo "FAILED (installer, $case_name): $*"
  failures=$((failures + 1))
}

users=$WINEPREFIX/drive_c/users/$(id -un)
install_dir=$users/AppData/Local/Programs/Tolvern
install_dir_windows='C:\users\'"$(id -un)"'\AppData\Local\Programs\Tolvern'
start_menu=$users/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tolvern'
application_key='HKCU\Software\Classes\Applications\tolvern.exe'
progid_key='HKCU\Software\Classes\Tolvern.txt'
txt_key='HKCU\Software\Classes\.txt'

# The data of one value ("" for the default one), or nothing with status 1 when the
# key or the value is not there. reg writes to a pipe in the ANSI code page.
reg_value() {
  local key=$1 name=$2 out
  if [ -z "$name" ]; then
    out=$(wine reg query "$key" /ve 2>/dev/null) || return 1
    name='\(既定\)|\(Default\)'
  else
    out=$(wine reg query "$key" /v "$name" 2>/dev/null) || return 1
  fi
  printf '%s\n' "$out" | iconv -f cp932 -t utf-8 | tr -d '\r' | grep -E "^    ($name)    REG_" |
    sed -E 's/^    [^ ]+    REG_[A-Z_]+    ?//'
}

key_exists() { wine reg query "$1" >/dev/null 2>&1; }

expect_value() {
  local key=$1 name=$2 want=$3 got
  got=$(reg_value "$key" "$name") || { fail "no value \"$name\" in $key"; return; }
  [ "$got" = "$want" ] || fail "$key \"$name\" is \"$got\", not \"$want\""
}

# What the install may change and the uninstall must put back: the user's registry
# (exported, as text) and the user's folders, Temp excepted.
snapshot() {
  wine reg export HKCU "$work/hkcu.reg" /y >/dev/null
  iconv -f utf-16 -t utf-8 "$work/hkcu.reg" | tr -d '\r' >"$1.reg"
  (cd "$users" && find . -path ./AppData/Local/Temp -prune -o -print | sort) >"$1.files"
}

check_installed() {
  local with_dialog=$1
  (cd "$stage" && find . -type f) | while read -r file; do
    cmp -s "$stage/$file" "$install_dir/$file" || echo "$file"
  done >"$work/differs"
  [ ! -s "$work/differs" ] || fail "not installed as built: $(tr '\n' ' ' <"$work/differs")"
  [ -f "$install_dir/uninstall.exe" ] || fail "no uninstall.exe"

  local entry=$start_menu/Tolvern.lnk readme=$start_menu/Tolvern\ README.lnk
  if [ -f "$entry" ] && [ -f "$readme" ]; then
    strings -el "$readme" | grep -q 'README-Windows.txt' || fail "the README entry leads elsewhere"
    if [ "$with_dialog" = yes ]; then
      strings -el "$entry" | grep -qx 'tolvern.exe' || fail "the Start menu entry does not open tolvern.exe"
    else
      strings -el "$entry" | grep -qx 'cmd.exe' && strings -el "$entry" | grep -q 'tolvern-cli.exe --help' ||
        fail "the Start menu entry does not open a command prompt with tolvern-cli.exe"
    fi
  else
    fail "no Start menu entries"
  fi

  expect_value "$uninstall_key" DisplayName Tolvern
  expect_value "$uninstall_key" DisplayVersion "$version"
  expect_value "$uninstall_key" Publisher "Tolvern developers"
  expect_value "$uninstall_key" UninstallString "\"$install_dir_windows\\uninstall.exe\""
  expect_value "$uninstall_key" NoModify 0x1
  expect_value "$uninstall_key" NoRepair 0x1

  local command="\"$install_dir_windows\\tolvern.exe\" \"%1\""
  if [ "$with_dialog" = yes ]; then
    expect_value "$application_key\\SupportedTypes" .txt ""
    expect_value "$application_key\\shell\\open\\command" "" "$command"
    expect_value "$txt_key\\OpenWithProgids" Tolvern.txt ""
    expect_value "$progid_key\\shell\\open\\command" "" "$command"
  else
    ! key_exists "$application_key" || fail "\"Open with\" offers a program that is not installed"
    ! key_exists "$progid_key" || fail "a ProgID for a program that is not installed"
  fi
  # The user's default program for .txt is theirs.
  expect_value "$txt_key" "" txtfile
}

# The uninstaller as Apps runs it copies itself out of the folder and runs the copy
# on it (_?=), which then goes on alone; the test runs such a copy itself to wait
# for it.
uninstall() {
  cp "$install_dir/uninstall.exe" "$work/uninstall-copy.exe"
  wine "$work/uninstall-copy.exe" /S "_?=$install_dir_windows" || fail "the uninstaller failed"
}

try_installer() {
  local exe=$1 with_dialog=$2
  # The user's own default program for .txt, which the installer must leave alone.
  wine reg add "$txt_key" /ve /d txtfile /f >/dev/null
  snapshot "$work/before"
  wine "$exe" /S || fail "the silent install failed"
  check_installed "$with_dialog"
  uninstall
  [ ! -e "$install_dir" ] || fail "left in the install folder: $(cd "$install_dir" && find . | tr '\n' ' ')"
  snapshot "$work/after"
  diff "$work/before.reg" "$work/after.reg" >"$work/reg.diff" || fail "the registry differs after the uninstall: $(head -c 600 "$work/reg.diff")"
  diff "$work/before.files" "$work/after.files" >"$work/files.diff" || fail "files differ after the uninstall: $(head -c 600 "$work/files.diff")"
  expect_value "$txt_key" "" txtfile
  wine reg delete "$txt_key" /f >/dev/null
}

case_name="the build's installer"
try_installer "$setup" "$([ -f "$stage/tolvern.exe" ] && echo yes || echo no)"

if [ ! -f "$stage/tolvern.exe" ]; then
  case_name="an installer with the dialog"
  cp -r "$stage" "$work/stage-with-dialog"
  cp "$stage/tolvern-cli.exe" "$work/stage-with-dialog/tolvern.exe"
  stage=$work/stage-with-dialog
  "$source_dir/packaging/windows/make-setup.sh" "$stage" "$version" "$work/setup-with-dialog.exe"
  try_installer "$work/setup-with-dialog.exe" yes
fi

# Files of the user's own in the install folder stay, and the folder with them.
case_name="a file of the user's in the folder"
wine "$setup" /S || fail "the silent install failed"
echo notes >"$install_dir/notes.txt"
uninstall
[ "$(cd "$install_dir" 2>/dev/null && find . -mindepth 1)" = ./notes.txt ] || fail "the folder does not hold only the user's file"
# As the prefix was: the folder of programs the install made goes too.
rm -rf "$install_dir"
rmdir "$(dirname "$install_dir")"

[ "$failures" -eq 0 ] && echo "installer: all cases passed"
[ "$failures" -eq 0 ]
