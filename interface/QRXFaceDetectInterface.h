// liblumetra's host-facing facade.
//
// A host creates one CQRXFaceDetectInterface, calls Init once, then hands it
// camera frames. One facade (and its detector) serves one thread at a time;
// the library starts no threads of its own.
//
// Frames are _tag_utils_IMAGEINFO descriptors: format 1 (NV21), 2 (NV12) or
// 6 (luma only), plane[0] luma, plane[1] interleaved chroma, and rotation the
// clockwise angle (0, 90, 180, 270) that turns the frame upright.
//
// Every method returns 4 when the facade holds no detector.
#pragma once

#include "common/LumetraExport.h"
#include "common/QRXFaceTypes.h"
#include "platform/qrx_utils/QRXCommonUtils.h"

class CQRXFaceDetect;

class LUMETRA_EXPORT CQRXFaceDetectInterface {
public:
    // Creates the detector; memory exhaustion raises std::bad_alloc.
    CQRXFaceDetectInterface();
    ~CQRXFaceDetectInterface();

    CQRXFaceDetectInterface(const CQRXFaceDetectInterface&) = delete;
    CQRXFaceDetectInterface& operator=(const CQRXFaceDetectInterface&) = delete;

    // Loads the Haar cascade from `path`, or from the embedded cascade when
    // `path` is null (written briefly to "/data/vendor/camera_dump/facedata.xml"),
    // then unpacks the landmark model. maxFaces caps each detection (at most
    // 10 are ever used). Returns 0 when the cascade loaded, 1 otherwise. A
    // malformed cascade file raises OpenCV's exception.
    int Init(const char* path, int maxFaces);

    // smallSize: width of the mask road's small image (256 or less means 512).
    // minFaceRatio: smallest face side as a fraction of the shorter image side;
    // values outside (0, 1) mean no minimum. Returns 0.
    int setFaceDetectParam(int smallSize, float minFaceRatio);

    // Detects faces in the full luma plane (width x height bytes, rows width
    // bytes apart; stride and rotation are not read). Writes list.count (0..10)
    // and rects[0..count-1] in stored-frame coordinates. Returns 0. Without a
    // loaded cascade OpenCV's exception reaches the caller, list untouched.
    int faceDetect(_tag_utils_IMAGEINFO& frame, SFaceListInfos& list);

    // Face mask of the detected faces, written into mask.plane[0] (mask.height
    // rows of mask.stride[0] bytes; 255 face skin, 0 elsewhere, soft edges).
    // The frame must be NV21 or NV12 once a face is found; its stride[0] serves
    // as its width. Returns the number of faces used (at most 10); with none
    // the mask is left as it was. Without a cascade OpenCV's exception reaches
    // the caller.
    int getFaceMask(_tag_utils_IMAGEINFO& frame, _tag_utils_IMAGEINFO& mask);

    // The same for the caller's `count` faces (frame coordinates, the frame as
    // stored); the first 10 are used. Needs no cascade. Returns `count`; a
    // count below 1 leaves the mask as it was.
    int getFaceMaskWithFaces(_tag_utils_IMAGEINFO& frame, _tag_utils_IMAGEINFO& mask, int count, SUtilsRect* rects);

    // Does nothing; always 4.
    int faceLandMarkDetect(_tag_utils_IMAGEINFO& frame, SUtilsRect& rect, int* landmarks);

    // Does nothing; 0 (the list is not written).
    int getFaceAndLandMark(_tag_utils_IMAGEINFO& frame, SFaceListInfos& list);

    CQRXFaceDetect* detector;
};
