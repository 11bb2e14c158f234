#!/usr/bin/env bash
# Installs the cross build's MSI silently under Wine, runs the installed
# corrige-cfdi.exe on a folder of two invoices, uninstalls, and checks that
# the programs and the shortcut come and go. Usage: msi-roundtrip.sh BUILD_WIN_DIR
set -euo pipefail
build=$(realpath "${1:?usage: msi-roundtrip.sh BUILD_WIN_DIR}")
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
msi=$build/DodeZededo2018-$version-x64.msi
if [ -z "$version" ] || [ ! -f "$msi" ]; then
  echo "msi-roundtrip: no MSI in $build (scripts/cross-build.sh)" >&2
  exit 2
fi
source "$(dirname "$0")/wine-prefix.sh"
# No menu entries on this machine for the shortcut the package makes inside
# the prefix.
wine_prefix_use "$build/msi-prefix" winemenubuilder.exe=d

fail() { echo "msi-roundtrip: $*" >&2; exit 1; }
source "$(dirname "$0")/../packaging/sample-folder.sh"
trap wine_prefix_end EXIT
trap 'exit 130' INT TERM

wine_prefix_fresh
start=$SECONDS
wine_prefix_start
echo "msi-roundtrip: prefix ready in $((SECONDS - start)) s" >&2

c=$WINEPREFIX/drive_c
folder='C:\Program Files\Velmor\DodeZededo2018'
installed=$c/'Program Files/Velmor/DodeZededo2018'
# Windows puts a per-machine package's shortcut in the all-users Start menu;
# Wine 8's msi puts it in the installing user's.
start_menus=("$c/ProgramData/Microsoft/Windows/Start Menu/Programs" "$c/users/$(id -un)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs")
shortcuts() { for menu in "${start_menus[@]}"; do [ ! -e "$menu/DodeZededo2018.lnk" ] || echo "$menu/DodeZededo2018.lnk"; done; }
msi_windows="Z:${msi//\//\\}"

# msiexec [arguments]: its log goes to the prefix and is shown when it fails.
msiexec() {
  local status=0
  "$wine" msiexec "$@" /qn /l\*v 'C:\msiexec.log' </dev/null >/dev/null 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$c/msiexec.log" >&2 2>/dev/null || true
    fail "msiexec $1 ended with status $status"
  fi
}

msiexec /i "$msi_windows"
for program in DodeZededo2018.exe corrige-cfdi.exe; do
  [ -f "$installed/$program" ] || fail "not installed: $folder\\$program"
done
[ -n "$(shortcuts)" ] || fail "no Start-menu shortcut DodeZededo2018.lnk"
while read -r link; do
  grep -qaF "$folder\\DodeZededo2018.exe" "$link" || fail "$link does not lead to $folder\\DodeZededo2018.exe"
done <<<"$(shortcuts)"
echo "msi-roundtrip: installed in $folder, shortcut in the Start menu" >&2

# What ships, from the MSI and from the zip: stripped, with no path of the
# machine that built it, and still with its version resource and manifest.
source_dir=$(realpath "$(dirname "$0")/..")
zip=${msi%.msi}.zip
unzipped=$(mktemp -d)
trap 'rm -rf "$unzipped"; wine_prefix_end' EXIT
(cd "$unzipped" && cmake -E tar xf "$zip")
for program in "$installed/DodeZededo2018.exe" "$installed/corrige-cfdi.exe" "$unzipped"/*.exe; do
  ! x86_64-w64-mingw32-objdump -h "$program" | grep -q '\.debug' || fail "$program ships with debug information"
  for declared in requestedExecutionLevel Microsoft.Windows.Common-Controls longPathAware; do
    grep -qaF "$declared" "$program" || fail "$program ships without $declared in its manifest"
  done
  grep -qaP 'F\x00i\x00l\x00e\x00V\x00e\x00r\x00s\x00i\x00o\x00n' "$program" ||
    fail "$program ships without its version resource"
  for path in "$source_dir" "$build"; do
    ! grep -qaF "$path" "$program" || fail "$program holds the build path $path"
  done
done
[ "$(ls "$unzipped"/*.exe | wc -l)" -eq 2 ] || fail "the zip does not hold the two programs"
echo "msi-roundtrip: the programs in the MSI and the zip are stripped and hold no build path" >&2

sample_folder "$c/facturas"
status=0
"$wine" "$folder\\corrige-cfdi.exe" 'C:\facturas' </dev/null >"$WINEPREFIX/run.out" 2>"$WINEPREFIX/run.err" || status=$?
problem=$(sample_check "$c/facturas" 'C:\facturas' "$status" "$WINEPREFIX/run.out") ||
  { cat "$WINEPREFIX/run.err" >&2; fail "the installed corrige-cfdi.exe: $problem"; }
echo "msi-roundtrip: the installed corrige-cfdi.exe repaired a.xml and left b.xml" >&2

msiexec /x "$msi_windows"
[ ! -e "$installed" ] || fail "left behind after uninstall: $folder"
[ ! -e "$(dirname "$installed")" ] || fail "left behind after uninstall: the empty folder C:\\Program Files\\Velmor"
[ -z "$(shortcuts)" ] || fail "shortcut left behind after uninstall: $(shortcuts)"
echo "msi-roundtrip: uninstalled, nothing left; $((SECONDS - start)) s in all" >&2
