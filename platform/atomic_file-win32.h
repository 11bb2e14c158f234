#pragma once

// Private to the layer's Win32 files: new content for a file, written beside
// it and put in its place in one step once it is on disk, or not at all.
#include <algorithm>
#include <span>
#include <string>
#include <vector>
#include <string_view>

#include "platform/handle-win32.h"

namespace platform {

// The stem of the temporary files made beside the user's files, which a
// batch removes when nobody holds them.
inline constexpr wchar_t kTemporaryStem[] = L".dz-";

class AtomicFile {
public:
    // A hidden temporary file in folder (a path ending in a backslash), named
    // stem and six random characters; see Made(). The writer holds it open
    // for its whole life, sharing it with nothing but a rename, which tells
    // RemoveStale it is alive. It goes with the object unless Commit put it
    // in place.
    AtomicFile(const std::wstring& folder, const std::wstring& stem);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // False, GetLastError set, when the temporary could not be made.
    bool Made() const { return made_; }

    // False, GetLastError set, when a write fails; part of bytes may be
    // written.
    bool Write(std::string_view bytes) { return WriteAll(file_.get(), bytes); }
    // Each piece after the one before; false, as Write, at the first that fails.
    bool Write(std::span<const std::string_view> pieces) {
        return std::all_of(pieces.begin(), pieces.end(), [this](std::string_view piece) { return Write(piece); });
    }
    HANDLE handle() const { return file_.get(); }

    // Puts the content on disk; false, GetLastError set, when the disk did
    // not take it all. The temporary stays open.
    bool Flush();

    // Puts the flushed temporary in target's place with the DOS attributes
    // given (read-only only once it is there, so a failed commit can still
    // remove it), in one rename: over target when replace is set, with the
    // replaced file's creation time and access rules, else failing on an
    // existing target. False, GetLastError set, when the file could not take
    // target's place; target is then as it was. The new name is on disk once
    // the folder is flushed (FlushFolder).
    bool TakePlace(const std::wstring& target, bool replace, DWORD attributes);

    // TakePlace, then the folder flushed so that the new name is on disk as
    // well. False, GetLastError set, when either fails; a name that replaced
    // none is taken back then, so that target is as it was, while one that
    // replaced a file stays.
    bool Commit(const std::wstring& target, bool replace, DWORD attributes);

    // The folder the temporary is in, as made.
    const std::wstring& folder() const { return folder_; }

    // Puts on disk the names changed in folder (a path ending in a
    // backslash). False, GetLastError set, when the folder cannot be opened
    // or flushed: the renames made in it stand, but may not be on disk.
    static bool FlushFolder(const std::wstring& folder);

    // FlushFolder once for each of folders, every one even after a failure.
    // False, GetLastError set, for the first that failed.
    static bool FlushFolders(std::vector<std::wstring> folders);

    // Removes from folder (a path ending in a backslash) every regular file
    // named stem and six characters of the temporaries' alphabet that nobody
    // holds open: the leftovers of killed writers. Anything else is left
    // alone, and so is every file that cannot be opened or removed; nothing
    // is reported.
    static void RemoveStale(const std::wstring& folder, const std::wstring& stem);

private:
    bool TakeOver(const std::wstring& target);

    std::wstring folder_;
    std::wstring path_;
    Handle file_;
    bool made_ = false;
    bool inPlace_ = false;
};

}  // namespace platform
