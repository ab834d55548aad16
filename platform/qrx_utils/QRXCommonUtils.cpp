#include "QRXCommonUtils.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int64_t GetMS() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

namespace qrx_utils {

int dumpfile(const char* path, const unsigned char* bytes, int length) {
    if (path == nullptr || length < 0 || (bytes == nullptr && length > 0)) return -1;
    // O_NOFOLLOW: another process must not redirect the write through a link;
    // O_NONBLOCK: a FIFO at the path must not hold the caller (refused below).
    int fd = open(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fchmod(fd, S_IRUSR | S_IWUSR) != 0 || ftruncate(fd, 0) != 0) {
        close(fd);
        return -1;
    }
    int left = length;
    while (left > 0) {
        ssize_t n = write(fd, bytes, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            close(fd);
            return -1;
        }
        bytes += n;
        left -= static_cast<int>(n);
    }
    return close(fd) == 0 ? 0 : -1;
}

}  // namespace qrx_utils
