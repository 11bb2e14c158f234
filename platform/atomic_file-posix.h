#pragma once

// Private to the layer's POSIX files: new content for a file, written beside
// it and put in its place by one rename once it is on disk, or not at all.
#include <string>
#include <string_view>

#include "platform/io-posix.h"

namespace platform {

class AtomicFile {
public:
    // A hidden temporary file in folder, named stem and six characters; see
    // Made(). It goes with the object unless Commit put it in place.
    AtomicFile(const std::string& folder, const std::string& stem);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // False, errno set, when the temporary could not be made.
    bool Made() const { return made_; }
    int fd() const { return fd_.get(); }

    // False, errno set, when a write fails; part of bytes may be written.
    bool Write(std::string_view bytes) { return WriteAll(fd_.get(), bytes); }

    // Puts the content on disk and closes the temporary; false, errno set,
    // when the disk did not take it all.
    bool Flush();

    // Renames the flushed temporary to target, replacing what stands there
    // only when replace is set, then flushes the folder so that the new name
    // is on disk as well (a crash in between could lose both otherwise).
    // False, errno set, when the rename fails; a folder that will not flush
    // cannot undo a rename that took place, so it is no failure.
    bool Commit(const std::string& target, bool replace);

private:
    std::string folder_;
    std::string path_;
    Fd fd_;
    bool made_;
    bool inPlace_ = false;
};

}  // namespace platform
