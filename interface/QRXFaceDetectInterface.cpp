/*
 * Forwards a host's calls to one heap-allocated detector that the facade creates and deletes.
 * Detected faces are collected in a local vector and then converted to the caller's list, while
 * the mask calls pass the caller's descriptors straight through and return the detector's own
 * result. Methods that use the detector test the pointer first and answer 4 without it. The two
 * landmark methods at the end do no work.
 */
#include "interface/QRXFaceDetectInterface.h"

#include <vector>

#include "detect/QRXFaceDetect.h"

namespace {
constexpr int kNoDetector = 4;
}

CQRXFaceDetectInterface::CQRXFaceDetectInterface() : detector(nullptr) { detector = new CQRXFaceDetect(); }

CQRXFaceDetectInterface::~CQRXFaceDetectInterface() {
    if (detector != nullptr) {
        delete detector;
        detector = nullptr;
    }
}

int CQRXFaceDetectInterface::Init(const char* path, int maxFaces) {
    if (detector == nullptr) return kNoDetector;
    return detector->Init(path, maxFaces);
}

int CQRXFaceDetectInterface::setFaceDetectParam(int smallSize, float minFaceRatio) {
    if (detector == nullptr) return kNoDetector;
    detector->setFaceDetectParam(smallSize, minFaceRatio);
    return 0;
}

int CQRXFaceDetectInterface::faceDetect(_tag_utils_IMAGEINFO& frame, SFaceListInfos& list) {
    if (detector == nullptr) return kNoDetector;
    std::vector<cv::Rect> faces;
    detector->faceDetect(frame, faces);
    const int found = static_cast<int>(faces.size());
    // Caps the copy at kMaxFaceCount: 13 faces found give a count of 10, the first ten in the
    // detector's order. Entries past the count keep their old contents.
    const int count = found < kMaxFaceCount ? found : kMaxFaceCount;
    list.count = count;
    for (int i = 0; i < count; ++i) {
        list.rects[i] = SUtilsRect{faces[i].x, faces[i].y, faces[i].width, faces[i].height};
    }
    return 0;
}

int CQRXFaceDetectInterface::getFaceMask(_tag_utils_IMAGEINFO& frame, _tag_utils_IMAGEINFO& mask) {
    if (detector == nullptr) return kNoDetector;
    return detector->getFaceMask(frame, mask);
}

int CQRXFaceDetectInterface::getFaceMaskWithFaces(_tag_utils_IMAGEINFO& frame, _tag_utils_IMAGEINFO& mask, int count,
                                                  SUtilsRect* rects) {
    if (detector == nullptr) return kNoDetector;
    return detector->getFaceMaskWithFaces(frame, mask, count, rects);
}

// Answers 4 even while a detector is held, so here the code does not mean that one is missing.
int CQRXFaceDetectInterface::faceLandMarkDetect(_tag_utils_IMAGEINFO&, SUtilsRect&, int*) { return kNoDetector; }

int CQRXFaceDetectInterface::getFaceAndLandMark(_tag_utils_IMAGEINFO&, SFaceListInfos&) {
    return detector == nullptr ? kNoDetector : 0;
}
