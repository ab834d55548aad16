// The two mask requests: small image, faces, landmarks, back to the frame,
// composition; the small plane is released on every way out.
#include <vector>

#include "detect/CoordinateMapping.h"
#include "detect/QRXFaceDetect.h"
#include "platform/WorkingMemory.h"

namespace {

// Frees the detector's small plane when the request ends, also by exception.
class SmallPlaneRelease {
public:
    explicit SmallPlaneRelease(_tag_utils_IMAGEINFO& small) : small_(small) {}
    ~SmallPlaneRelease() {
        if (small_.plane[0] != nullptr) {
            lumetra::workingFree(small_.plane[0]);
            small_.plane[0] = nullptr;
        }
    }
    SmallPlaneRelease(const SmallPlaneRelease&) = delete;
    SmallPlaneRelease& operator=(const SmallPlaneRelease&) = delete;

private:
    _tag_utils_IMAGEINFO& small_;
};

}  // namespace

int CQRXFaceDetect::getFaceMask(_tag_utils_IMAGEINFO& frame, _tag_utils_IMAGEINFO& mask) {
    const SmallPlaneRelease release(smallImg);
    setSmallImg(frame, smallImg);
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
    const SmallPlaneRelease release(smallImg);
    setSmallImg(frame, smallImg);
    if (count < 1 || rects == nullptr || smallImg.plane[0] == nullptr) return count;

    const int used = count < kMaxFaceCount ? count : kMaxFaceCount;  // the first 10 faces
    std::vector<cv::Rect> faces;
    lumetra::mapSrcRectsToSmall(&frame, &smallImg, used, rects, &faces);
    landMarkDetector.LandMarkDetect(faces, smallImg);
    updateFaceAreaAndLandMark(&frame, &smallImg, landMarkDetector.faceStates, used);
    skinDetectWithFaceAndLandmark(frame, mask, landMarkDetector.faceStates, used);
    return count;
}
