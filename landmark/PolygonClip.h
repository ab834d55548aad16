// Clipping of a polygon to the rows at or below a given row.
#pragma once

#include <cstdint>
#include <vector>

#include <opencv2/core/types.hpp>

namespace lumetra {

// The part of `polygon` at or below `row` (y >= row), one half-plane of
// Sutherland-Hodgman: vertices in order, each edge that crosses the row
// replaced up to the row by its crossing point, x rounded to the nearest
// pixel. Empty when no vertex lies at or below the row.
void clipPolygonBelowRow(const std::vector<cv::Point>& polygon, int32_t row, std::vector<cv::Point>* out);

}  // namespace lumetra
