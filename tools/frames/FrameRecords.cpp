#include "FrameRecords.h"

#include <cstddef>

namespace lumetra_frames {

namespace {

constexpr int kFormatLumaOnly = 6;
constexpr uint8_t kNeutralChroma = 128;

}  // namespace

void shapeFrame(Frame& frame, int format, int width, int height, int stride, int rotation, uint8_t lumaFill) {
    frame.luma.assign(static_cast<size_t>(stride) * height, lumaFill);
    frame.chroma.assign(static_cast<size_t>(stride) * (height / 2), kNeutralChroma);
    const bool lumaOnly = format == kFormatLumaOnly;
    _tag_utils_IMAGEINFO& info = frame.info;
    info = _tag_utils_IMAGEINFO{};
    info.format = format;
    info.width = static_cast<uint32_t>(width);
    info.height = static_cast<uint32_t>(height);
    info.plane[0] = frame.luma.data();
    info.plane[1] = lumaOnly ? nullptr : frame.chroma.data();
    info.stride[0] = static_cast<uint32_t>(stride);
    info.stride[1] = lumaOnly ? 0 : static_cast<uint32_t>(stride);
    info.rotation = rotation;
}

void shapeMask(Mask& mask, int stride, int height, uint8_t fill) {
    mask.bytes.assign(static_cast<size_t>(stride) * height, fill);
    mask.info = _tag_utils_IMAGEINFO{};
    mask.info.format = kFormatLumaOnly;
    mask.info.width = static_cast<uint32_t>(stride);
    mask.info.height = static_cast<uint32_t>(height);
    mask.info.plane[0] = mask.bytes.data();
    mask.info.stride[0] = static_cast<uint32_t>(stride);
}

}  // namespace lumetra_frames
