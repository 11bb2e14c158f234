#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The attributes Windows shows. On the POSIX stand-in: hidden when the name
// starts with "." or the DOS attribute says so; system only by the DOS
// attribute; read-only when the mode has no write bit at all (for everyone,
// root included) or the DOS attribute says so. The DOS attribute is the
// user.DOSATTRIB extended attribute that Linux file servers keep for Windows
// clients.
struct FileAttributes {
    bool directory = false;
    bool hidden = false;
    bool system = false;
    bool readOnly = false;
};

struct FolderEntry {
    std::u16string name;
    FileAttributes attributes;
};

// The entries of the folder a pattern names that match its mask, but "." and
// "..", in the order the file system gives them, taken whole before it
// returns: pattern is a folder, a separator and a mask ("C:\mes\*.xml");
// "X:*.xml" is drive X: and a bare mask the current folder. The mask is
// matched by MatchesMask against the long name alone (Windows would also
// match the short 8.3 one, so "*.xml" would take "a.xmlold"). A name Windows
// cannot hold is never listed, nor an entry whose link target is gone. Names
// are matched before any entry's attributes are read, so a mask that matches
// a few names of a big folder costs a few look-ups. Empty when the folder
// cannot be read.
std::vector<FolderEntry> FindFiles(std::u16string_view pattern);

bool DirectoryExists(std::u16string_view path);

// Makes one folder; false when it cannot be made (its parent is missing, the
// name is taken, ...).
bool MakeDirectory(std::u16string_view path);

// Whether a folder stands at path, in one look-up: false when none does;
// raises the I/O error that changing into it would give when one does but
// cannot be entered.
bool EnterableFolderAt(std::u16string_view path);

}  // namespace platform
