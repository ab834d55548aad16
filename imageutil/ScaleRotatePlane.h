// Scaling and quarter turns of a luma plane.
#pragma once

#include "common/UtilsImage.h"

namespace lumetra {

// Scales src's luma plane (stride[0] x height) to the size before the turn,
// (dst.height, dst.stride[0]) for 90/270 and (dst.stride[0], dst.height)
// otherwise, then turns it clockwise by `rotation` into dst.plane[0]. Scaling
// is skipped when the sizes already agree. Always 0.
int scaleRotatePlane(const SUtilsImage& src, SUtilsImage& dst, int rotation);

}  // namespace lumetra
