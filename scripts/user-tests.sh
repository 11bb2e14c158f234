#!/usr/bin/env bash
# Runs a build's tests as an ordinary user, where the rights root has (to
# write past permission bits, to keep set-id bits) hide nothing. Run as root;
# the build folder is handed to the user for the run and back afterwards.
# Tests that need root (mounting a small disk, dropping rights themselves)
# skip here; they run in the root lanes. Usage: user-tests.sh BUILD [ctest
# arguments]
set -euo pipefail
build=$(realpath "$1")
shift
[ "$(id -u)" -eq 0 ] || { echo "user-tests: run as root, to become the ordinary user" >&2; exit 2; }
[ -f "$build/CTestTestfile.cmake" ] || { echo "user-tests: no build in $build" >&2; exit 2; }
user=nobody
uid=$(id -u "$user")
gid=$(id -g "$user")
as_user=(setpriv --reuid="$uid" --regid="$gid" --clear-groups)

home=$(mktemp -d)
restore() {
  chown -R 0:0 "$build"
  rm -rf "$home"
}
trap restore EXIT
chown -R "$uid:$gid" "$build" "$home"
# Every folder above the build must let the user through.
"${as_user[@]}" test -w "$build" || { echo "user-tests: $user cannot reach $build" >&2; exit 2; }
"${as_user[@]}" \
  env -u DZ_EVERY_TEST_RUNS HOME="$home" TMPDIR="$home" XDG_RUNTIME_DIR="$home" \
  ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
