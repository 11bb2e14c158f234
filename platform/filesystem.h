#pragma once

#include <compare>
#include <cstdint>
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
    // There, but not to be reached through name: Windows lists a name it
    // cannot open (one it forbids, as a Unix or network volume may hold), or
    // the attributes cannot be read. name is then only for showing, and the
    // attributes are what is known.
    bool unreachable = false;
};

// The entries of the folder a pattern names that match its mask, but "." and
// "..", in the order the file system gives them, taken whole before it
// returns: pattern is a folder, a separator and a mask ("C:\mes\*.xml");
// "X:*.xml" is drive X: and a bare mask the current folder. The mask is
// matched by MatchesMask against the long name alone (Windows would also
// match the short 8.3 one, so "*.xml" would take "a.xmlold"). On POSIX every
// host name is listed as ProgramName gives it; an entry whose link target is
// gone never is. Names are matched before any entry's attributes are read, so
// a mask that matches a few names of a big folder costs a few look-ups. Empty
// when the folder cannot be read.
std::vector<FolderEntry> FindFiles(std::u16string_view pattern);

// Nothing when folder can be listed as the walker lists it (folder, "\" and
// a mask, so an empty folder is the current drive's root); else the Windows
// code that says why not: 3 when it is missing or on a drive that is not
// there, 5 when it may not be read, 267 when it is a file, ...
std::optional<unsigned> FolderListingError(std::u16string_view folder);

// What tells one folder from every other, whatever path leads to it: the
// volume and the folder's number on it.
struct FolderIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    auto operator<=>(const FolderIdentity&) const = default;
};

// The identity of the folder that folder names as the walker lists it (an
// empty folder is the current drive's root), links followed; nothing when no
// folder can be opened there.
std::optional<FolderIdentity> IdentityOf(std::u16string_view folder);

bool DirectoryExists(std::u16string_view path);

// Makes one folder; false when it cannot be made (its parent is missing, the
// name is taken, ...).
bool MakeDirectory(std::u16string_view path);

// Whether a folder stands at path, in one look-up: false when none does;
// raises the I/O error that changing into it would give when one does but
// cannot be entered.
bool EnterableFolderAt(std::u16string_view path);

// The bytes this process may still write on the disk that holds folder;
// nothing when that cannot be told.
std::optional<std::uint64_t> FreeBytes(std::u16string_view folder);

}  // namespace platform
