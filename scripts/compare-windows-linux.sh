#!/usr/bin/env bash
# For a person's check, not for CI: runs the Linux corrige-cfdi and the
# Windows corrige-cfdi.exe (under Wine) on two copies of the same folder of
# invoices and compares what each left behind and printed. Prints a table;
# exits 1 on any difference.
#   bash scripts/compare-windows-linux.sh [build/corrige-cfdi] [build-win/corrige-cfdi.exe]
set -euo pipefail
cd "$(dirname "$0")/.."
linux_exe=$(realpath "${1:-build/corrige-cfdi}")
windows_exe=$(realpath "${2:-build-win/corrige-cfdi.exe}")
source scripts/wine-prefix.sh

work=$(mktemp -d /tmp/dz-compare.XXXXXX)
export LC_ALL=C.UTF-8  # Wine's ANSI code page 1252
wine_prefix_use "$work/wine-prefix"
cleanup() {
  wine_prefix_end
  rm -rf "$work"
}
trap cleanup EXIT

# The cases. The stamp's texts as the standards write them.
opening='<tfd:TimbreFiscalDigital xmlns:xsd="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" Version="1.1"'
attribute='xsi:schemaLocation="http://www.sat.gob.mx/TimbreFiscalDigital http://www.sat.gob.mx/sitio_internet/cfd/TimbreFiscalDigital/TimbreFiscalDigitalv11.xsd"'
uuid=' UUID="ABCDEF01-2345-6789-ABCD-EF0123456789" FechaTimbrado="2018-03-05T10:00:00"/>'
invoice() {  # stamp [line end]
  local end=${2:-$'\r\n'}
  printf '<?xml version="1.0" encoding="UTF-8"?>%s<cfdi:Comprobante Version="3.3" Nombre="Pe\xc3\xb1a">%s' "$end" "$end"
  printf '<cfdi:Complemento>%s</cfdi:Complemento>%s</cfdi:Comprobante>%s' "$1" "$end" "$end"
}
cases=$work/casos extra=$work/extra
mkdir -p "$cases" "$extra"
invoice "$opening$uuid" >"$cases/reparable.xml"
invoice "$opening $attribute$uuid" >"$cases/correcta.xml"
invoice "" >"$cases/sin_timbre.xml"
invoice '<tfd:TimbreFiscalDigital Version="1.0"'"$uuid" >"$cases/version10.xml"
invoice '<tfd:TimbreFiscalDigital xmlns:tfd="http://www.sat.gob.mx/TimbreFiscalDigital" Version="1.1"'"$uuid" \
  >"$cases/otra_estructura.xml"
{ printf '\xef\xbb\xbf'; invoice "$opening$uuid"; } >"$cases/utf8_con_marca.xml"
cp "$cases/reparable.xml" "$cases/utf8_sin_marca.xml"
{ printf '\xff\xfe'; invoice "$opening$uuid" | iconv -f UTF-8 -t UTF-16LE; } >"$cases/utf16le.xml"
invoice "$opening$uuid" $'\n' >"$cases/fin_lf.xml"
invoice "$opening$uuid" >"$extra/solo_lectura.xml"
touch -d '2018-03-05 10:15:37.250' "$cases"/*.xml "$extra"/*.xml
chmod a-w "$extra/solo_lectura.xml"
cp -a "$cases" "$work/linux"
cp -a "$cases" "$work/wine"

echo "compare: making a Wine prefix" >&2
wine_prefix_fresh
wine_prefix_start
wine_prefix_show_dotfiles

windows_path() { printf 'Z:%s' "${1//\//\\}"; }
# One run of each on its copy; out/NAME.{linux,wine}.{out,err,status}.
mkdir -p "$work/out"
run() {
  local name=$1
  set +e
  "$linux_exe" --prefijo "$work/linux-prefix" "$(windows_path "$work/linux")" \
    >"$work/out/$name.linux.out" 2>"$work/out/$name.linux.err"
  echo $? >"$work/out/$name.linux.status"
  "$wine" "$windows_exe" "$(windows_path "$work/wine")" </dev/null \
    >"$work/out/$name.wine.out" 2>"$work/out/$name.wine.err"
  echo $? >"$work/out/$name.wine.status"
  set -e
}
run todo
cp -a "$extra/solo_lectura.xml" "$work/linux/"
cp -a "$extra/solo_lectura.xml" "$work/wine/"
run con_solo_lectura

# Line ends and the two folder names set aside, and the walker's order,
# which is each folder's.
normalized() {  # file folder
  local folder
  folder=$(windows_path "$2")
  LC_ALL=C tr -d '\r' <"$1" | LC_ALL=C sed "s|${folder//\\/\\\\}|CARPETA|g" | LC_ALL=C sort
}
state() {  # file original
  if cmp -s "$1" "$2"; then echo sin_cambio; else echo "cambiado, $(wc -c <"$1") B"; fi
}
differences=0
row() {  # what linux wine same(0 or 1)
  local verdict=igual
  [ "$4" -eq 1 ] || { verdict=DIFIERE; differences=$((differences + 1)); }
  printf '%-38s %-22s %-22s %s\n' "$1" "$2" "$3" "$verdict"
}
same() { [ "$1" = "$2" ] && echo 1 || echo 0; }
lines_row() {  # what linux_file linux_folder wine_file wine_folder
  local linux wine
  linux=$(normalized "$2" "$3")
  wine=$(normalized "$4" "$5")
  row "$1" "$(grep -c . <<<"$linux") lineas" "$(grep -c . <<<"$wine") lineas" "$(same "$linux" "$wine")"
  [ "$linux" = "$wine" ] || diff <(echo "$linux") <(echo "$wine") | sed 's/^/    /' || true
}

printf '%-38s %-22s %-22s %s\n' caso Linux Wine ""
for file in "$work/linux"/*.xml; do
  name=$(basename "$file")
  original=$cases/$name
  [ -e "$original" ] || original=$extra/$name
  cmp -s "$file" "$work/wine/$name" && bytes=1 || bytes=0
  row "$name" "$(state "$file" "$original")" "$(state "$work/wine/$name" "$original")" "$bytes"
  linux_time=$(stat -c %Y "$file")
  wine_time=$(stat -c %Y "$work/wine/$name")
  row "  hora (UTC)" "$(date -u -d "@$linux_time" +%F\ %T)" "$(date -u -d "@$wine_time" +%F\ %T)" \
    "$(same "$linux_time" "$wine_time")"
done
for name in todo con_solo_lectura; do
  linux_status=$(cat "$work/out/$name.linux.status")
  wine_status=$(cat "$work/out/$name.wine.status")
  row "corrida $name: salida" "$linux_status" "$wine_status" "$(same "$linux_status" "$wine_status")"
  for stream in out err; do
    lines_row "  std$stream" "$work/out/$name.linux.$stream" "$work/linux" "$work/out/$name.wine.$stream" "$work/wine"
  done
done
log=drive_c/inetpub/wwwroot/rudodoro/bitacora
lines_row "bitacora del dia" "$(echo "$work/linux-prefix/$log"/ZeriDiradu*.txt)" "$work/linux" \
  "$(echo "$WINEPREFIX/$log"/ZeriDiradu*.txt)" "$work/wine"

echo "diferencias: $differences"
[ "$differences" -eq 0 ]
