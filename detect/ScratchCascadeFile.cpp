#include "detect/ScratchCascadeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace lumetra {
namespace {

bool writeAll(int fd, const char* bytes, size_t length) {
    while (length > 0) {
        const ssize_t n = write(fd, bytes, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

ScratchCascadeFile::ScratchCascadeFile(const char* path, const char* bytes, size_t length) : path_(path) {
    const int entryErrno = errno;
    // A fresh name: mkostemp creates it exclusively, so nothing planted is
    // opened, followed or waited on.
    std::string temp = path_ + ".XXXXXX";
    const int fd = mkostemp(&temp[0], O_CLOEXEC);
    if (fd < 0) {
        error_ = errno;
        return;
    }
    struct stat st {};
    // rename replaces a link, FIFO or file at the path without following it.
    if (!writeAll(fd, bytes, length) || fstat(fd, &st) != 0 || std::rename(temp.c_str(), path) != 0) {
        error_ = errno;
        unlink(temp.c_str());
        close(fd);
        return;
    }
    fd_ = fd;
    device_ = st.st_dev;
    inode_ = st.st_ino;
    errno = entryErrno;
}

ScratchCascadeFile::~ScratchCascadeFile() {
    if (fd_ < 0) return;
    // Another detector may have put its own file at the path since; leave it.
    struct stat st {};
    if (lstat(path_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_) unlink(path_.c_str());
    close(fd_);
}

std::string ScratchCascadeFile::loadPath() const { return "/proc/self/fd/" + std::to_string(fd_); }

}  // namespace lumetra
