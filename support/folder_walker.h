#pragma once

#include <functional>
#include <string>

#include "platform/folder.h"

namespace support {

// Takes the full path of one file; true when it was done.
using FileCheck = std::function<bool(const std::u16string& path)>;

// What a reading check answers for one file.
struct CheckAnswer {
    bool done = false;
    // Whether the check did anything others may see (showed a line, put a
    // file in place) since the file before: the files read ahead are read
    // again (see platform::FolderReads).
    bool seen = false;
};

// A file check handed the file's bytes as one open of it found them, with
// its time, or what reading it raised (see platform::FileRead).
using ReadingCheck = std::function<CheckAnswer(const std::u16string& path, platform::FileRead read)>;

// Takes the path, for showing only, of a file or subfolder that is there but
// cannot be reached through its name (see platform::FolderEntry).
using UnreachableReport = std::function<void(const std::u16string& path)>;

// Takes the path, for showing only, of a subfolder left out because the same
// folder (through a link, or a loop of links) has been walked in this call.
using RepeatReport = std::function<void(const std::u16string& path)>;

// Takes each folder the walk enters (the one given, then each subfolder
// walked), before any of its files is checked.
using FolderEntered = std::function<void(const std::u16string& folder)>;

// Hands check every file of folder that matches mask and is not hidden, after
// walking every subfolder that is not a system one when recurse is set, and
// counts the answers; the counters are only ever added to. A file or
// subfolder that cannot be reached, or a subfolder whose identity cannot be
// read, is given to report instead and counts as not done. No folder is
// walked twice in one call: a subfolder met again (through a link) is given
// to repeated and not counted, as it is no file. Each folder walked is given
// to entering first. Paths are folder, "\" and the name, so an empty folder is
// the current drive's root. Any error on the way is raised again as "Error
// ProcesaArchs: " and its message, once per folder level it passes through;
// the file that raised is not counted.
bool ProcesaArchs(const std::u16string& folder, const std::u16string& mask, int& countTrue,
                  const FileCheck& check, int& countFalse, bool recurse, const UnreachableReport& report,
                  const RepeatReport& repeated, const FolderEntered& entering);

// Called once a folder's files have all been checked, before the walk goes
// on: what the check left to finish for them is finished here, and what that
// raises is raised as if by a file of that folder.
using FolderDone = std::function<void()>;

// The same with a check that is handed each file as read (see
// platform::FolderReads: files are read ahead of their turn where the system
// can, and handed over as they stand at their turn), and done called at the
// end of each folder's files.
bool ProcesaArchs(const std::u16string& folder, const std::u16string& mask, int& countTrue,
                  const ReadingCheck& check, int& countFalse, bool recurse, const UnreachableReport& report,
                  const RepeatReport& repeated, const FolderEntered& entering, const FolderDone& done);

// The same without telling of the folders entered.
bool ProcesaArchs(const std::u16string& folder, const std::u16string& mask, int& countTrue,
                  const FileCheck& check, int& countFalse, bool recurse, const UnreachableReport& report,
                  const RepeatReport& repeated);

// The same without telling of folders met again.
bool ProcesaArchs(const std::u16string& folder, const std::u16string& mask, int& countTrue,
                  const FileCheck& check, int& countFalse, bool recurse, const UnreachableReport& report);

// The same without a report: an unreachable file is only counted as not done.
bool ProcesaArchs(const std::u16string& folder, const std::u16string& mask, int& countTrue,
                  const FileCheck& check, int& countFalse, bool recurse);

}  // namespace support
