# shellcheck shell=bash
# Sourced by the round-trip scripts: a folder of two invoices for an
# installed corrige-cfdi, and the check of what a run did to it. The texts are
# those of tests/stamp_texts.h.
sample_opening='<tfd:TimbreFiscalDigital xmlns:xsd="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" Version="1.1"'
sample_attribute='xsi:schemaLocation="http://www.sat.gob.mx/TimbreFiscalDigital http://www.sat.gob.mx/sitio_internet/cfd/TimbreFiscalDigital/TimbreFiscalDigitalv11.xsd"'
sample_rest=' UUID="ABCDEF01-2345-6789-ABCD-EF0123456789" FechaTimbrado="2018-03-05T10:00:00"/>'
sample_time=2018-03-05T10:00:00Z

sample_invoice() {
  printf '<?xml version="1.0" encoding="UTF-8"?>\r\n<cfdi:Comprobante Version="3.3">\r\n'
  printf '<cfdi:Complemento>%s</cfdi:Complemento>\r\n</cfdi:Comprobante>\r\n' "$1"
}

# sample_folder DIR: a.xml lacks its schema location, b.xml is already correct.
sample_folder() {
  mkdir -p "$1"
  sample_invoice "$sample_opening$sample_rest" >"$1/a.xml"
  sample_invoice "$sample_opening $sample_attribute$sample_rest" >"$1/b.xml"
  touch -d "$sample_time" "$1/a.xml" "$1/b.xml"
}

# sample_check DIR TYPED STATUS OUTPUT_FILE: what a run on DIR, given the
# folder as TYPED, must have done and printed; says what it did not.
sample_check() {
  local dir=$1 typed=$2 status=$3 out
  out=$(tr -d '\r' <"$4")
  [ "$status" -eq 0 ] || { printf 'ended with status %s:\n%s\n' "$status" "$out"; return 1; }
  grep -qxF "xsi:schemalocation Aplicado a $typed\\a.xml" <<<"$out" ||
    { printf 'no repair line for a.xml:\n%s\n' "$out"; return 1; }
  [ "$(tail -n 1 <<<"$out")" = "Se verificaron o corrigieron 2 de 2 archivos de la carpeta $typed" ] ||
    { printf 'not the summary line expected:\n%s\n' "$out"; return 1; }
  cmp -s "$dir/a.xml" <(sample_invoice "$sample_opening $sample_attribute $sample_rest") ||
    { echo "a.xml is not repaired as expected"; return 1; }
  cmp -s "$dir/b.xml" <(sample_invoice "$sample_opening $sample_attribute$sample_rest") ||
    { echo "b.xml, already correct, was changed"; return 1; }
  [ "$(stat -c %Y "$dir/a.xml")" = "$(date -d "$sample_time" +%s)" ] ||
    { echo "a.xml did not get its last-write time back"; return 1; }
}
