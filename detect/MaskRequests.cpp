// The two mask requests: small image, faces, landmarks, back to the frame,
// composition; the small plane is released on every way out.
#include <vector>

#include "detect/CoordinateMapping.h"
#include "detect/QRXFaceDetect.h"
#include "platform/WorkingMemory.h"

int CQRXFaceDetect::getFaceMask(_tag_utils_IMAGEINFO& frame, _tag_utils_IMAGEINFO& mask) {
    setSmallImg(frame, smallImg);
    // Freed, and smallImg.plane[0] cleared, when the request ends, also by exception.
    const lumetra::WorkingBlock smallPlane = lumetra::WorkingBlock::heldIn(smallImg.plane[0]);
    if (smallImg.plane[0] == nullptr) return 0;  // no small image: nothing to detect on

    std::vector<cv::Rect> faces;
    int n = faceDetect(smallImg, faces);
    if (n < 1) return n;
    if (n > kMaxFaceCount) {  // never more than the face slots
        n = kMaxFaceCount;
        faces.resize(n);
    }
    landMarkDetector.LandMarkDetect(faces, smallImg);
    updateFaceAreaAndLandMark(&frame, &smallImg, landMarkDetector.faceStates, n);
    skinDetectWithFaceAndLandmark(frame, mask, landMarkDetector.faceStates, n);
    return n;
}

int CQRXFaceDetect::getFaceMaskWithFaces(_tag_utils_IMAGEINFO& frame, _tag_utils_IMAGEINFO& mask, int count,
                                         SUtilsRect* rects) {
    setSmallImg(frame, smallImg);
    const lumetra::WorkingBlock smallPlane = lumetra::WorkingBlock::heldIn(smallImg.plane[0]);
    if (count < 1 || rects == nullptr || smallImg.plane[0] == nullptr) return count;

    const int used = count < kMaxFaceCount ? count : kMaxFaceCount;  // the first 10 faces
    std::vector<cv::Rect> faces;
    lumetra::mapSrcRectsToSmall(&frame, &smallImg, used, rects, &faces);
    landMarkDetector.LandMarkDetect(faces, smallImg);
    updateFaceAreaAndLandMark(&frame, &smallImg, landMarkDetector.faceStates, used);
    skinDetectWithFaceAndLandmark(frame, mask, landMarkDetector.faceStates, used);
    return count;
}
