#!/usr/bin/env bash
# Runs the cross-built tests (scripts/cross-build.sh) under Wine, in a fresh
# prefix with two test drives: S: on another file system than the build
# folder, T: a tiny disk that fills, on a virtual display of their own (a
# window cannot be made without one). Usage: wine-tests.sh [build-win [ctest
# arguments]]
set -euo pipefail
build=$(realpath "${1:-build-win}")
shift || true
[ -f "$build/CTestTestfile.cmake" ] || { echo "wine-tests: no cross build in $build (scripts/cross-build.sh)" >&2; exit 2; }
source "$(dirname "$0")/wine-prefix.sh"
source "$(dirname "$0")/as-root.sh"
wine_prefix_use "$build/wine-prefix"

drives=$build/wine-drives
mounted=()
other_dir=
display_pid=
cleanup() {
  wine_prefix_end
  [ -z "$display_pid" ] || kill "$display_pid" 2>/dev/null || true
  for dir in "${mounted[@]}"; do "${as_root[@]}" umount "$dir" || true; done
  [ -z "$other_dir" ] || rm -rf "$other_dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Leftovers of a run that was killed: its server, its prefix, its mounts.
wine_prefix_fresh
for dir in "$drives"/*; do
  if mountpoint -q "$dir"; then "${as_root[@]}" umount "$dir"; fi
done
rm -rf "$drives"
mkdir -p "$drives/s" "$drives/t"

mount_tmpfs() {
  [ -n "$root_ok" ] || return 1
  "${as_root[@]}" mount -t tmpfs -o "size=$2,uid=$(id -u),gid=$(id -g),mode=0700" tmpfs "$1" 2>/dev/null && mounted+=("$1")
}

start=$SECONDS
# The first free display number, as the server itself finds it.
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
display_pid=$!
for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
[ -s "$display_file" ] || { echo "wine-tests: Xvfb did not start" >&2; exit 2; }
export DISPLAY=:$(head -n1 "$display_file")
rm -f "$display_file"
wine_prefix_start
wine_prefix_show_dotfiles
# The desktop's process (explorer.exe) goes when no window is left on the
# display and is started again by the next window, holding that test's pipes
# open until it goes again, some seconds after the test ends. A window that
# stays keeps one desktop process for the whole run.
"$wine" notepad.exe </dev/null >/dev/null 2>&1 &
echo "wine-tests: prefix ready in $((SECONDS - start)) s" >&2

DZ_TEST_DRIVES=
[ -n "$root_ok" ] || echo "wine-tests: $(id -un) is not root and has no sudo without a password:" \
  "no drive is mounted (S: is a folder elsewhere, T: stays absent); the tests that need them skip" >&2
if mount_tmpfs "$drives/s" 64m; then
  other=$drives/s
else
  # A folder on another file system that lets this user in: /dev/shm on most
  # machines, not in a chroot that shares the host's /dev without it.
  for dir in /dev/shm ${XDG_RUNTIME_DIR:+"$XDG_RUNTIME_DIR"} "${TMPDIR:-/tmp}"; do
    other_dir=$(mktemp -d "$dir/dz-test-s.XXXXXX" 2>/dev/null) || continue
    [ "$(stat -c %d "$other_dir")" = "$(stat -c %d "$build")" ] || break
    rm -rf "$other_dir"
    other_dir=
  done
  other=$other_dir
fi
if [ -n "$other" ]; then
  ln -s "$other" "$WINEPREFIX/dosdevices/s:"
  DZ_TEST_DRIVES+="S=other-volume "
else
  echo "wine-tests: no folder on another file system than $build for S:; it stays absent" >&2
fi
# Only a real small file system fills; without mounting T: stays absent.
if mount_tmpfs "$drives/t" 256k; then
  ln -s "$drives/t" "$WINEPREFIX/dosdevices/t:"
  DZ_TEST_DRIVES+="T=small-disk"
fi
export DZ_TEST_DRIVES=${DZ_TEST_DRIVES% }
echo "wine-tests: DZ_TEST_DRIVES='$DZ_TEST_DRIVES' LC_ALL=$LC_ALL" >&2

# One at a time: the tests share the prefix's registry, C:\fatalerr.txt and
# the default log folder, as programs on one Windows machine do. A test whose
# process Wine failed to start (seen: no output at all, or CreateProcess
# error 1359, about once in a thousand starts) gets a second try; a test that
# fails twice fails the run.
status=0
ctest --test-dir "$build" --output-on-failure -j 1 --timeout 120 --repeat until-pass:2 "$@" </dev/null || status=$?
exit "$status"
