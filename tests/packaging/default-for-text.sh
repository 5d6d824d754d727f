#!/usr/bin/env bash
# Where the desktop puts Tolvern among the applications for plain text, as GLib's
# gio reads the desktop entry and the MIME type in a data folder of their own:
# with a text editor there, the editor stays the default for text/plain and
# Tolvern is one of its other applications; with no editor, Tolvern opens text.
# Usage: default-for-text.sh DESKTOP_ENTRY MIME_XML PROGRAM_FOLDER
set -euo pipefail
entry=$(realpath "$1") mime=$(realpath "$2") programs=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

share=$work/share
mkdir -p "$share/applications" "$share/mime/packages" "$work/home" "$work/config"
cp /usr/share/mime/packages/freedesktop.org.xml "$share/mime/packages/"
cp "$mime" "$share/mime/packages/tolvern.xml"
update-mime-database "$share/mime" >/dev/null 2>&1
cp "$entry" "$share/applications/tolvern.desktop"

# Only this data folder, and no user's choices; gio lists only applications whose
# program is found, so tolvern comes from the build.
in_desktop()
{
  update-desktop-database "$share/applications"
  env -i LC_ALL=C.UTF-8 PATH="$programs:/usr/bin:/bin" HOME="$work/home" XDG_DATA_HOME="$work/home" \
    XDG_CONFIG_HOME="$work/config" XDG_CONFIG_DIRS="$work/config" XDG_DATA_DIRS="$share" "$@"
}
# The list is read whole before grep looks (grep -q leaves at its first match).
registered() { grep -qx $'\t'"$2" <<<"$(sed -n '/^Registered applications:/,/^[^\t]/p' <<<"$1")"; }

answer=$(in_desktop gio mime text/plain)
[ "$(head -n 1 <<<"$answer")" = 'Default application for “text/plain”: tolvern.desktop' ] ||
  fail "with no editor, Tolvern does not open text: $answer"

# The editor's name sorts after Tolvern's, as vim.desktop does; the desktop
# breaks ties between applications of one type by name.
printf '[Desktop Entry]\nType=Application\nName=Editor\nExec=true %%F\nMimeType=text/plain;\n' \
  >"$share/applications/zz-editor.desktop"
for type in text/plain text/x-csrc; do
  answer=$(in_desktop gio mime "$type")
  [ "$(head -n 1 <<<"$answer")" = "Default application for “$type”: zz-editor.desktop" ] ||
    fail "the editor is not the default for $type: $answer"
  registered "$answer" tolvern.desktop || fail "Tolvern is not offered for $type: $answer"
done
answer=$(in_desktop gio mime image/png)
! registered "$answer" tolvern.desktop || fail "Tolvern is offered for pictures: $answer"

exit "$failed"
