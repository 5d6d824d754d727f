#!/usr/bin/env bash
# Installs the Debian package with apt-get, checks the installed files against
# the expected list, uses the installed programs and manual pages, removes the
# package and checks that nothing is left (Debian 12, as root). It needs only
# what a desktop has, so it runs as well in a fresh root without build tools.
# Usage: check-installed.sh DEB
set -euo pipefail
deb=$(realpath "$1")
work=$(mktemp -d)
# Another apt-get may hold the lock: wait for it.
apt=(apt-get -o DPkg::Lock::Timeout=600)
# A check that fails after the install removes the package again, so that the next
# run does not find it installed already.
installed_here=false
clean_up() {
  rm -rf "$work"
  if $installed_here; then
    DEBIAN_FRONTEND=noninteractive "${apt[@]}" remove -y -qq tolvern >/dev/null 2>&1 ||
      echo "check-installed: could not remove tolvern after the failure" >&2
  fi
}
trap clean_up EXIT

fail() { echo "check-installed: $*" >&2; exit 1; }

# Every file the package installs, as dpkg -L lists them (folders left out).
expected_files="/usr/bin/tolvern
/usr/bin/tolvern-cli
/usr/share/applications/tolvern.desktop
/usr/share/bash-completion/completions/tolvern-cli
/usr/share/doc/tolvern/changelog.gz
/usr/share/doc/tolvern/copyright
/usr/share/icons/hicolor/128x128/apps/tolvern.png
/usr/share/icons/hicolor/48x48/apps/tolvern.png
/usr/share/locale/ja/LC_MESSAGES/tolvern-cli.mo
/usr/share/man/ja/man1/tolvern-cli.1.gz
/usr/share/man/ja/man1/tolvern.1.gz
/usr/share/man/man1/tolvern-cli.1.gz
/usr/share/man/man1/tolvern.1.gz
/usr/share/metainfo/org.tolvern.Tolvern.metainfo.xml
/usr/share/mime/packages/tolvern.xml"

echo "-- install with apt-get"
if dpkg-query -W -f='${Status}' tolvern 2>/dev/null | grep -q "install ok installed"; then
  fail "tolvern is installed already; remove it first"
fi
installed_here=true
DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y -qq --no-install-recommends "$deb" >/dev/null
installed=$(dpkg -L tolvern | while read -r f; do [ -d "$f" ] || echo "$f"; done | sort)
diff <(echo "$expected_files" | sort) <(echo "$installed") || fail "dpkg -L differs from the expected files"

# File managers offer "Open with" from the cache that desktop-file-utils keeps,
# and know the kinds of text from the MIME database that shared-mime-info builds.
if command -v update-desktop-database >/dev/null; then
  grep -q '^application/x-tolvern-input=.*tolvern\.desktop' /usr/share/applications/mimeinfo.cache ||
    fail "the desktop's cache does not offer tolvern for its type"
fi
if command -v update-mime-database >/dev/null; then
  grep -qx 'text/plain application/x-tolvern-input' /usr/share/mime/subclasses ||
    fail "the MIME database does not make plain text a kind of tolvern's type"
fi
if command -v gio >/dev/null; then
  # Read whole before grep looks: grep -q leaves at its first match, and a program
  # still writing then dies of SIGPIPE, which pipefail takes for a failure.
  offered=$(gio mime text/plain)
  grep -qx $'\ttolvern.desktop' <<<"$offered" || fail "gio does not offer tolvern for text/plain"
fi

echo "-- the installed programs"
version_text=$(/usr/bin/tolvern-cli --version)
[ "$(head -n 1 <<<"$version_text")" = "tolvern-cli $(dpkg-query -W -f='${Version}' tolvern)" ] ||
  fail "tolvern-cli --version does not give the package's version"
grep -q "Apache License, Version 2.0" <<<"$version_text" ||
  fail "tolvern-cli --version does not give the licence of the built-in phrase model"
