#!/usr/bin/env python3
"""Peak memory of corrige-cfdi on one large invoice: UTF-8 and ANSI, one that
needs the repair and one that does not, each in a folder of its own.
  python3 bench/big_invoice.py BUILD_FOLDER DATA_FOLDER [MEGABYTES]
Prints a table of the peak resident size (/usr/bin/time) per invoice."""
import os
import re
import shutil
import subprocess
import sys

OPENING = ('<tfd:TimbreFiscalDigital xmlns:xsd="http://www.w3.org/2001/XMLSchema" '
           'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" Version="1.1"')
ATTRIBUTE = ('xsi:schemaLocation="http://www.sat.gob.mx/TimbreFiscalDigital '
             'http://www.sat.gob.mx/sitio_internet/cfd/TimbreFiscalDigital/TimbreFiscalDigitalv11.xsd"')
UUID = ' UUID="ABCDEF01-2345-6789-ABCD-EF0123456789" FechaTimbrado="2018-03-05T10:00:00"/>'


def write_invoice(path, megabytes, encoding, repaired):
    line = '<cfdi:Concepto Descripcion="Servicio de mantenimiento de año {:08d}" Importe="100.00"/>\r\n'
    stamp = OPENING + (' ' + ATTRIBUTE if repaired else '') + UUID
    with open(path, 'wb') as out:
        if encoding == 'utf-8':
            out.write(b'\xEF\xBB\xBF')
        out.write('<?xml version="1.0"?>\r\n<cfdi:Comprobante>\r\n'.encode(encoding))
        written, i = 0, 0
        while written < megabytes << 20:
            block = ''.join(line.format(i + k) for k in range(1000)).encode(encoding)
            out.write(block)
            written += len(block)
            i += 1000
        out.write(('<cfdi:Complemento>' + stamp + '</cfdi:Complemento>\r\n</cfdi:Comprobante>\r\n').encode(encoding))


def peak_kb(command):
    run = subprocess.run(['/usr/bin/time', '-v'] + command, capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit('failed: ' + ' '.join(command) + '\n' + run.stdout + run.stderr)
    return int(re.search(r'Maximum resident set size \(kbytes\): (\d+)', run.stderr).group(1))


def main():
    build, data = sys.argv[1], sys.argv[2]
    megabytes = int(sys.argv[3]) if len(sys.argv) > 3 else 500
    prefix = os.path.join(data, 'prefix')
    drive = os.path.join(prefix, 'drive_c')
    print('| invoice | size | peak | peak / size |')
    print('|---|---|---|---|')
    for encoding, name in (('utf-8', 'UTF-8'), ('cp1252', 'ANSI')):
        for repaired in (False, True):
            folder = os.path.join(drive, 'big')
            shutil.rmtree(folder, ignore_errors=True)
            os.makedirs(folder)
            path = os.path.join(folder, 'a.xml')
            write_invoice(path, megabytes, encoding, repaired)
            size = os.path.getsize(path)
            peak = peak_kb([os.path.join(build, 'corrige-cfdi'), '--prefijo', prefix, 'C:\\big'])
            kind = 'already correct' if repaired else 'to repair'
            print('| {}, {} | {} MB | {} MB | {:.2f} |'.format(name, kind, size >> 20, peak >> 10,
                                                              peak * 1024 / size))
            shutil.rmtree(folder)


if __name__ == '__main__':
    main()
