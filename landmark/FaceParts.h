// Facial-part point lists built from 68 landmarks, and their polygon fill.
#pragma once

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

#include "landmark/QRXLandMarkDetect.h"

namespace lumetra {

// The lists are derived from landmark points and do not follow later changes to the landmarks or
// rotation fields until they are rebuilt.
struct SFaceParts {
    std::vector<cv::Point> jaw;               // 0-16
    std::vector<cv::Point> mouth;             // 48-60
    std::vector<cv::Point> nose;              // 27-34
    std::vector<cv::Point> secondEye;         // 42-47
    std::vector<cv::Point> firstEye;          // 36-41
    std::vector<cv::Point> secondBrow;        // 22-26
    std::vector<cv::Point> firstBrow;         // 17-21
    std::vector<cv::Point> faceOutline;       // 0-16, 26, 25, 24, 19, 18, 17
    std::vector<cv::Point> faceWithForehead;  // 0-16, forehead A, forehead B
    SLandMarkPoint landmarks[kLandMarkCount];
    int32_t rotation;
};

void clearFaceParts(SFaceParts* parts);
// Copies the landmarks and rotation into parts and builds from that copy. Returns 0 even when an
// argument is null and nothing was done.
int initFaceParts(SFaceParts* parts, const SLandMarkPoint* landmarks, int32_t rotation);
// Rebuilds the lists only; the stored landmarks and rotation are not updated. Returns 1 on a null
// argument.
int buildFaceParts(const SLandMarkPoint* landmarks, SFaceParts* parts, int32_t rotation);
int buildFaceOutline(const SLandMarkPoint* landmarks, std::vector<cv::Point>* list);
// The forehead extends along x for 90 and 270, otherwise along y: brow 100 and chin 200 put it at
// 80. Negative results become 0.
int buildForeheadOutline(const SLandMarkPoint* landmarks, std::vector<cv::Point>* list, int32_t rotation);
// Pulls points beyond the last column or row back in the list itself, so the caller's points
// change.
int fillFacePart(SFaceParts* parts, std::vector<cv::Point>* list, int32_t width, int32_t height, cv::Mat* mask,
                 int32_t value);
// Swaps in empty vectors to give up their storage, which clearFaceParts does not do.
void releaseFaceParts(SFaceParts* parts);

}  // namespace lumetra
