/*
 * Resizes one 8-bit plane and then turns it clockwise by 0, 90, 180 or 270 degrees into a buffer
 * the caller supplies. The size before the turn is worked back from the destination, and the
 * scaling step is skipped when the source already has it. The result is 0 on each path, so a
 * failed allocation or another angle shows only as a zeroed plane.
 */
#include "imageutil/ScaleRotatePlane.h"

#include <cstddef>
#include <cstring>

#include <libyuv/rotate.h>
#include <libyuv/scale.h>

#include "platform/WorkingMemory.h"

namespace lumetra {

int scaleRotatePlane(const SUtilsImage& src, SUtilsImage& dst, int rotation) {
    // A destination with stride 480 and height 640 needs a 640 x 480 image before a quarter turn.
    const bool quarterTurn = rotation == 90 || rotation == 270;
    // Size before the turn.
    const uint32_t w0 = quarterTurn ? dst.height : dst.stride[0];
    const uint32_t h0 = quarterTurn ? dst.stride[0] : dst.height;
    // Also the size of the scaled image, since a quarter turn only swaps the sides. The cast makes
    // the product size_t wide.
    const size_t dstBytes = static_cast<size_t>(dst.height) * dst.stride[0];

    const uint8_t* plane = src.plane[0];
    WorkingBlock scaled;
    if (w0 != src.stride[0] || h0 != src.height) {
        scaled = WorkingBlock(dstBytes);
        if (!scaled) {
            // Detection reads the plane next: leave it blank, not uninitialised.
            std::memset(dst.plane[0], 0, dstBytes);
            return 0;
        }
        libyuv::ScalePlane(src.plane[0], static_cast<int>(src.stride[0]), static_cast<int>(src.stride[0]),
                           static_cast<int>(src.height), scaled.get(), static_cast<int>(w0), static_cast<int>(w0),
                           static_cast<int>(h0), libyuv::kFilterLinear);
        plane = scaled.get();
    }

    // Holds for both sources: the scaled block is packed at w0, and an unscaled plane has stride
    // w0.
    const int step = static_cast<int>(w0);
    switch (rotation) {
        case 0:
            std::memcpy(dst.plane[0], plane, dstBytes);
            break;
        case 90:
            libyuv::RotatePlane90(plane, step, dst.plane[0], static_cast<int>(h0), static_cast<int>(w0),
                                  static_cast<int>(h0));
            break;
        case 180:
            // Mirrors within dst.width, so column 0 lands at width - 1 and not in the row padding.
            libyuv::RotatePlane180(plane, step, dst.plane[0], static_cast<int>(dst.stride[0]),
                                   static_cast<int>(dst.width), static_cast<int>(dst.height));
            break;
        case 270:
            libyuv::RotatePlane270(plane, step, dst.plane[0], static_cast<int>(h0), static_cast<int>(w0),
                                   static_cast<int>(h0));
            break;
        default:
            // Not a quarter turn: nothing to turn; blank rather than uninitialised.
            std::memset(dst.plane[0], 0, dstBytes);
            break;
    }
    return 0;
}

}  // namespace lumetra
