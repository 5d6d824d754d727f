#!/usr/bin/env bash
# Checks the Debian package (Debian 12, as root): lints it, checks what it
# depends on, validates its desktop entry and AppStream metadata, then installs,
# uses and removes it on this machine (check-installed.sh). Usage: check-package.sh DEB
set -euo pipefail
deb=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "check-package: $*" >&2; exit 1; }

echo "-- lintian"
# No error and no warning today. The one tag of the info level that is kept:
# binary-has-unneeded-section (CPack strips with strip's defaults, which keep
# .comment). No hardening tag: ./build-package takes dpkg-buildflags.
status=0
lintian --display-info --fail-on error,warning "$deb" >"$work/lintian" 2>&1 || status=$?
grep -v 'running with root privileges' "$work/lintian" || true
[ "$status" -eq 0 ] || fail "lintian found errors or warnings"
! grep -q 'hardening-' "$work/lintian" || fail "the programs lack Debian's hardening flags"

echo "-- the control fields"
# Each field's package names, one a line (versions and alternatives left out).
names() { dpkg-deb -f "$deb" "$1" | tr ',|' '\n\n' | sed 's/([^)]*)//; s/^ *//; s/ *$//'; }
for p in fonts-ipafont-mincho librsvg2-common adwaita-icon-theme; do
  names Depends | grep -qx "$p" || fail "the package does not depend on $p: $(dpkg-deb -f "$deb" Depends)"
done
names Recommends | grep -qx bash-completion ||
  fail "the package does not recommend bash-completion: $(dpkg-deb -f "$deb" Recommends)"

echo "-- the package's desktop entry and AppStream metadata"
dpkg-deb -x "$deb" "$work/tree"
desktop-file-validate "$work/tree/usr/share/applications/tolvern.desktop"
grep -qx 'Exec=tolvern %f' "$work/tree/usr/share/applications/tolvern.desktop" || fail "the desktop entry takes no file"
grep -qx 'MimeType=application/x-tolvern-input;' "$work/tree/usr/share/applications/tolvern.desktop" ||
  fail "the desktop entry declares no type"
grep -q '<sub-class-of type="application/x-tolvern-input"/>' "$work/tree/usr/share/mime/packages/tolvern.xml" ||
  fail "plain text is not a kind of the type the desktop entry declares"
appstreamcli validate --no-net "$work/tree/usr/share/metainfo/org.tolvern.Tolvern.metainfo.xml"

echo "-- no test code in the programs"
# The test builds' layout check is asked for through this variable.
! grep -q TOLVERN_LAYOUT_CHECK "$work/tree/usr/bin/tolvern" || fail "tolvern holds the test builds' layout check"

"$(dirname "$0")"/check-installed.sh "$deb"
