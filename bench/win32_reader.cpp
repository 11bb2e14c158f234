// The least a verify pass asks of Windows, as the peer of the companion
// there: the folder's *.xml listed, each file opened, read whole into one
// buffer kept for the run, closed, and searched for the attribute; the files
// that lack it printed, as grep -L does. With --reparar, the same plus the
// least a safe repair does to each repairable one: the repaired bytes written
// to a temporary file beside it, its last-write time set back, flushed, and
// moved over the file.
#include <windows.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "tests/stamp_texts.h"

namespace {

constexpr std::string_view kPattern = R"(xsi:schemaLocation="http://www.sat.gob.mx/TimbreFiscalDigital)";

std::string Utf8(const std::wstring& text) {
    int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                     nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr,
                          nullptr);
    return bytes;
}

bool WriteAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD put = 0;
        DWORD ask = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
        if (!::WriteFile(file, bytes.data(), ask, &put, nullptr) || put == 0) return false;
        bytes.remove_prefix(put);
    }
    return true;
}

class Reader {
public:
    explicit Reader(bool repair) : repair_(repair), buffer_(1 << 16) {}

    int Folder(const std::wstring& folder) {
        WIN32_FIND_DATAW found;
        HANDLE find = ::FindFirstFileW((folder + L"\\*.xml").c_str(), &found);
        if (find == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : 1;
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && found.cFileName[0] != L'.') {
                File(folder, found);
            }
        } while (::FindNextFileW(find, &found));
        ::FindClose(find);
        return 0;
    }

private:
    void File(const std::wstring& folder, const WIN32_FIND_DATAW& found) {
        const std::wstring path = folder + L"\\" + found.cFileName;
        HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return;
        std::size_t size = 0;
        for (;;) {
            if (size == buffer_.size()) buffer_.resize(size * 2);
            DWORD got = 0;
            DWORD ask = buffer_.size() - size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(buffer_.size() - size);
            if (!::ReadFile(file, buffer_.data() + size, ask, &got, nullptr) || got == 0) break;
            size += got;
        }
        ::CloseHandle(file);
        const std::string_view text(buffer_.data(), size);
        if (text.find(kPattern) != std::string_view::npos) return;
        std::printf("%s\n", Utf8(path).c_str());
        if (repair_) Rewrite(folder, path, text, found.ftLastWriteTime);
    }

    void Rewrite(const std::wstring& folder, const std::wstring& path, std::string_view text, FILETIME lastWrite) {
        std::size_t at = text.find(kOpening);
        if (at == std::string_view::npos) return;
        at += kOpening.size();
        const std::wstring temp = folder + L"\\.reader-" + std::to_wstring(++temps_) + L".tmp";
        HANDLE out = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                   nullptr);
        if (out == INVALID_HANDLE_VALUE) return;
        bool written = WriteAll(out, text.substr(0, at)) && WriteAll(out, insertion_) &&
                       WriteAll(out, text.substr(at)) && ::SetFileTime(out, nullptr, nullptr, &lastWrite) &&
                       ::FlushFileBuffers(out);
        written = ::CloseHandle(out) && written;
        if (!written ||
            !::MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            ::DeleteFileW(temp.c_str());
        }
    }

    bool repair_;
    std::vector<char> buffer_;
    const std::string insertion_ = " " + kAttribute + " ";
    unsigned long temps_ = 0;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    bool repair = argc == 3 && std::wstring_view(argv[1]) == L"--reparar";
    if (argc != 2 + repair) {
        std::fputs("usage: win32_reader [--reparar] FOLDER\n", stderr);
        return 2;
    }
    return Reader(repair).Folder(argv[argc - 1]);
}
