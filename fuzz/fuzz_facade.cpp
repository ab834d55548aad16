// Drives the facade with frames inside its documented limits: NV21, NV12 or
// luma only; even strides and heights up to 640; quarter-turn rotations; up
// to 10 caller faces anywhere in the int32 range; any detection parameters.
//
// Input: a fixed header (missing bytes read as 0), then the plane contents,
// repeated to fill the luma and chroma planes.
//   u8     bits 0-1 format (NV21, NV12, luma, NV21), bits 2-3 rotation / 90,
//          bit 4 skip faceDetect, bit 5 skip getFaceMask, bit 6 skip
//          getFaceMaskWithFaces, bit 7 a second getFaceMaskWithFaces
//          (faces in reverse order: its fits blend with the first's)
//   u16 x2 frame stride and height: 2 * (v % 320 + 1)
//   u16    frame width: v % stride + 1
//   u16 x2 mask stride and height: 2 * (v % 320 + 1)
//   u16    smallSize: v % 1025
//   u32    minFaceRatio, the bits of a float
//   u8     face count: v % 13 - 2
//   10 x 4 x i32  caller rectangles x, y, width, height
#include <android/log.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzInput.h"
#include "interface/QRXFaceDetectInterface.h"
#include "detect/QRXFaceDetect.h"

namespace {

using lumetra_fuzz::Reader;

constexpr size_t kHeaderBytes = 1 + 2 * 6 + 4 + 1 + kMaxFaceCount * 16;
constexpr int32_t kMaxSide = 640;
constexpr int64_t kMaxSmallPixels = int64_t{1} << 20;  // keeps each run fast
constexpr uint8_t kMaskFill = 0xA5;

int32_t evenSide(uint16_t v) { return 2 * (v % (kMaxSide / 2) + 1); }

// Fills the plane with the bytes repeated; mid-grey when there are none.
void fillPlane(std::vector<uint8_t>& plane, const uint8_t* bytes, size_t count, size_t& offset) {
    if (count == 0) {
        std::fill(plane.begin(), plane.end(), 0x80);
        return;
    }
    for (uint8_t& b : plane) b = bytes[offset++ % count];
}

// The small image the mask road would make, in pixels (as setSmallImg works it out).
int64_t smallPixels(int32_t smallSize, int32_t stride, int32_t height, int32_t rotation) {
    const int64_t w = smallSize > 256 ? smallSize : 512;
    const bool quarter = rotation == 90 || rotation == 270;
    return w * (quarter ? w * stride / height : w * height / stride);
}

void check(bool ok) {
    if (!ok) __builtin_trap();
}

bool untouched(const std::vector<uint8_t>& mask) {
    return std::all_of(mask.begin(), mask.end(), [](uint8_t b) { return b == kMaskFill; });
}

CQRXFaceDetectInterface& facade() {
    static CQRXFaceDetectInterface* f = [] {
        auto* made = new CQRXFaceDetectInterface();
        if (made->Init(LUMETRA_CASCADE_XML, kMaxFaceCount) != 0) __builtin_trap();
        return made;
    }();
    return *f;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    __android_log_set_minimum_priority(ANDROID_LOG_FATAL);
    facade();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in(data, size);
    const uint8_t flags = in.take<uint8_t>();
    static constexpr int32_t kFormats[] = {1, 2, 6, 1};
    const int32_t format = kFormats[flags & 3];
    const int32_t rotation = 90 * ((flags >> 2) & 3);
    const int32_t stride = evenSide(in.take<uint16_t>());
    const int32_t height = evenSide(in.take<uint16_t>());
    const int32_t width = in.take<uint16_t>() % stride + 1;
    const int32_t maskStride = evenSide(in.take<uint16_t>());
    const int32_t maskHeight = evenSide(in.take<uint16_t>());
    const int32_t smallSize = in.take<uint16_t>() % 1025;
    const float minFaceRatio = in.take<float>();
    const int count = in.take<uint8_t>() % 13 - 2;
    SUtilsRect rects[kMaxFaceCount];
    for (SUtilsRect& r : rects) {
        r.x = in.take<int32_t>();
        r.y = in.take<int32_t>();
        r.width = in.take<int32_t>();
        r.height = in.take<int32_t>();
    }

    const uint8_t* contents = data + std::min(size, kHeaderBytes);
    const size_t contentBytes = size > kHeaderBytes ? size - kHeaderBytes : 0;
    size_t offset = 0;
    const bool lumaOnly = format == 6;
    std::vector<uint8_t> luma(static_cast<size_t>(stride) * height);
    std::vector<uint8_t> chroma(lumaOnly ? 0 : static_cast<size_t>(stride) * (height / 2));
    fillPlane(luma, contents, contentBytes, offset);
    fillPlane(chroma, contents, contentBytes, offset);

    _tag_utils_IMAGEINFO frame{};
    frame.format = format;
    frame.width = static_cast<uint32_t>(width);
    frame.height = static_cast<uint32_t>(height);
    frame.plane[0] = luma.data();
    frame.plane[1] = lumaOnly ? nullptr : chroma.data();
    frame.stride[0] = static_cast<uint32_t>(stride);
    frame.stride[1] = lumaOnly ? 0 : static_cast<uint32_t>(stride);
    frame.rotation = rotation;

    std::vector<uint8_t> maskPlane(static_cast<size_t>(maskStride) * maskHeight, kMaskFill);
    _tag_utils_IMAGEINFO mask{};
    mask.format = 6;
    mask.width = static_cast<uint32_t>(maskStride);
    mask.height = static_cast<uint32_t>(maskHeight);
    mask.plane[0] = maskPlane.data();
    mask.stride[0] = static_cast<uint32_t>(maskStride);

    CQRXFaceDetectInterface& f = facade();
    // Every input starts from empty face slots, so that it replays alone.
    std::memset(f.detector->landMarkDetector.faceStates, 0, sizeof(f.detector->landMarkDetector.faceStates));
    check(f.setFaceDetectParam(smallSize, minFaceRatio) == 0);

    if ((flags & 0x10) == 0) {
        SFaceListInfos list{};
        check(f.faceDetect(frame, list) == 0);
        check(list.count >= 0 && list.count <= kMaxFaceCount);
    }
    if (smallPixels(smallSize, stride, height, rotation) > kMaxSmallPixels) return 0;

    if ((flags & 0x20) == 0) {
        const int found = f.getFaceMask(frame, mask);
        check(found >= 0 && found <= kMaxFaceCount);
        if (found == 0) check(untouched(maskPlane));
    }
    if ((flags & 0x40) == 0) {
        std::fill(maskPlane.begin(), maskPlane.end(), kMaskFill);
        check(f.getFaceMaskWithFaces(frame, mask, count, rects) == count);
        if (count < 1) check(untouched(maskPlane));
        if ((flags & 0x80) != 0 && count > 0) {
            std::reverse(rects, rects + std::min(count, kMaxFaceCount));
            check(f.getFaceMaskWithFaces(frame, mask, count, rects) == count);
        }
    }
    return 0;
}
