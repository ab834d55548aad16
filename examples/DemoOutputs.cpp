/*
 * Writes the three result files of one frame. writeOutputs builds the JSON text, saves the mask as
 * it is, then draws the overlay on a BGR copy, leaving frame and result unchanged. JSON and
 * overlay use the same stored-frame pixel coordinates, with no turn by the frame's rotation. The
 * overlay is painted in layers, from tint over mask-road boxes and list boxes to landmarks, so a
 * later layer covers an earlier one.
 */
#include "DemoOutputs.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace lumetra_demo {
namespace {

// Components run blue, green, red, to match the BGR overlay.
const cv::Scalar kFaceListColour(0, 200, 0);    // green
const cv::Scalar kMaskFaceColour(255, 128, 0);  // blue
const cv::Scalar kLandMarkColour(0, 255, 255);  // yellow
constexpr double kTintAlpha = 0.5;              // alpha of a 255 mask pixel

// JSON string literal of `text`.
std::string jsonString(const std::string& text) {
    std::string out = "\"";
    // Unsigned, so UTF-8 bytes of 0x80 and above do not fall under the control-character test and
    // pass unchanged.
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string jsonRect(const SUtilsRect& r) {
    return "[" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) + ", " +
           std::to_string(r.height) + "]";
}

std::string facesJson(const std::string& imagePath, int frameIndex, const Frame& frame, const FrameResult& result) {
    const _tag_utils_IMAGEINFO& f = frame.info;
    std::string s = "{\n  \"image\": " + jsonString(imagePath) + ",\n";
    if (frameIndex >= 0) s += "  \"frame\": " + std::to_string(frameIndex) + ",\n";
    s += "  \"format\": \"" + std::string(f.format == 2 ? "NV12" : "NV21") + "\",\n";
    s += "  \"width\": " + std::to_string(f.width) + ",\n  \"height\": " + std::to_string(f.height) +
         ",\n  \"stride\": " + std::to_string(f.stride[0]) + ",\n  \"rotation\": " + std::to_string(f.rotation) +
         ",\n  \"faces\": [";
    for (int i = 0; i < result.faceList.count; ++i) s += (i ? ", " : "") + jsonRect(result.faceList.rects[i]);
    s += "],\n  \"maskFaces\": [";
    for (size_t i = 0; i < result.maskFaces.size(); ++i) {
        const tagGkFaceStateT& state = result.maskFaces[i];
        s +=
            std::string(i ? "," : "") + "\n    {\"box\": " + jsonRect(state.frameFaceArea) + ",\n     \"landmarks\": [";
        // Points outside the frame are written too, although overlayImage leaves them out.
        for (int k = 0; k < kLandMarkCount; ++k) {
            const SLandMarkPoint& p = state.frameLandMarks[k];
            s += std::string(k ? ", " : "") + "[" + std::to_string(p.x) + ", " + std::to_string(p.y) + "]";
        }
        s += "]}";
    }
    s += result.maskFaces.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return s;
}

bool writeText(const std::string& path, const std::string& text, std::string& error) {
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
    bool ok = f && std::fwrite(text.data(), 1, text.size(), f.get()) == text.size();
    // Buffered bytes may be written only at the close, so its result counts as well. release keeps
    // FileCloser from closing a second time, and fclose stands before ok so that it also runs
    // after a failed write.
    if (f) ok = std::fclose(f.release()) == 0 && ok;
    if (!ok) error = "cannot write " + path + ": " + std::strerror(errno);
    return ok;
}

bool writePng(const std::string& path, const cv::Mat& image, std::string& error) {
    // imwrite picks the encoder from the .png ending set by outputPaths; PNG is lossless, so mask
    // values are kept exactly.
    if (cv::imwrite(path, image)) return true;
    error = "cannot write " + path;
    return false;
}

// A box whose corners lie far outside the image is drawn clamped just beyond its edges.
void drawBox(cv::Mat& image, const SUtilsRect& r, const cv::Scalar& colour, int line) {
    auto clamp = [](int64_t v, int limit) {
        return static_cast<int>(std::min<int64_t>(std::max<int64_t>(v, -8), limit + 8));
    };
    // In an image 100 wide, x = -5000 becomes -8 and a right edge at 9000 becomes 108.
    const cv::Point a(clamp(r.x, image.cols), clamp(r.y, image.rows));
    // Summed in 64 bits, since x + width could overflow an int.
    const cv::Point b(clamp(int64_t{r.x} + r.width, image.cols), clamp(int64_t{r.y} + r.height, image.rows));
    cv::rectangle(image, a, b, colour, line);
}

// The frame with the mask tinted red over it, the face boxes and the landmarks.
cv::Mat overlayImage(const Frame& frame, const FrameResult& result) {
    cv::Mat out = frameToBgr(frame);
    for (int y = 0; y < out.rows; ++y) {
        // The mask must be 8-bit with at least the frame's rows and columns, since both are
        // indexed together.
        const uint8_t* m = result.mask.ptr<uint8_t>(y);
        cv::Vec3b* p = out.ptr<cv::Vec3b>(y);
        for (int x = 0; x < out.cols; ++x) {
            // A mask value of 255 gives a = 0.5, so B, G, R of 40, 80, 101 become 20, 40, 178; a
            // mask of 0 leaves the pixel as it was.
            const double a = kTintAlpha * m[x] / 255.0;
            p[x][0] = cv::saturate_cast<uint8_t>((1.0 - a) * p[x][0]);
            p[x][1] = cv::saturate_cast<uint8_t>((1.0 - a) * p[x][1]);
            p[x][2] = cv::saturate_cast<uint8_t>((1.0 - a) * p[x][2] + a * 255.0);
        }
    }
    // The line width follows the shorter side: 1080 gives 4, and below 512 it stays at 1.
    const int line = std::max(1, std::min(out.cols, out.rows) / 256);
    for (const tagGkFaceStateT& state : result.maskFaces) {
        drawBox(out, state.frameFaceArea, kMaskFaceColour, line);
    }
    // Drawn later and one pixel thicker, so green lies over blue where the boxes coincide.
    for (int i = 0; i < result.faceList.count; ++i) {
        drawBox(out, result.faceList.rects[i], kFaceListColour, line + 1);
    }
    for (const tagGkFaceStateT& state : result.maskFaces)
        for (const SLandMarkPoint& p : state.frameLandMarks)
            if (p.x >= 0 && p.y >= 0 && p.x < out.cols && p.y < out.rows)
                cv::circle(out, cv::Point(p.x, p.y), line, kLandMarkColour, cv::FILLED);
    return out;
}

}  // namespace

OutputPaths outputPaths(const std::string& dir, const std::string& name) {
    const std::string base = dir + "/" + name;
    return OutputPaths{base + ".faces.json", base + ".mask.png", base + ".overlay.png"};
}

bool writeOutputs(const OutputPaths& paths, const std::string& imagePath, int frameIndex, const Frame& frame,
                  const FrameResult& result, std::string& error) {
    // The chain stops at the first failure: files already written stay, and the overlay is drawn
    // only after JSON and mask were saved.
    return writeText(paths.json, facesJson(imagePath, frameIndex, frame, result), error) &&
           writePng(paths.mask, result.mask, error) && writePng(paths.overlay, overlayImage(frame, result), error);
}

}  // namespace lumetra_demo
