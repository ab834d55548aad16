// liblumetra demo: runs the face list and the mask request of the facade on a
// photo or on raw NV21/NV12 frames and writes, per frame, the faces as JSON,
// the mask and an overlay PNG. See --help.
#include <unistd.h>

#include <android/log.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include <opencv2/core.hpp>

#include "DemoFrames.h"
#include "DemoOptions.h"
#include "DemoOutputs.h"
#include "detect/QRXFaceDetect.h"
#include "interface/QRXFaceDetectInterface.h"

namespace {

using namespace lumetra_demo;
using Clock = std::chrono::steady_clock;

// initFacade tests this directory before it tries the embedded cascade; when the test or that load
// fails, the installed LUMETRA_CASCADE_XML is used instead.
constexpr const char* kScratchDir = "/data/vendor/camera_dump";
constexpr double kSlowSeconds = 1.0;  // stages and progress are reported past this
constexpr int kFormatLumaOnly = 6;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// One progress line for a stage that took long.
void reportIfSlow(bool enabled, const char* stage, Clock::time_point start) {
    // Read once, so the figure compared with the limit is also the one printed.
    const double s = secondsSince(start);
    if (enabled && s > kSlowSeconds) std::fprintf(stderr, "lumetra_demo: %s took %.1f s\n", stage, s);
}

// Embedded cascade through the scratch file, else the installed cascade file.
bool initFacade(CQRXFaceDetectInterface& facade, bool scratchSetup, std::string& error) {
    // A failure here is only reported, because the access test below decides which cascade is
    // tried.
    if (scratchSetup) {
        std::error_code ec;
        std::filesystem::create_directories(kScratchDir, ec);
        if (ec) std::fprintf(stderr, "lumetra_demo: cannot create %s: %s\n", kScratchDir, ec.message().c_str());
    }
    // Creating a file in a directory takes both write and search permission. The else branch
    // prints the errno left by this call, so no other call may come between them.
    if (access(kScratchDir, W_OK | X_OK) == 0) {
        if (facade.Init(nullptr, kMaxFaceCount) == 0) return true;
        std::fprintf(stderr, "lumetra_demo: the embedded cascade did not load through %s; using %s\n", kScratchDir,
                     LUMETRA_CASCADE_XML);
    } else {
        std::fprintf(stderr, "lumetra_demo: %s is not a writable directory (%s); using %s\n", kScratchDir,
                     std::strerror(errno), LUMETRA_CASCADE_XML);
    }
    // Reached from both branches above, possibly as a second Init on the same facade. Only a
    // failure here sets error, so a fallback that works leaves just the stderr notice.
    if (facade.Init(LUMETRA_CASCADE_XML, kMaxFaceCount) == 0) return true;
    error = std::string("the cascade ") + LUMETRA_CASCADE_XML + " did not load";
    return false;
}

// Face list and mask request of one frame.
FrameResult analyse(CQRXFaceDetectInterface& facade, Frame& frame) {
    const _tag_utils_IMAGEINFO& f = frame.info;
    const int width = static_cast<int>(f.width), height = static_cast<int>(f.height);
    FrameResult result;

    // faceDetect reads rows `width` bytes apart: hand it the luma packed.
    cv::Mat luma = packedLuma(frame);
    // Shallow copy: format, size and rotation carry over, and frame.info keeps its own plane and
    // stride for the mask request below. With width 638 and stride 640, row 1 starts at byte 638
    // here but at byte 640 in the frame. luma has to stay alive until faceDetect returns.
    _tag_utils_IMAGEINFO lumaInfo = f;
    lumaInfo.plane[0] = luma.data;
    lumaInfo.stride[0] = f.width;
    facade.faceDetect(lumaInfo, result.faceList);

    // The mask plane is the frame's stride wide; a request without faces leaves it 0.
    std::vector<uint8_t> maskBytes(static_cast<size_t>(f.stride[0]) * f.height, 0);
    _tag_utils_IMAGEINFO mask{};
    mask.format = kFormatLumaOnly;
    mask.width = f.width;
    mask.height = f.height;
    mask.plane[0] = maskBytes.data();
    mask.stride[0] = f.stride[0];
    int used = facade.getFaceMask(frame.info, mask);
    // Bounds the copy below to 0..kMaxFaceCount records; a result of -1, for instance, gives an
    // empty maskFaces.
    used = used < 0 ? 0 : (used > kMaxFaceCount ? kMaxFaceCount : used);
    // Read after getFaceMask and copied out, so the result no longer depends on the detector's
    // storage when the next frame is analysed.
    const tagGkFaceStateT* states = facade.detector->landMarkDetector.faceStates;
    result.maskFaces.assign(states, states + used);
    // The Mat only borrows maskBytes, which dies on return, so clone makes an owned copy. It also
    // drops the row padding: stride 640 with width 638 becomes rows of 638 bytes.
    result.mask = cv::Mat(height, width, CV_8UC1, maskBytes.data(), f.stride[0]).clone();
    return result;
}

std::string frameName(const std::string& name, int index, int count) {
    if (count == 1) return name;
    char suffix[16];
    // Index 7 gives ".0007". Four digits is a minimum, so 10000 gives ".10000"; the longest int
    // index still fits in the 16 bytes.
    std::snprintf(suffix, sizeof suffix, ".%04d", index);
    return name + suffix;
}

// One line: newlines of a library message become spaces.
std::string oneLine(std::string text) {
    // Runs before the trimming, so that a trailing newline goes too: "bad\nfile\n" becomes "bad
    // file".
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// Returns 0 once each frame's outputs are written and 1 at the first reported failure; exceptions
// pass through to main.
int run(const DemoOptions& options) {
    // Quiet by default; -v shows every library line, the debug-priority Init
    // results included (liblog's own minimum is above debug).
    __android_log_set_minimum_priority(options.verbose ? ANDROID_LOG_DEBUG : ANDROID_LOG_FATAL);
    // A photo gets a timing line per slow stage; raw input gets the periodic frame count in the
    // loop instead.
    const bool single = !options.raw;
    std::string error;
    // Captures error by reference, so it prints whatever text the failing step has just stored.
    auto failed = [&error]() {
        std::fprintf(stderr, "lumetra_demo: %s\n", error.c_str());
        return 1;
    };

    // The input is checked before the (slower) cascade load.
    Clock::time_point t = Clock::now();
    Frame frame;
    RawFrameFile raw;
    int frameCount = 1;
    if (options.raw) {
        if (!raw.open(options.input, options.width, options.height, options.stride, options.rotation, options.nv12,
                      error))
            return failed();
        frameCount = raw.frameCount();
    } else if (!loadPhoto(options.input, options.rotation, options.nv12, frame, error)) {
        return failed();
    }
    reportIfSlow(single, "loading the photo", t);

    std::error_code ec;
    std::filesystem::create_directories(options.outDir, ec);
    // The second test catches a path that exists but is no directory while ec stayed clear; the
    // message then ends at the path.
    if (ec || !std::filesystem::is_directory(options.outDir)) {
        error = "cannot create output directory " + options.outDir + (ec ? ": " + ec.message() : "");
        return failed();
    }

    t = Clock::now();
    // One facade serves the whole loop, so the cascade is loaded once, and detector state lives on
    // from frame to frame.
    CQRXFaceDetectInterface facade;
    if (!initFacade(facade, options.scratchSetup, error)) return failed();
    reportIfSlow(true, "Init", t);

    std::string name = std::filesystem::path(options.input).stem().string();
    // The stem is empty for a path that ends in a slash, and the output names need a base.
    if (name.empty()) name = "frame";
    const Clock::time_point start = Clock::now();
    Clock::time_point lastProgress = start;
    int listed = 0, masked = 0;
    OutputPaths paths;
    for (int i = 0; i < frameCount; ++i) {
        // A photo is already in frame; raw input refills the same object each turn. Stopping here
        // leaves the files of earlier frames on disk.
        if (options.raw && !raw.next(frame, error)) return failed();
        t = Clock::now();
        const FrameResult result = analyse(facade, frame);
        reportIfSlow(single, "face detection and mask", t);
        listed += result.faceList.count;
        masked += static_cast<int>(result.maskFaces.size());

        t = Clock::now();
        paths = outputPaths(options.outDir, frameName(name, i, frameCount));
        if (!writeOutputs(paths, options.input, options.raw ? i : -1, frame, result, error)) return failed();
        reportIfSlow(single, "writing the outputs", t);

        // At most one line per kSlowSeconds, and none after the last frame, where the summary
        // follows.
        if (!single && secondsSince(lastProgress) > kSlowSeconds && i + 1 < frameCount) {
            std::fprintf(stderr, "lumetra_demo: frame %d/%d (%.1f s)\n", i + 1, frameCount, secondsSince(start));
            lastProgress = Clock::now();
        }
    }

    // A raw file holding one frame also ends up here: its name has no suffix, and paths still
    // holds that frame's files.
    if (frameCount == 1) {
        std::printf("lumetra_demo: %s: %d face(s) listed, %d masked -> %s %s %s\n", options.input.c_str(), listed,
                    masked, paths.json.c_str(), paths.mask.c_str(), paths.overlay.c_str());
    } else {
        const std::string pattern = options.outDir + "/" + name + ".NNNN";
        std::printf(
            "lumetra_demo: %s: %d frames, %d face(s) listed, %d masked -> %s.{faces.json,mask.png,overlay.png}"
            " (NNNN 0000..%04d)\n",
            options.input.c_str(), frameCount, listed, masked, pattern.c_str(), frameCount - 1);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    DemoOptions options;
    std::string error;
    // A bad command line exits with 2, which scripts can tell from the 1 of a failed run.
    if (!parseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "lumetra_demo: %s\n", error.c_str());
        return 2;
    }
    if (options.help) {
        printUsage(stdout);
        return 0;
    }
    // cv::Exception and bad_alloc derive from std::exception, so their handlers must come before
    // the general one. Each handler prints one line and falls through to return 1.
    try {
        return run(options);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "lumetra_demo: out of memory\n");
    } catch (const cv::Exception& e) {
        std::fprintf(stderr, "lumetra_demo: OpenCV error: %s\n", oneLine(e.err).c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lumetra_demo: %s\n", oneLine(e.what()).c_str());
    }
    return 1;
}
