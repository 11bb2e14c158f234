#include "support/log_writer.h"

#include <string>

#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/filesystem.h"
#include "platform/textfile.h"
#include "platform/unicode.h"
#include "support/path_text.h"

namespace support {

bool EscribeLinea(const std::u16string& fileName, const std::u16string& line) {
    CreaRuta(FolderOfPath(fileName));
    platform::AppendFile file(fileName);
    try {
        // One write for the whole line, so it never lands in pieces between
        // another writer's.
        file.Write(platform::EncodeAnsi(line + u"\r\n"));
        file.Close();
        return true;
    } catch (...) {
        try {
            file.Close();
        } catch (...) {
        }
    }
    if (fileName != kArchivoFatal) EscribeLinea(kArchivoFatal, line);
    return false;
}

bool EscribeLog(const std::u16string& prefix, const std::u16string& line) {
    platform::LocalDateTime now = platform::LocalNow();
    return EscribeLinea(prefix + DigitosCeros(now.year, 2) + DigitosCeros(now.month, 2) +
                            DigitosCeros(now.day, 2) + u".txt",
                        line);
}

std::u16string DigitosCeros(int n, int width) {
    std::u16string text = platform::DecimalText(n);
    std::size_t wanted = width > 0 ? static_cast<std::size_t>(width) : 0;
    if (text.size() > wanted) text = text.substr(text.size() - wanted);
    text.insert(0, wanted - text.size(), u'0');
    return text;
}

bool CreaRuta(const std::u16string& path) {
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
        // Another process may make the folder between the test and the make.
        if (!platform::DirectoryExists(walked) && !platform::CreateDirectory(walked) &&
            !platform::DirectoryExists(walked)) {
            return false;
        }
        platform::CheckCanEnter(walked);
    }
    return true;
}

}  // namespace support
