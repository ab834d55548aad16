// Detector lifecycle: construction, cascade loading, parameters, destruction.
#include "detect/QRXFaceDetect.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <opencv2/core/utility.hpp>

#include "data/EmbeddedFaceCascade.h"
#include "detect/ScratchCascadeFile.h"
#include "platform/LogTags.h"
#include "platform/WorkingMemory.h"

namespace {

constexpr const char* kScratchCascadePath = "/data/vendor/camera_dump/facedata.xml";
constexpr int32_t kDefaultSmallSize = 512;
constexpr float kDefaultMinFaceRatio = 1.0f / 15.0f;

}  // namespace

CQRXFaceDetect::CQRXFaceDetect()
    : maxFaces(0),
      cascadeLoaded(false),
      smallImg(),
      smallSize(kDefaultSmallSize),
      minFaceRatio(kDefaultMinFaceRatio) {
    std::memset(&smallImg, 0, sizeof(smallImg));
    // OpenCV's parallel loops run on the caller's thread: the library starts
    // no threads, and detections come back in a fixed order.
    cv::setNumThreads(0);
}

CQRXFaceDetect::~CQRXFaceDetect() {
    lumetra::WorkingBlock::heldIn(smallImg.plane[0]).reset();  // a small plane, if one is held
    // landMarkDetector and classifier are released by their destructors, in
    // that order (reverse declaration order).
}

int CQRXFaceDetect::Init(const char* path, int maxFaceCount) {
    maxFaces = maxFaceCount;
    int result;
    if (path != nullptr) {
        cascadeLoaded = classifier.load(std::string(path));
        __android_log_print(lumetra::kLogDebug, lumetra::kDetectorLogTag, "%s %d init %s", "Init", 160,
                            cascadeLoaded ? "success" : "failed");
        result = cascadeLoaded ? 0 : 1;
    } else {
        result = InitDefault();
    }
    landMarkDetector.Init();  // the model's state does not reach the caller
    return result;
}

int CQRXFaceDetect::InitDefault() {
    const char* path = kScratchCascadePath;
    __android_log_print(lumetra::kLogError, lumetra::kDetectorLogTag, "tempfilename %s", path);
    // Written and loaded through a descriptor of the detector's own: the
    // scratch folder is shared, and whatever else is at the path is replaced,
    // never read. Removed again on every way out, also when a load raises.
    lumetra::ScratchCascadeFile scratch(path, lumetra::kEmbeddedFaceCascade,
                                       static_cast<size_t>(lumetra::kEmbeddedFaceCascadeLength));
    __android_log_print(lumetra::kLogError, lumetra::kDetectorLogTag, "tempfilename load %s", path);

    const int err = scratch.written() ? errno : scratch.error();
    if (!scratch.written()) {
        __android_log_print(lumetra::kLogError, lumetra::kDetectorLogTag, "open file failed %s %d %s", path, err,
                            std::strerror(err));
        return 1;
    }
    __android_log_print(lumetra::kLogError, lumetra::kDetectorLogTag, "open file success %s %d %s", path, err,
                        std::strerror(err));

    cascadeLoaded = classifier.load(scratch.loadPath());
    __android_log_print(lumetra::kLogDebug, lumetra::kDetectorLogTag, "%s %d init %s", "InitDefault", 148,
                        cascadeLoaded ? "success" : "failed");
    return cascadeLoaded ? 0 : 1;
}

void CQRXFaceDetect::setFaceDetectParam(int newSmallSize, float newMinFaceRatio) {
    smallSize = newSmallSize;
    minFaceRatio = newMinFaceRatio;
}
