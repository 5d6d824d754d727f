#!/usr/bin/env bash
# The SYNOPSIS of each manual page of tolvern-cli names every option that
# tolvern-cli --help lists. Usage: man-synopsis.sh TOLVERN_CLI PAGE...
set -euo pipefail
cli=$1
shift
options=$(LC_ALL=C.UTF-8 LANGUAGE= "$cli" --help | grep -oE '^  (-[a-z], )?--[a-z0-9-]+' | grep -oE '\-\-?[a-z0-9-]+' | sort -u)
[ "$(wc -l <<<"$options")" -ge 18 ] || { echo "FAIL: --help lists too few options: $options" >&2; exit 1; }
failed=0
for page in "$@"; do
  # The section up to the next heading, with troff's escapes for "-" undone.
  synopsis=$(awk '/^\.SH/ { inside = ($2 == "SYNOPSIS" || $2 == "書式"); next } inside' "$page" | sed 's/\\-/-/g')
  for option in $options; do
    grep -qE -- "(^|[^a-z0-9-])$option([^a-z0-9-]|$)" <<<"$synopsis" ||
      { echo "FAIL: the SYNOPSIS of $page does not name $option" >&2; failed=1; }
  done
done
exit "$failed"
