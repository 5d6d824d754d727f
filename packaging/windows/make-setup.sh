#!/usr/bin/env bash
# Builds the Windows installer from the files of the zip with makensis:
#
#   make-setup.sh STAGE VERSION OUTFILE
#
# STAGE is the folder that holds what is installed (the zip's files, unpacked;
# tolvern.exe among them where the build has the dialog). The list of files the
# installer writes and its uninstaller removes is made here from STAGE, so that the
# two always agree.
set -euo pipefail
stage=$(realpath "$1")
version=$2
outfile=$(realpath -m "$3")
here=$(cd "$(dirname "$0")" && pwd)

files=$(mktemp --suffix=.nsh)
trap 'rm -f "$files"' EXIT
# NSIS paths take backslashes; the folders are removed deepest first, and only
# when empty.
{
  echo '!macro InstallFiles'
  (cd "$stage" && find . -type f | sort) | while read -r path; do
    dir=$(dirname "${path#./}")
    [ "$dir" = . ] && out='$INSTDIR' || out="\$INSTDIR\\${dir//\//\\}"
    echo "  SetOutPath \"$out\""
    echo "  File \"$stage/${path#./}\""
  done
  echo '!macroend'
  echo '!macro RemoveFiles'
  (cd "$stage" && find . -type f | sort) | while read -r path; do
    rel=${path#./}
    echo "  Delete \"\$INSTDIR\\${rel//\//\\}\""
  done
  (cd "$stage" && find . -mindepth 1 -type d | sort -r) | while read -r path; do
    rel=${path#./}
    echo "  RMDir \"\$INSTDIR\\${rel//\//\\}\""
  done
  echo '!macroend'
} >"$files"

size_kb=$(du -sk "$stage" | cut -f1)
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$stage" -DFILES="$files" \
  -DSIZE_KB="$size_kb" -DOUTFILE="$outfile" "$here/tolvern.nsi" >&2
