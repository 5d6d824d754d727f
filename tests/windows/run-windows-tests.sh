#!/usr/bin/env bash
# The Windows stage of ./run-tests (Debian 12, as root): cross-builds the programs
# and the Windows test suites with ./build-windows --tests (build-windows-x64/), runs
# the suites under Wine in a prefix of its own with a Japanese locale, and compares
# tolvern-cli.exe from the zip with the Linux tolvern-cli of build/ on the option
# sets of the CLI's tests (compare-cli.sh), runs the faults around the output
# (faults-cli.sh), and installs and uninstalls the installer (installer-test.sh). Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/../.."

packages=(wine wine64 locales debian-reference-ja unzip gzip libc-bin)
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

gzip -dc /usr/share/debian-reference/debian-reference.ja.txt.gz >"$build/debian-reference.ja.txt"
TOLVERN_DEBIAN_REFERENCE_JA=$(winepath -w "$build/debian-reference.ja.txt")
export TOLVERN_DEBIAN_REFERENCE_JA

# A suite that hangs fails here instead of holding the whole test command (each
# takes seconds).
failed=0
# The phrase marker's helper threads wait on one another by spinning with a yield,
# which under Wine's threads has been seen to wait for ever (about one run in three):
# its cases are left out here until that wait goes.
for suite in engine codepage text run; do
  echo "== $suite suite under Wine"
  filter=()
  [ "$suite" != text ] || filter=(--gtest_filter=-PhraseMarker*)
  if ! timeout 120 /usr/lib/wine/wine64 "$build/bin/${suite}_tests.exe" --gtest_brief=1 "${filter[@]}"; then
    echo "FAILED: ${suite}_tests.exe (or it did not end within 2 minutes)"
    failed=1
  fi
done

echo "== the zip's tolvern-cli.exe against the Linux tolvern-cli"
rm -rf "$build/unzipped"
unzip -q "$zip" -d "$build/unzipped"
for file in tolvern-cli.exe README-Windows.txt licenses/Apache-2.0.txt licenses/Tolvern.txt licenses/utf8proc.txt; do
  [ -f "$build/unzipped"/tolvern-*/"$file" ] || { echo "FAILED: the zip has no $file"; failed=1; }
done
tests/windows/compare-cli.sh build/bin/tolvern-cli "$build"/unzipped/tolvern-*/tolvern-cli.exe "$build/compare" || failed=1

echo "== faults around the output: tolvern-cli.exe under Wine"
tests/windows/faults-cli.sh "$build"/unzipped/tolvern-*/tolvern-cli.exe build/bin/tolvern-cli "$build/faults" || failed=1

echo "== the installer: a silent install and uninstall"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
tests/windows/installer-test.sh "$setup" "$build"/unzipped/tolvern-* "$version" "$build/installer" || failed=1

[ "$failed" -eq 0 ]
