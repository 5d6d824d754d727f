#!/usr/bin/env bash
# Every apt-get that the tree's scripts run waits up to 10 minutes for the dpkg
# lock that another apt-get or a desktop's updater may hold, instead of failing.
# Usage: apt-waits-for-lock.sh SOURCE_DIR
set -euo pipefail
cd "$1"
scripts=(run-tests run-dialog build-package packaging/*.sh bench/*.sh tools/check-run-dialog tools/install-missing)
# Lines that run apt-get (comments and messages that name it left out).
runs=$(grep -nE '(^|[[:space:](])apt-get([[:space:])]|$)' "${scripts[@]}" |
       grep -vE '^[^:]+:[0-9]+:[[:space:]]*#|echo |fail ' || true)
[ -n "$runs" ] || { echo "FAIL: no apt-get found in ${scripts[*]}" >&2; exit 1; }
waiting=$(grep -v -- '-o DPkg::Lock::Timeout=600' <<<"$runs" || true)
[ -z "$waiting" ] || { echo "FAIL: apt-get without the lock timeout:" >&2; echo "$waiting" >&2; exit 1; }
echo "$runs"
