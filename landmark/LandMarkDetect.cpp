// Landmarks for the faces of a mask request on the small upright luma image.
#include <algorithm>
#include <cstddef>

#include "common/UtilsImage.h"
#include "landmark/LandMarkFitter.h"
#include "landmark/QRXLandMarkDetect.h"

int CQRXLandMarkDetect::LandMarkDetect(std::vector<cv::Rect>& faces, _tag_utils_IMAGEINFO& small) {
    lumetra::SUtilsImage image = lumetra::copyImageInfo(small);
    image.rotation = 0;  // the small image is already upright
    const lumetra::SLandMarkImageView view{&image, static_cast<int32_t>(small.stride[0]),
                                           static_cast<int32_t>(small.height), 0};
    if (faces.empty()) return 0;

    // One slot per face; faces beyond the slots are neither stored nor fitted.
    const size_t count = std::min(faces.size(), static_cast<size_t>(kMaxFaceCount));
    for (size_t i = 0; i < count; ++i) {
        faceStates[i].smallFaceArea = SUtilsRect{faces[i].x, faces[i].y, faces[i].width, faces[i].height};
    }
    for (size_t i = 0; i < count; ++i) lumetra::fitFaceLandMark(view, faceStates[i], shapeModel);
    return 0;
}
