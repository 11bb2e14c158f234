#include "support/log_writer.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "platform/append_file.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/error.h"
#include "platform/filesystem.h"
#include "platform/number_text.h"
#include "platform/unicode.h"
#include "support/path_text.h"

namespace support {

namespace {

// Where a line goes that its own file did not take: the emergency file, once;
// the emergency file's own line has nowhere further to go.
Destino PassToEmergencyFile(const std::u16string& fileName, const std::u16string& line) {
    if (fileName == kArchivoFatal) return Destino::kNinguno;
    return EscribeLineaDestino(kArchivoFatal, line) == Destino::kArchivo ? Destino::kEmergencia : Destino::kNinguno;
}

}  // namespace

Destino EscribeLineaDestino(const std::u16string& fileName, const std::u16string& line) {
    CreaRuta(FolderOfPath(fileName));
    std::optional<platform::AppendFile> file;
    try {
        file.emplace(fileName);
    } catch (const platform::Error& e) {
        // Another copy of the program kept the day's file past the wait: that
        // costs this line its place, not the batch its run.
        if (e.code() == platform::kErrorSharingViolation) return PassToEmergencyFile(fileName, line);
        // The code alone does not say that the log's setting is at fault.
        if (e.code() == platform::kErrorFilenameTooLong) {
            throw platform::Error(e.message() + u": ruta de bitacora demasiado larga (" +
                                      platform::DecimalText(static_cast<long long>(fileName.size())) + u" caracteres)",
                                  e);
        }
        throw;
    }
    try {
        // One write for the whole line, so it never lands in pieces between
        // another writer's.
        file->Write(platform::EncodeAnsi(line + u"\r\n"));
        file->Close();
        return Destino::kArchivo;
    } catch (...) {
        try {
            file->Close();
        } catch (...) {
        }
    }
    return PassToEmergencyFile(fileName, line);
}

bool EscribeLinea(const std::u16string& fileName, const std::u16string& line) {
    return EscribeLineaDestino(fileName, line) == Destino::kArchivo;
}

Destino EscribeLogDestino(const std::u16string& prefix, const std::u16string& line) {
    platform::LocalDateTime now = platform::LocalNow();
    return EscribeLineaDestino(prefix + DigitosCeros(now.year, 2) + DigitosCeros(now.month, 2) +
                                   DigitosCeros(now.day, 2) + u".txt",
                               line);
}

bool EscribeLog(const std::u16string& prefix, const std::u16string& line) {
    return EscribeLogDestino(prefix, line) == Destino::kArchivo;
}

std::u16string DigitosCeros(int n, int width) {
    std::u16string text = platform::DecimalText(n);
    std::size_t wanted = width > 0 ? static_cast<std::size_t>(width) : 0;
    if (text.size() > wanted) text = text.substr(text.size() - wanted);
    text.insert(0, wanted - text.size(), u'0');
    return text;
}

namespace {

// Whether every piece is a name that walks one folder down: none "." or
// "..", and no "/" splits one.
bool IsPlainPath(std::u16string_view path) {
    if (path.empty() || path.find(u'/') != std::u16string_view::npos) return false;
    for (std::size_t start = 0; start < path.size();) {
        std::size_t slash = std::min(path.find(u'\\', start), path.size());
        std::u16string_view piece = path.substr(start, slash - start);
        if (piece == u"." || piece == u"..") return false;
        start = slash + 1;
    }
    return true;
}

}  // namespace

bool CreaRuta(const std::u16string& path) {
    // The walk ends at the first empty piece, with false: the path's first
    // character, or the second of two backslashes in a row.
    std::size_t emptyPiece = path.starts_with(u'\\') ? 0 : path.find(u"\\\\");
    std::u16string_view walkable = std::u16string_view(path).substr(0, emptyPiece);
    // A folder that is already there was reached through every folder before
    // it, each of which could therefore be entered: one look-up answers.
    if (IsPlainPath(walkable) && platform::EnterableFolderAt(walkable)) return emptyPiece == std::u16string::npos;
    // Works on whole paths instead of changing the current folder, so nothing
    // else in the process sees it move.
    std::u16string walked;
    std::u16string::size_type start = 0;
    bool first = true;
    while (start < path.size()) {
        std::u16string::size_type slash = path.find(u'\\', start);
        std::u16string piece = path.substr(start, slash == std::u16string::npos ? std::u16string::npos : slash - start);
        start = slash == std::u16string::npos ? path.size() : slash + 1;
        if (piece.empty()) return false;
        walked = first ? piece : walked + u"\\" + piece;
        first = false;
        // Another process may make the folder between the test and the make,
        // so it is looked for again whatever the make gave.
        if (!platform::EnterableFolderAt(walked)) {
            platform::MakeDirectory(walked);
            if (!platform::EnterableFolderAt(walked)) return false;
        }
    }
    return true;
}

}  // namespace support
