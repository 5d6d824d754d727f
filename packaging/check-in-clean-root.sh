#!/usr/bin/env bash
# Installs the Debian package into a fresh Debian 12 root made from Debian's
# packages (mmdebstrap, from the network), where no build tool is installed,
# and runs check-installed.sh there. Takes a few minutes and a few hundred MB,
# so it is not part of run-tests. As root. Usage: check-in-clean-root.sh DEB
set -euo pipefail
deb=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
for p in mmdebstrap; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || {
    apt-get -o DPkg::Lock::Timeout=600 update -qq
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "$p"
  }
done
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

# man-db to read the manual pages, Xvfb and xdotool to open the dialog; the rest
# comes with the package.
mmdebstrap --quiet --variant=apt --mode=root --include=man-db,xvfb,xauth,xdotool \
  --customize-hook="copy-in $deb $here/check-installed.sh /tmp" \
  --customize-hook='chroot "$1" /tmp/check-installed.sh /tmp/'"$(basename "$deb")" \
  --customize-hook='for p in build-essential gcc g++ cmake libgtk-3-dev; do
                      s=$(chroot "$1" dpkg-query -W -f="\${db:Status-Status}" "$p" 2>/dev/null || true)
                      if [ "$s" = installed ]; then echo "$p is installed"; exit 1; fi
                    done' \
  bookworm "$root/debian"
echo "the package checks passed in a fresh Debian 12 root"