printf '\xef\xbb\xbfあいうえおかき\r\nくけ' > "$work/memo.txt"
(cd "$work" && /usr/bin/tolvern-cli --count=3 --keep-line-ends memo.txt)
printf 'あいう\r\nえおか\r\nき\r\nくけ' | iconv -f UTF-8 -t CP932 > "$work/expected.txt"
cmp "$work/memo-J.txt" "$work/expected.txt" || fail "the installed tolvern-cli converted wrongly"
# The installed catalogue: LANGUAGE picks Japanese in the C.UTF-8 locale, which
# every Debian machine has.
japanese_help=$(LC_ALL=C.UTF-8 LANGUAGE=ja /usr/bin/tolvern-cli --help)
grep -q '^使い方: tolvern-cli' <<<"$japanese_help" ||
  fail "the installed tolvern-cli does not find its Japanese messages"
env -u DISPLAY -u WAYLAND_DISPLAY LC_ALL=C.UTF-8 LANGUAGE= /usr/bin/tolvern 2>"$work/no-display" &&
  fail "tolvern started without a display"
grep -q display "$work/no-display" || fail "tolvern without a display did not say why"
env -u DISPLAY -u WAYLAND_DISPLAY LC_ALL=C.UTF-8 LANGUAGE=ja /usr/bin/tolvern 2>"$work/no-display" || true
grep -q 'ディスプレイがありません' "$work/no-display" || fail "tolvern without a display did not say why in Japanese"

# Where an X server can be had (here, or in the fresh root that check-in-clean-root.sh
# makes), the dialog opens and draws with what the package depends on, without a
# warning of GTK's (such as a theme picture it cannot load).
if command -v xvfb-run >/dev/null && command -v xdotool >/dev/null; then
  echo "-- the installed dialog on a display"
  xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    NO_AT_BRIDGE=1 /usr/bin/tolvern 2>"$1" &
    for _ in $(seq 100); do
      window=$(xdotool search --onlyvisible --pid $! --name "^指定の文字数で改行$" | head -n 1)
      [ -n "$window" ] && break
      sleep 0.1
    done
    [ -n "$window" ] && sleep 1  # let it paint
    kill $!
    [ -n "$window" ]' _ "$work/dialog-said" || fail "the installed dialog did not open on Xvfb"
  [ ! -s "$work/dialog-said" ] || fail "the installed dialog said: $(cat "$work/dialog-said")"
fi

echo "-- bash completion"
offered=$(bash -c 'source /usr/share/bash-completion/completions/tolvern-cli
                   COMP_WORDS=(tolvern-cli --ke); COMP_CWORD=1; _tolvern_cli; echo "${COMPREPLY[*]}"')
[ "$offered" = "--keep-line-ends" ] || fail "bash completion offers '$offered' for --ke"

echo "-- the manual pages"
# Rendered in UTF-8: the pages name the dialog's Japanese controls, which an
# ASCII terminal cannot show.
for page in /usr/share/man/man1/tolvern.1.gz /usr/share/man/man1/tolvern-cli.1.gz \
            /usr/share/man/ja/man1/tolvern.1.gz /usr/share/man/ja/man1/tolvern-cli.1.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man -l $page warns: $warnings"
  [ "$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null | wc -l)" -gt 20 ] || fail "$page renders nearly empty"
done

echo "-- remove"
DEBIAN_FRONTEND=noninteractive "${apt[@]}" remove -y -qq tolvern >/dev/null
installed_here=false
left=$(echo "$expected_files" | while read -r f; do [ ! -e "$f" ] || echo "$f"; done)
[ -z "$left" ] || fail "left behind after removal: $left"
if dpkg-query -W -f='${db:Status-Status}\n' tolvern 2>/dev/null | grep -qv '^not-installed$'; then
  fail "dpkg still holds tolvern after removal: $(dpkg-query -W -f='${db:Status-Status}' tolvern)"
fi
echo "the package checks passed"
