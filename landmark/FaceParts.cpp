// Facial-part point lists built from 68 landmarks, and their polygon fill.
#include "landmark/FaceParts.h"

#include <algorithm>
#include <cstring>

#include <opencv2/imgproc.hpp>

#include "common/Int32Arithmetic.h"
#include "landmark/PolygonClip.h"

namespace lumetra {

namespace {

cv::Point toPoint(const SLandMarkPoint& p) { return cv::Point(p.x, p.y); }

// Resizes the list to the count of the range and overwrites it with points first..last.
void buildRange(const SLandMarkPoint* landmarks, std::vector<cv::Point>* list, int first, int last) {
    list->resize(static_cast<size_t>(last - first + 1));
    for (int k = first; k <= last; ++k) (*list)[static_cast<size_t>(k - first)] = toPoint(landmarks[k]);
}

// One forehead point: across the face halfway between a jaw end and the outer brow
// end beside it; along it a fifth of the brow-to-chin distance beyond the brow.
int32_t halfwayBetween(int32_t a, int32_t b) { return wrapAdd(a, b) / 2; }
int32_t beyondBrow(int32_t brow, int32_t chin) { return wrapAdd(brow, wrapSub(chin, brow) / -5); }
int32_t notNegative(int32_t v) { return v < 0 ? 0 : v; }

constexpr int kOutlineCount = 23;
constexpr int kForeheadCount = 19;

// The fill steps through every row from its top vertex down; a polygon that
// reaches higher than this is clipped here first (the mask's rows are kept).
constexpr int32_t kFarAboveRow = -65536;

}  // namespace

void clearFaceParts(SFaceParts* parts) {
    if (parts == nullptr) return;
    parts->jaw.clear();
    parts->mouth.clear();
    parts->nose.clear();
    parts->secondEye.clear();
    parts->firstEye.clear();
    parts->secondBrow.clear();
    parts->firstBrow.clear();
    parts->faceOutline.clear();
    parts->faceWithForehead.clear();
}

int initFaceParts(SFaceParts* parts, const SLandMarkPoint* landmarks, int32_t rotation) {
    if (parts == nullptr || landmarks == nullptr) return 0;
    parts->rotation = rotation;
    std::memcpy(parts->landmarks, landmarks, sizeof(parts->landmarks));
    buildFaceParts(parts->landmarks, parts, rotation);
    return 0;
}

int buildFaceParts(const SLandMarkPoint* landmarks, SFaceParts* parts, int32_t rotation) {
    if (landmarks == nullptr || parts == nullptr) return 1;
    buildRange(landmarks, &parts->jaw, 0, 16);
    buildRange(landmarks, &parts->mouth, 48, 60);
    buildRange(landmarks, &parts->nose, 27, 34);
    buildRange(landmarks, &parts->secondEye, 42, 47);
    buildRange(landmarks, &parts->firstEye, 36, 41);
    buildRange(landmarks, &parts->secondBrow, 22, 26);
    buildRange(landmarks, &parts->firstBrow, 17, 21);
    buildFaceOutline(landmarks, &parts->faceOutline);
    buildForeheadOutline(landmarks, &parts->faceWithForehead, rotation);
    return 0;
}

int buildFaceOutline(const SLandMarkPoint* landmarks, std::vector<cv::Point>* list) {
    if (landmarks == nullptr || list == nullptr) return 1;
    // Jaw, then the three outer points of each brow: 26..24 inward, 19..17 outward.
    static constexpr int kBrowPoints[] = {26, 25, 24, 19, 18, 17};
    list->resize(kOutlineCount);
    for (int k = 0; k <= 16; ++k) (*list)[static_cast<size_t>(k)] = toPoint(landmarks[k]);
    for (int i = 0; i < 6; ++i) (*list)[static_cast<size_t>(17 + i)] = toPoint(landmarks[kBrowPoints[i]]);
    return 0;
}

int buildForeheadOutline(const SLandMarkPoint* landmarks, std::vector<cv::Point>* list, int32_t rotation) {
    if (landmarks == nullptr || list == nullptr) return 1;
    const SLandMarkPoint& p0 = landmarks[0];
    const SLandMarkPoint& p8 = landmarks[8];
    const SLandMarkPoint& p16 = landmarks[16];
    const SLandMarkPoint& p17 = landmarks[17];
    const SLandMarkPoint& p19 = landmarks[19];
    const SLandMarkPoint& p24 = landmarks[24];
    const SLandMarkPoint& p26 = landmarks[26];

    cv::Point a;
    cv::Point b;
    if (rotation == 90 || rotation == 270) {
        // The face's vertical runs along the mask's x axis.
        a = cv::Point(beyondBrow(p24.x, p8.x), halfwayBetween(p16.y, p26.y));
        b = cv::Point(beyondBrow(p19.x, p8.x), halfwayBetween(p0.y, p17.y));
    } else {
        a = cv::Point(halfwayBetween(p16.x, p26.x), beyondBrow(p24.y, p8.y));
        b = cv::Point(halfwayBetween(p0.x, p17.x), beyondBrow(p19.y, p8.y));
    }
    a = cv::Point(notNegative(a.x), notNegative(a.y));
    b = cv::Point(notNegative(b.x), notNegative(b.y));

    list->resize(kForeheadCount);
    for (int k = 0; k <= 16; ++k) (*list)[static_cast<size_t>(k)] = toPoint(landmarks[k]);
    (*list)[17] = a;
    (*list)[18] = b;
    return 0;
}

int fillFacePart(SFaceParts* /*parts*/, std::vector<cv::Point>* list, int32_t width, int32_t height, cv::Mat* mask,
                 int32_t value) {
    if (list == nullptr || mask == nullptr) return 0;
    // Limit to the last column and row; negative coordinates are left to the fill's clipping.
    for (cv::Point& p : *list) {
        if (p.x >= width) p.x = width - 1;
        if (p.y >= height) p.y = height - 1;
    }
    std::vector<cv::Point> clipped;
    const std::vector<cv::Point>* polygon = list;
    if (std::any_of(list->begin(), list->end(), [](const cv::Point& p) { return p.y < kFarAboveRow; })) {
        clipPolygonBelowRow(*list, kFarAboveRow, &clipped);
        polygon = &clipped;
    }
    const size_t count = polygon->size();
    if (count == 0) return 0;

    if (count <= static_cast<size_t>(kLandMarkCount)) {
        cv::Point points[kLandMarkCount] = {};
        for (size_t i = 0; i < count; ++i) points[i] = (*polygon)[i];
        const cv::Point* contour = points;
        const int n = static_cast<int>(count);
        cv::fillPoly(*mask, &contour, &n, 1, cv::Scalar(value), cv::LINE_8, 0, cv::Point(0, 0));
    } else {
        // Longer than the working array: fill straight from the list.
        const cv::Point* contour = polygon->data();
        const int n = static_cast<int>(count);
        cv::fillPoly(*mask, &contour, &n, 1, cv::Scalar(value), cv::LINE_8, 0, cv::Point(0, 0));
    }
    return 0;
}

void releaseFaceParts(SFaceParts* parts) {
    if (parts == nullptr) return;
    std::vector<cv::Point>().swap(parts->faceWithForehead);
    std::vector<cv::Point>().swap(parts->faceOutline);
    std::vector<cv::Point>().swap(parts->firstBrow);
    std::vector<cv::Point>().swap(parts->secondBrow);
    std::vector<cv::Point>().swap(parts->firstEye);
    std::vector<cv::Point>().swap(parts->secondEye);
    std::vector<cv::Point>().swap(parts->nose);
    std::vector<cv::Point>().swap(parts->mouth);
    std::vector<cv::Point>().swap(parts->jaw);
}

}  // namespace lumetra
