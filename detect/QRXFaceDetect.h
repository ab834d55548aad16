// The face detector behind the facade: Haar cascade, detection parameters,
// the mask road's small luma image and the landmark detector.
#pragma once

#include <cstdint>
#include <vector>

#include <opencv2/core/types.hpp>
#include <opencv2/objdetect.hpp>

#include "common/LumetraExport.h"
#include "common/QRXFaceTypes.h"
#include "landmark/QRXLandMarkDetect.h"
#include "platform/qrx_utils/QRXCommonUtils.h"

class LUMETRA_EXPORT CQRXFaceDetect {
public:
    CQRXFaceDetect();
    ~CQRXFaceDetect();

    CQRXFaceDetect(const CQRXFaceDetect&) = delete;
    CQRXFaceDetect& operator=(const CQRXFaceDetect&) = delete;

    // Cascade from `path`, or the embedded one when null; then the landmark
    // model. 0 cascade loaded, 1 not.
    int Init(const char* path, int maxFaces);
    // Embedded cascade through the scratch file. 0 loaded; 1 not loaded or the
    // scratch file could not be opened.
    int InitDefault();
    void setFaceDetectParam(int smallSize, float minFaceRatio);

    // Detects faces on the luma plane (width x height, rows width bytes apart).
    // Returns min(maxFaces, found); when positive, faces holds that many.
    int faceDetect(_tag_utils_IMAGEINFO& image, std::vector<cv::Rect>& faces);

    // Scales and turns the frame's luma plane into `small` (a new plane the
    // caller frees). 0 on success; when the small image cannot be made
    // (no rows, too large, out of memory) it logs, leaves small.plane[0] null
    // and returns 2.
    int setSmallImg(_tag_utils_IMAGEINFO& frame, _tag_utils_IMAGEINFO& small);

    // Maps slots 0..n-1 (at most 10) from small-image to frame coordinates and
    // sets their hasLandMarks. 1 when a pointer is null, else 0.
    int updateFaceAreaAndLandMark(_tag_utils_IMAGEINFO* frame, _tag_utils_IMAGEINFO* small, tagGkFaceStateT* states,
                                  int n);

    // Composes the face mask of the first `count` states into the mask plane.
    // 0 written; 2 when working memory cannot be had (plane untouched).
    int skinDetectWithFaceAndLandmark(_tag_utils_IMAGEINFO& frame, _tag_utils_IMAGEINFO& mask, tagGkFaceStateT* states,
                                      int count);

    // Mask requests: detected faces, or the caller's (frame coordinates).
    int getFaceMask(_tag_utils_IMAGEINFO& frame, _tag_utils_IMAGEINFO& mask);
    int getFaceMaskWithFaces(_tag_utils_IMAGEINFO& frame, _tag_utils_IMAGEINFO& mask, int count, SUtilsRect* rects);

    int32_t maxFaces;
    bool cascadeLoaded;
    cv::CascadeClassifier classifier;
    _tag_utils_IMAGEINFO smallImg;
    int32_t smallSize;
    float minFaceRatio;
    CQRXLandMarkDetect landMarkDetector;
};
