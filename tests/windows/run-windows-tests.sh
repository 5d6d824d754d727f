#!/usr/bin/env bash
# The Windows stage of ./run-tests (Debian 12, as root): cross-builds the programs
# and the Windows test suites with ./build-windows --tests (build-windows-x64/), runs
# the suites under Wine in a prefix of its own with a Japanese locale, and compares
# tolvern-cli.exe from the zip with the Linux tolvern-cli of build/ on the option
# sets of the CLI's tests (compare-cli.sh), runs the faults around the output
# (faults-cli.sh), installs and uninstalls the installer (installer-test.sh), and
# checks the dialog tolvern.exe: its resources (check-resources.py), its layout as
# user32 makes it (dialog_layout_tests) and its use end to end on a display
# (dialog-under-wine.sh, with the drag source of build/). Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/../.."

packages=(wine wine64 locales debian-reference-ja unzip gzip libc-bin
          xvfb xauth x11-utils xdotool openbox imagemagick fonts-ipafont-mincho python3-pefile)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  apt=(apt-get -o DPkg::Lock::Timeout=600)
  "${apt[@]}" update -qq
  DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi
locale -a | grep -qi '^ja_JP\.utf-\?8$' || localedef -i ja_JP -f UTF-8 ja_JP.UTF-8

built=$(./build-windows --tests)
zip=$(sed -n 1p <<<"$built")
setup=$(sed -n 2p <<<"$built")
build=build-windows-x64

# Wine's own prefix, made afresh; Japanese, so that the ANSI code page is 932 and
# the interface language Japanese.
export WINEPREFIX=$PWD/$build/wine-prefix WINEDLLOVERRIDES=mscoree,mshtml= WINEDEBUG=-all
export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 LANGUAGE=
wineserver -k 2>/dev/null || true
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
# One Wine server for the whole stage, ended with it.
wineserver -p
trap 'wineserver -k || true' EXIT
wineboot -i >/dev/null 2>&1
# The dialog's face, ＭＳ Ｐ明朝, is drawn with the proportional Mincho Debian has.
wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'ＭＳ Ｐ明朝' /t REG_SZ /d IPAPMincho /f >/dev/null 2>&1

gzip -dc /usr/share/debian-reference/debian-reference.ja.txt.gz >"$build/debian-reference.ja.txt"
TOLVERN_DEBIAN_REFERENCE_JA=$(winepath -w "$build/debian-reference.ja.txt")
export TOLVERN_DEBIAN_REFERENCE_JA

# A suite that hangs fails here instead of holding the whole test command (each
# takes seconds).
failed=0
for suite in engine codepage text run; do
  echo "== $suite suite under Wine"
  if ! timeout 120 /usr/lib/wine/wine64 "$build/bin/${suite}_tests.exe" --gtest_brief=1; then
    echo "FAILED: ${suite}_tests.exe (or it did not end within 2 minutes)"
    failed=1
  fi
done

echo "== the zip's tolvern-cli.exe against the Linux tolvern-cli"
rm -rf "$build/unzipped"
unzip -q "$zip" -d "$build/unzipped"
for file in tolvern-cli.exe tolvern.exe README-Windows.txt licenses/Apache-2.0.txt licenses/Tolvern.txt licenses/utf8proc.txt; do
  [ -f "$build/unzipped"/tolvern-*/"$file" ] || { echo "FAILED: the zip has no $file"; failed=1; }
done
tests/windows/compare-cli.sh build/bin/tolvern-cli "$build"/unzipped/tolvern-*/tolvern-cli.exe "$build/compare" || failed=1

echo "== the dialog tolvern.exe: its resources, its layout under Wine, its use on a display"
dialog_exe=$(ls "$build"/unzipped/tolvern-*/tolvern.exe)
tests/windows/check-resources.py "$dialog_exe" app/res/Tolvern.ico || failed=1
if ! timeout 120 xvfb-run -a -s "-screen 0 1024x768x24" /usr/lib/wine/wine64 "$build/bin/dialog_layout_tests.exe" --gtest_brief=1; then
  echo "FAILED: dialog_layout_tests.exe (or it did not end within 2 minutes)"
  failed=1
fi
timeout 300 tests/windows/dialog-under-wine.sh build/bin/tolvern-cli build/tests/gtk/tolvern-drag-source \
  "$dialog_exe" "$build/dialog-e2e" "$build" || failed=1

# The faults end the Wine server among other things, and the desktop it starts again
# afterwards for programs without a display has none: the dialog's checks come first.
echo "== faults around the output: tolvern-cli.exe under Wine"
tests/windows/faults-cli.sh "$build"/unzipped/tolvern-*/tolvern-cli.exe build/bin/tolvern-cli "$build/faults" || failed=1

echo "== the installer: a silent install and uninstall"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
tests/windows/installer-test.sh "$setup" "$build"/unzipped/tolvern-* "$version" "$build/installer" || failed=1

[ "$failed" -eq 0 ]
