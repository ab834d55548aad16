// Least-squares similarity between the current shape and the mean shape.
#include <cmath>
#include <cstdint>

#include "common/Int32Arithmetic.h"
#include "landmark/LandMarkFitter.h"

namespace lumetra {

// Fits the rotation and scale that take the centred current shape onto the centred mean; T
// receives the inverse, row by row, and scale the forward factor. If current is exactly twice the
// mean, a is 0.5, b is 0 and s2 is 0.25, so scale is 0.5 and T[0] is 2.
void calcSimilarityTransform(const int32_t* current, const int32_t* mean, float T[4], float* scale) {
    int32_t sumAx = 0, sumAy = 0, sumBx = 0, sumBy = 0;
    for (int p = 0; p < kLandMarkCount; ++p) {
        sumAx = wrapAdd(sumAx, current[2 * p]);
        sumAy = wrapAdd(sumAy, current[2 * p + 1]);
        sumBx = wrapAdd(sumBx, mean[2 * p]);
        sumBy = wrapAdd(sumBy, mean[2 * p + 1]);
    }
    // Integer division drops the fraction toward zero: a sum of -70 over 68 points gives -1.
    const int32_t mAx = sumAx / kLandMarkCount, mAy = sumAy / kLandMarkCount;
    const int32_t mBx = sumBx / kLandMarkCount, mBy = sumBy / kLandMarkCount;

    int32_t n = 0, P = 0, Q = 0;
    for (int p = 0; p < kLandMarkCount; ++p) {
        const int32_t ax = wrapSub(current[2 * p], mAx), ay = wrapSub(current[2 * p + 1], mAy);
        const int32_t bx = wrapSub(mean[2 * p], mBx), by = wrapSub(mean[2 * p + 1], mBy);
        n = wrapAdd(n, wrapAdd(wrapMul(ax, ax), wrapMul(ay, ay)));
        P = wrapAdd(P, wrapAdd(wrapMul(ax, bx), wrapMul(ay, by)));
        Q = wrapAdd(Q, wrapSub(wrapMul(bx, ay), wrapMul(by, ax)));
    }
    // Coinciding current points give n, P and Q of 0; the substitutes here and for s2 avoid
    // dividing by zero.
    if (n == 0 || n == 1) n = 1;

    const float a = static_cast<float>(P) / static_cast<float>(n);
    const float b = static_cast<float>(Q) / static_cast<float>(n);
    float s2 = std::fmaf(a, a, b * b);  // b*b rounded, a*a fused
    if (s2 == 0.0f) s2 = 1.0f;
    *scale = std::sqrt(s2);
    T[0] = a / s2;
    T[1] = -b / s2;
    T[2] = b / s2;
    T[3] = a / s2;
}

}  // namespace lumetra
