// The embedded cascade as a file at the shared scratch path, for loaders
// that only take a file name.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace lumetra {

// Writes `length` bytes to a new file of its own (mode 0600) in the folder of
// `path` and renames it over `path`, replacing whatever another process put
// there without following it and without blocking. The descriptor stays
// open: loadPath() names this very file through /proc/self/fd, so a later
// rename over `path` cannot substitute what is loaded, and detectors writing
// the same path at once each load their own copy. The destructor removes
// `path` if it still names this file, then closes it.
class ScratchCascadeFile {
public:
    ScratchCascadeFile(const char* path, const char* bytes, size_t length);
    ~ScratchCascadeFile();

    ScratchCascadeFile(const ScratchCascadeFile&) = delete;
    ScratchCascadeFile& operator=(const ScratchCascadeFile&) = delete;

    // True when the file holds all the bytes and stands at the path.
    bool written() const { return fd_ >= 0; }
    // errno of the step that failed; 0 when written().
    int error() const { return error_; }
    // A name that opens this file whatever is at the path by now.
    std::string loadPath() const;

private:
    std::string path_;
    int fd_ = -1;
    int error_ = 0;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

}  // namespace lumetra
