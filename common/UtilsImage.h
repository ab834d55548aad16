// Internal image record, copied from a host descriptor before planes are
// scaled, rotated or converted.
#pragma once

#include <cstdint>

#include "platform/qrx_utils/QRXCommonUtils.h"

namespace lumetra {

// Internal format codes.
constexpr int32_t kImageLuma = 0;
constexpr int32_t kImageNV12 = 2;
constexpr int32_t kImageNV21 = 3;
constexpr int32_t kImageUnknown = -1;  // a descriptor code the library does not know

struct SUtilsImage {
    int32_t format;
    uint32_t width;
    uint32_t height;
    uint8_t* plane[3];
    uint32_t stride[3];
    int32_t rotation;
};

// Descriptor codes 1 (NV21), 2 (NV12), 6 (luma) to internal codes; any other
// code becomes kImageUnknown, which no conversion accepts.
inline int32_t internalImageFormat(int32_t descriptorFormat) {
    switch (descriptorFormat) {
        case 1: return kImageNV21;
        case 2: return kImageNV12;
        case 6: return kImageLuma;
        default: return kImageUnknown;
    }
}

// Every field copied, the format code mapped.
inline SUtilsImage copyImageInfo(const _tag_utils_IMAGEINFO& info) {
    SUtilsImage image{};
    image.format = internalImageFormat(info.format);
    image.width = info.width;
    image.height = info.height;
    for (int i = 0; i < 3; ++i) {
        image.plane[i] = info.plane[i];
        image.stride[i] = info.stride[i];
    }
    image.rotation = info.rotation;
    return image;
}

}  // namespace lumetra
