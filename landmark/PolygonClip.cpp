/*
 * Cuts a closed polygon along one horizontal row and keeps the side with the larger y values. Each
 * edge is judged by which side its two ends lie on, and a change of side adds an interpolated
 * point on the row.
 */
#include "landmark/PolygonClip.h"

#include <algorithm>
#include <cmath>

namespace lumetra {

namespace {

// Where the edge a-b meets the row; a and b lie on opposite sides of it.
cv::Point crossing(const cv::Point& a, const cv::Point& b, int32_t row) {
    // The ends lie on opposite sides, so the divisor is never zero. From (0, -10) to (10, 10) at
    // row 0, t is 0.5 and x is 5.
    const double t = (static_cast<double>(row) - a.y) / (static_cast<double>(b.y) - a.y);
    const double x = std::round(a.x + (static_cast<double>(b.x) - a.x) * t);
    const double lo = std::min(a.x, b.x);
    const double hi = std::max(a.x, b.x);
    return cv::Point(static_cast<int>(std::clamp(x, lo, hi)), row);
}

}  // namespace

void clipPolygonBelowRow(const std::vector<cv::Point>& polygon, int32_t row, std::vector<cv::Point>* out) {
    // Emptied before polygon is read, so out must not be the same vector.
    out->clear();
    const size_t n = polygon.size();
    for (size_t i = 0; i < n; ++i) {
        // Adding n - 1 wraps index 0 to the last vertex, which closes the polygon.
        const cv::Point& previous = polygon[(i + n - 1) % n];
        const cv::Point& current = polygon[i];
        const bool previousIn = previous.y >= row;
        const bool currentIn = current.y >= row;
        // The crossing goes in before the current vertex to keep the outline in order. When an
        // edge enters at a vertex exactly on the row, that point is stored twice.
        if (previousIn != currentIn) out->push_back(crossing(previous, current, row));
        if (currentIn) out->push_back(current);
    }
}

}  // namespace lumetra
