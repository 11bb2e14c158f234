#pragma once

#include <string>

namespace support {

// Where a line goes that its log file did not take.
inline constexpr char16_t kArchivoFatal[] = u"c:\\fatalerr.txt";

// Where a line went: its own file, the emergency file instead, or neither.
enum class Destino { kArchivo, kEmergencia, kNinguno };

// Appends line and CR LF to fileName in the ANSI code page, making the file
// and its missing folders. When the write fails, or another writer still
// holds the file after the wait, the line is passed to the emergency file
// instead, once; a write that fails there loses it (kNinguno) without an
// error. Raises when a folder of the path cannot be entered, or when the file
// (or the emergency file) can be neither appended to nor created; a path too
// long for the system says so.
Destino EscribeLineaDestino(const std::u16string& fileName, const std::u16string& line);

// Whether the line reached fileName (kArchivo); as above otherwise.
bool EscribeLinea(const std::u16string& fileName, const std::u16string& line);

// Writes line to the day's file: prefix + YYMMDD + ".txt", by the local date now.
Destino EscribeLogDestino(const std::u16string& prefix, const std::u16string& line);
bool EscribeLog(const std::u16string& prefix, const std::u16string& line);

// The decimal text of n cut to its last width characters, then padded on the
// left with "0" to width.
std::u16string DigitosCeros(int n, int width);

// Makes every missing folder of path, taken apart at backslashes; true when
// the whole path was walked. An empty piece cannot be made, so a path that
// starts with a backslash, or holds two in a row, gives false there. Raises
// when a folder that exists or was just made cannot be entered. The process's
// current folder is left as it was.
bool CreaRuta(const std::u16string& path);

}  // namespace support
