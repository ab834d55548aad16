// What the demo writes for one frame: the face list as JSON, the mask and an
// overlay of both on the frame as stored.
#pragma once

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "DemoFrames.h"
#include "common/QRXFaceTypes.h"
#include "landmark/QRXLandMarkDetect.h"

namespace lumetra_demo {

struct FrameResult {
    SFaceListInfos faceList{};               // faceDetect, stored-frame pixels
    std::vector<tagGkFaceStateT> maskFaces;  // face states of the faces getFaceMask used
    cv::Mat mask;                            // width x height, 8-bit
};

struct OutputPaths {
    std::string json, mask, overlay;
};

// <dir>/<name>.faces.json, .mask.png, .overlay.png.
OutputPaths outputPaths(const std::string& dir, const std::string& name);

// `frameIndex` < 0: a photo (no frame number in the JSON). False with a one-line `error`.
bool writeOutputs(const OutputPaths& paths, const std::string& imagePath, int frameIndex, const Frame& frame,
                  const FrameResult& result, std::string& error);

}  // namespace lumetra_demo
