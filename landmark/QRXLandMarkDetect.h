// 68-point landmark detector: owns the unpacked shape model and the ten face
// state slots that the mask road reads and writes.
#pragma once

#include <cstdint>
#include <vector>

#include <opencv2/core/types.hpp>

#include "common/LumetraExport.h"
#include "common/QRXFaceTypes.h"
#include "platform/qrx_utils/QRXCommonUtils.h"

constexpr int kLandMarkCount = 68;
constexpr int kShapeValueCount = 2 * kLandMarkCount;

struct LUMETRA_EXPORT SLandMarkPoint {
    int32_t x;
    int32_t y;
};

// The shape model as the fitter reads it. meanShape null means no model.
struct LUMETRA_EXPORT SLandMarkModel {
    const int32_t* meanShape;
    const int32_t* splitIndexA;
    const int32_t* splitIndexB;
    const float* splitThreshold;
    const int32_t* leafDelta;
    const int32_t* featureAnchor;
    const int32_t* featureOffset;
};

// State of one face slot. Landmark numbering: 0-16 jaw, 17-21 and 22-26 brows,
// 27-30 nose bridge, 31-35 nose base, 36-41 and 42-47 eyes, 48-59 outer lip,
// 60-67 inner lip (the common 68-point markup).
struct LUMETRA_EXPORT tagGkFaceStateT {
    SUtilsRect smallFaceArea;                      // small-image pixels
    SLandMarkPoint smallLandMarks[kLandMarkCount];  // small-image pixels, smoothed
    SUtilsRect frameFaceArea;                      // frame pixels, normalised
    SLandMarkPoint frameLandMarks[kLandMarkCount];  // frame pixels
    uint8_t hasLandMarks;                          // nonzero: next fit is blended
};

class LUMETRA_EXPORT CQRXLandMarkDetect {
public:
    CQRXLandMarkDetect();
    ~CQRXLandMarkDetect();

    CQRXLandMarkDetect(const CQRXLandMarkDetect&) = delete;
    CQRXLandMarkDetect& operator=(const CQRXLandMarkDetect&) = delete;

    // Unpacks the embedded model, replacing one held before. 0 ready,
    // 2 out of memory, 100 the model does not unpack. Face states are kept.
    int Init();

    // Stores faces[i] in slot i and fits 68 landmarks to it on the small
    // upright luma image; at most the 10 slots are used. Returns 0.
    int LandMarkDetect(std::vector<cv::Rect>& faces, _tag_utils_IMAGEINFO& small);

    SLandMarkModel shapeModel;
    uint8_t* modelData;
    tagGkFaceStateT faceStates[kMaxFaceCount];
};
