#!/usr/bin/env bash
# The install step of run-tests (tools/install-missing, which run-dialog and
# build-package share) as a user who is not root: without sudo it names the
# missing packages, and only those, and stops before the build; with sudo it
# runs apt-get through sudo and goes on. As root, apt-get runs directly.
# dpkg-query, apt-get, sudo and cmake are stubs that say which packages are
# missing and record their calls; the scripts are copies of the tree's own.
# Usage: install-as-user.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$work/tree/tools" "$work/bin" "$work/log"
cp "$source_dir/run-tests" "$work/tree/"
cp "$source_dir/tools/install-missing" "$work/tree/tools/"
# The few real commands the scripts run, and nothing else: no sudo unless a case adds it.
for tool in bash env id dirname grep cat nproc; do ln -s "$(command -v "$tool")" "$work/bin/$tool"; done

# Two packages run-tests asks for are missing (named in its order).
missing="libgtest-dev xdotool"
cat >"$work/bin/dpkg-query" <<STUB
#!/bin/bash
case " $missing " in *" \${!#} "*) exit 1 ;; esac
echo "install ok installed"
STUB
cat >"$work/bin/apt-get" <<STUB
#!/bin/bash
echo "apt-get as \$(id -u): \$*" >>"$work/log/calls"
STUB
# The build comes after the install step: record that it was reached, and stop.
cat >"$work/bin/cmake" <<STUB
#!/bin/bash
echo "cmake" >>"$work/log/calls"
exit 3
STUB
sudo_stub="#!/bin/bash
echo \"sudo: \$*\" >>\"$work/log/calls\"
exec \"\$@\""
chmod -R a+rX "$work"
chmod 0777 "$work/log"
chmod +x "$work/bin"/* "$work/tree/run-tests" "$work/tree/tools/install-missing"

# Who "nobody" is here: that user under root, the caller otherwise.
user_id=$(id -u)
[ "$user_id" -ne 0 ] || user_id=65534

# Runs run-tests as USER (root or nobody) with or without sudo on the PATH;
# leaves its standard error in $work/err and the calls in $work/log/calls.
run_as() {
  local user=$1 sudo=$2
  rm -f "$work/bin/sudo" "$work/log/calls"
  touch "$work/log/calls"
  chmod 0666 "$work/log/calls"
  if [ "$sudo" = with-sudo ]; then printf '%s\n' "$sudo_stub" >"$work/bin/sudo"; chmod +x "$work/bin/sudo"; fi
  local as=()
  if [ "$user" = nobody ] && [ "$(id -u)" -eq 0 ]; then as=(setpriv --reuid=65534 --regid=65534 --clear-groups); fi
  status=0
  "${as[@]}" /usr/bin/env -i PATH="$work/bin" "$work/tree/run-tests" >/dev/null 2>"$work/err" || status=$?
}

echo "-- not root, no sudo: the message names what is missing, nothing is run"
run_as nobody without-sudo
[ "$status" -ne 0 ] || fail "run-tests went on without the packages"
grep -qx "run-tests: these packages are missing; install them as root: $missing" "$work/err" ||
  fail "the message does not name exactly the missing packages: $(cat "$work/err")"
! grep -q 'Permission denied\|lock file' "$work/err" || fail "apt-get's own error came through: $(cat "$work/err")"
[ ! -s "$work/log/calls" ] || fail "commands ran after the message: $(cat "$work/log/calls")"

echo "-- not root, with sudo: apt-get goes through sudo, then the build starts"
run_as nobody with-sudo
expected="sudo: apt-get -o DPkg::Lock::Timeout=600 update -qq
apt-get as $user_id: -o DPkg::Lock::Timeout=600 update -qq
sudo: env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends $missing
apt-get as $user_id: -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends $missing
cmake"
[ "$(cat "$work/log/calls")" = "$expected" ] || fail "the calls were:
$(cat "$work/log/calls")
expected:
$expected"

if [ "$(id -u)" -eq 0 ]; then
  echo "-- root, sudo there too: apt-get runs directly"
  run_as root with-sudo
  expected="apt-get as 0: -o DPkg::Lock::Timeout=600 update -qq
apt-get as 0: -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends $missing
cmake"
  [ "$(cat "$work/log/calls")" = "$expected" ] || fail "as root the calls were:
$(cat "$work/log/calls")"
fi
echo "the install step works for root and for other users"
