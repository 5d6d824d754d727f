#!/usr/bin/env bash
# Checks the Debian package (Debian 12, as root): lints it, validates its desktop
# entry and AppStream metadata, then installs, uses and removes it on this
# machine (check-installed.sh). Usage: check-package.sh DEB
set -euo pipefail
deb=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "check-package: $*" >&2; exit 1; }

echo "-- lintian"
# No error and no warning today. Tags of the info level that are kept:
# hardening-no-bindnow and hardening-no-fortify-functions when the package comes
# from the test build, which takes the project's flags (./build-package on its
# own builds with dpkg-buildflags), and binary-has-unneeded-section (CPack strips
# with strip's defaults, which keep .comment).
status=0
lintian --fail-on error,warning "$deb" >"$work/lintian" 2>&1 || status=$?
grep -v 'running with root privileges' "$work/lintian" || true
[ "$status" -eq 0 ] || fail "lintian found errors or warnings"

echo "-- the package's desktop entry and AppStream metadata"
dpkg-deb -x "$deb" "$work/tree"
desktop-file-validate "$work/tree/usr/share/applications/tolvern.desktop"
grep -qx 'Exec=tolvern %f' "$work/tree/usr/share/applications/tolvern.desktop" || fail "the desktop entry takes no file"
grep -qx 'MimeType=text/plain;' "$work/tree/usr/share/applications/tolvern.desktop" || fail "the desktop entry declares no type"
appstreamcli validate --no-net "$work/tree/usr/share/metainfo/org.tolvern.Tolvern.metainfo.xml"

"$(dirname "$0")"/check-installed.sh "$deb"
