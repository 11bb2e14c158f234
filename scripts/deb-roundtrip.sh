#!/usr/bin/env bash
# Makes the Debian package of a Linux build with CPack, installs it with
# apt-get, runs the installed corrige-cfdi on a folder of two invoices,
# removes the package, and checks that its files come and go. Usage:
# deb-roundtrip.sh BUILD_DIR
set -euo pipefail
build=$(realpath "${1:?usage: deb-roundtrip.sh BUILD_DIR}")
[ -f "$build/CPackConfig.cmake" ] || { echo "deb-roundtrip: no Linux build in $build" >&2; exit 2; }
package=dodezededo2018
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$build/${package}_${version}_$(dpkg --print-architecture).deb
programs=(/usr/bin/DodeZededo2018 /usr/bin/corrige-cfdi)
entry=/usr/share/applications/dodezededo2018.desktop

fail() { echo "deb-roundtrip: $*" >&2; exit 1; }
source "$(dirname "$0")/../packaging/sample-folder.sh"
source "$(dirname "$0")/as-root.sh"
if [ -z "$root_ok" ]; then
  echo "deb-roundtrip: skipped: installing the package needs root, and $(id -un) is not root and has no sudo without a password" >&2
  exit 0
fi

# What CPack needs: file to find the programs among the files, dpkg-dev to
# name their libraries as dependencies; and the check of the menu entry.
bash "$(dirname "$0")/install-deps.sh" file dpkg-dev desktop-file-utils

# A package of that name installed before is someone else's to remove.
state=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
[ -z "$state" ] || [ "$state" = not-installed ] ||
  fail "$package is already on this machine ($state); it is not this script's to remove (apt-get remove $package)"
for path in "${programs[@]}" "$entry"; do
  [ ! -e "$path" ] || fail "$path is already there; the package would replace it, and its removal delete it"
done

work=$(mktemp -d)
installed=
cleanup() {
  [ -z "$installed" ] || apt_get remove -y "$package" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

start=$SECONDS
rm -f "$deb"
(cd "$build" && cpack -G DEB) >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
[ -f "$deb" ] || { cat "$work/cpack.log" >&2; fail "cpack made no $deb"; }
depends=$(dpkg-deb -f "$deb" Depends)
grep -q libqt6widgets6 <<<"$depends" || fail "the package does not depend on Qt's libraries: Depends: $depends"
echo "deb-roundtrip: $(basename "$deb") made in $((SECONDS - start)) s; Depends: $depends" >&2

installed=yes
apt_get install -y "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get install $deb failed"; }
for program in "${programs[@]}"; do
  [ -x "$program" ] || fail "not installed: $program"
done
[ -f "$entry" ] || fail "not installed: $entry"
desktop-file-validate "$entry" || fail "$entry is not a valid desktop entry"
files=$(dpkg-query -L "$package" | while read -r path; do [ ! -f "$path" ] || echo "$path"; done)

# The stand-in for Windows is a prefix of the run's own, made at its first start.
sample_folder "$work/prefix/drive_c/facturas"
status=0
/usr/bin/corrige-cfdi --prefijo "$work/prefix" 'C:\facturas' >"$work/run.out" 2>"$work/run.err" </dev/null || status=$?
problem=$(sample_check "$work/prefix/drive_c/facturas" 'C:\facturas' "$status" "$work/run.out") ||
  { cat "$work/run.err" >&2; fail "the installed corrige-cfdi: $problem"; }
echo "deb-roundtrip: installed; the installed corrige-cfdi repaired a.xml and left b.xml" >&2

apt_get remove -y "$package" >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get remove $package failed"; }
installed=
state=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
[ -z "$state" ] || [ "$state" = not-installed ] || fail "$package is still $state after apt-get remove"
while read -r path; do
  [ ! -e "$path" ] || fail "left behind after apt-get remove: $path"
done <<<"$files"
echo "deb-roundtrip: removed, its $(wc -l <<<"$files") files gone; $((SECONDS - start)) s in all" >&2
