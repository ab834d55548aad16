// 32-bit integer arithmetic without undefined behaviour: sums, differences and
// products wrap (the same bits as int32 wherever nothing overflows), and
// float-to-int32 truncation saturates beyond int32, NaN giving 0 (as Arm's
// conversion instructions do). In-range values come out as a plain cast.
#pragma once

#include <cstdint>
#include <limits>

namespace lumetra {

inline int32_t wrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t wrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t wrapMul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
inline int32_t wrapAbs(int32_t a) { return a < 0 ? wrapSub(0, a) : a; }

inline int32_t truncToInt32(double v) {
    if (v != v) return 0;
    if (v >= 2147483648.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483649.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// Pixel coordinate of a position: widened to double, plus 0.5, truncated.
inline int32_t toPixel(float position) { return truncToInt32(static_cast<double>(position) + 0.5); }

}  // namespace lumetra
