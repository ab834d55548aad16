// Stand-in for the maker's utility library libQRXCommonUtils.so: the image
// descriptor hosts fill, a microsecond clock and a file writer.
#pragma once

#include <cstdint>

#if defined(QRX_UTILS_BUILDING)
#define QRX_UTILS_EXPORT __attribute__((visibility("default")))
#else
#define QRX_UTILS_EXPORT
#endif

// Image descriptor. format: 1 NV21, 2 NV12, 6 luma only. plane[0] is luma,
// plane[1] interleaved chroma at half resolution; rotation is the clockwise
// angle in degrees (0, 90, 180, 270) that turns the frame upright. The
// reserved fields stand for the utility library's own fields.
struct _tag_utils_IMAGEINFO {
    int32_t format;
    uint32_t width;
    uint32_t height;
    int32_t reserved0;
    unsigned char* plane[3];
    int32_t reserved1[2];
    uint32_t stride[3];
    int32_t reserved2;
    int32_t rotation;
};

// Monotonic clock in microseconds; only differences are meaningful.
QRX_UTILS_EXPORT int64_t GetMS();

namespace qrx_utils {

// Writes `length` bytes to `path`, replacing its contents. The file is left
// readable and writable by its owner only. Only a regular file is written: a
// symbolic link at the final path component, a FIFO or a device is refused,
// without blocking and without truncating it. Returns 0 on success, -1 on
// failure.
QRX_UTILS_EXPORT int dumpfile(const char* path, const unsigned char* bytes, int length);

}  // namespace qrx_utils
