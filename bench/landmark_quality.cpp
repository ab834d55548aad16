// landmark_quality: how close the library's 3-stage fixed-point landmark fit
// comes to dlib's own 15-stage float shape_predictor, read from the model file
// the library's embedded model is converted from.
//
// For every scene (1920 x 1080 NV21 frames composed from the astronaut photo)
// it makes the mask road's small image, detects faces on it with the
// library's cascade, fits each face with the library and with dlib on the
// same luma plane and the same box, and prints the normalised mean error:
// the mean of the 68 point distances over the inter-ocular distance, taken as
// the distance between the outer eye corners (points 36 and 45) of dlib's
// 15-stage fit. dlib's answer is taken before its rounding to whole pixels.
#include <dlib/array2d.h>
#include <dlib/image_processing/shape_predictor.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/BenchFrames.h"
#include "detect/QRXFaceDetect.h"
#include "landmark/QRXLandMarkDetect.h"
#include "platform/WorkingMemory.h"

namespace {

using lumetra_bench::kFrameHeight;
using lumetra_bench::kFrameWidth;

constexpr size_t kLibraryStages = 3;
// Outer eye corners (0-based), on the image's left and right.
constexpr int kOuterEyeCornerLeft = 36;
constexpr int kOuterEyeCornerRight = 45;

// ---------------------------------------------------------------------------
// Scenes

// The astronaut's head and shoulders in the 512 x 512 photo.
const cv::Rect kHeadCrop(96, 0, 256, 288);

// One copy of the head crop in a scene: its height in the frame (width keeps
// the crop's aspect), its top-left corner, mirrored or not, and a turn in
// degrees (counter-clockwise) about its centre.
struct Placement {
    int height;
    int x;
    int y;
    bool mirrored;
    double turn;
};

struct Scene {
    const char* name;
    int wholePhotos;  // > 0: the benchmarks' scene of that many whole photos
    std::vector<Placement> heads;
};

const std::vector<Scene>& scenes() {
    static const std::vector<Scene> all = {
        {"photo x1", 1, {}},
        {"photo x3", 3, {}},
        {"heads 1080/720/360", 0, {{1080, 0, 0, false, 0.0}, {720, 960, 180, true, 0.0}, {360, 1600, 360, false, 0.0}}},
        {"heads 540 x4", 0,
         {{540, 0, 270, false, 0.0}, {540, 480, 270, true, 0.0}, {540, 960, 270, false, 0.0}, {540, 1440, 270, true, 0.0}}},
        {"heads turned", 0,
         {{720, 0, 180, false, 10.0}, {720, 640, 180, true, -10.0}, {720, 1280, 180, false, 5.0}}},
    };
    return all;
}

cv::Mat composeHeads(const cv::Mat& photo, const std::vector<Placement>& heads) {
    cv::Mat canvas(kFrameHeight, kFrameWidth, CV_8UC3, cv::Scalar(128, 128, 128));
    const cv::Mat crop = photo(kHeadCrop);
    for (const Placement& p : heads) {
        const int width = p.height * kHeadCrop.width / kHeadCrop.height;
        cv::Mat head;
        cv::resize(crop, head, cv::Size(width, p.height), 0, 0,
                   width < crop.cols ? cv::INTER_AREA : cv::INTER_LINEAR);
        if (p.mirrored) cv::flip(head, head, 1);
        if (p.turn != 0.0) {
            const cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(width / 2.0f, p.height / 2.0f), p.turn, 1.0);
            cv::warpAffine(head, head, m, head.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        }
        head.copyTo(canvas(cv::Rect(p.x, p.y, width, p.height)));
    }
    return canvas;
}

cv::Mat sceneImage(const Scene& scene, const cv::Mat& photo) {
    if (scene.wholePhotos > 0) return lumetra_bench::astronautScene(scene.wholePhotos);
    return composeHeads(photo, scene.heads);
}

// ---------------------------------------------------------------------------
// dlib's model

std::ifstream openModel(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(std::string("cannot open ") + path + " (Debian package libdlib-data)");
    return in;
}

// The members of a serialised shape_predictor, which keeps them private:
// the leaf values turn dlib's leaf choices back into its unrounded shape.
struct ShapeModel {
    dlib::matrix<float, 0, 1> initialShape;
    std::vector<std::vector<dlib::impl::regression_tree>> forests;
    std::vector<std::vector<unsigned long>> anchorIdx;
    std::vector<std::vector<dlib::vector<float, 2>>> deltas;
};

// Same order as dlib's deserialize(shape_predictor&).
ShapeModel readMembers(const char* path) {
    std::ifstream in = openModel(path);
    ShapeModel m;
    int version = 0;
    dlib::deserialize(version, in);
    if (version != 1) throw std::runtime_error("unsupported shape_predictor version " + std::to_string(version));
    dlib::deserialize(m.initialShape, in);
    dlib::deserialize(m.forests, in);
    dlib::deserialize(m.anchorIdx, in);
    dlib::deserialize(m.deltas, in);
    return m;
}

// The model's first `stages` stages as a shape_predictor, through dlib's own
// serialisation.
dlib::shape_predictor firstStages(const ShapeModel& m, size_t stages) {
    std::ostringstream out;
    dlib::serialize(1, out);
    dlib::serialize(m.initialShape, out);
    dlib::serialize(std::vector<std::vector<dlib::impl::regression_tree>>(m.forests.begin(), m.forests.begin() + stages),
                    out);
    dlib::serialize(std::vector<std::vector<unsigned long>>(m.anchorIdx.begin(), m.anchorIdx.begin() + stages), out);
    dlib::serialize(std::vector<std::vector<dlib::vector<float, 2>>>(m.deltas.begin(), m.deltas.begin() + stages), out);
    std::istringstream in(out.str());
    dlib::shape_predictor predictor;
    dlib::deserialize(predictor, in);
    return predictor;
}

struct Predictor {
    dlib::shape_predictor predictor;
    size_t stages;
};

// dlib's fit before it rounds the points: the leaves it reports, summed in
// its order onto the initial shape, mapped with its box transform. Checked
// against the points it returns, which go to `rounded` when given.
std::vector<dlib::dpoint> dlibFit(const Predictor& p, const ShapeModel& m, const dlib::array2d<unsigned char>& image,
                                  const dlib::rectangle& box, std::vector<dlib::dpoint>* rounded = nullptr) {
    std::vector<std::pair<unsigned long, int>> leaves;
    const dlib::full_object_detection whole = p.predictor(image, box, leaves);

    dlib::matrix<float, 0, 1> shape = m.initialShape;
    size_t tree = 0;
    unsigned long offset = 0;
    for (size_t s = 0; s < p.stages; ++s) {
        for (const dlib::impl::regression_tree& t : m.forests[s]) {
            shape += t.leaf_values[leaves.at(tree).first - offset];
            offset += t.num_leaves();
            ++tree;
        }
    }
    if (tree != leaves.size()) throw std::runtime_error("dlib reported an unexpected number of leaves");

    const dlib::point_transform_affine toImage = dlib::impl::unnormalizing_tform(box);
    std::vector<dlib::dpoint> points(whole.num_parts());
    for (unsigned long i = 0; i < whole.num_parts(); ++i) {
        points[i] = toImage(dlib::impl::location(shape, i));
        if (dlib::point(points[i]) != whole.part(i)) throw std::runtime_error("dlib's shape was not reproduced");
    }
    if (rounded != nullptr) {
        rounded->resize(whole.num_parts());
        for (unsigned long i = 0; i < whole.num_parts(); ++i) (*rounded)[i] = whole.part(i);
    }
    return points;
}

// ---------------------------------------------------------------------------
// Measures

double distance(const dlib::dpoint& a, const dlib::dpoint& b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

// Mean point distance over the reference's outer-eye-corner distance.
double normalisedMeanError(const std::vector<dlib::dpoint>& fit, const std::vector<dlib::dpoint>& reference) {
    double sum = 0.0;
    for (size_t i = 0; i < fit.size(); ++i) sum += distance(fit[i], reference[i]);
    return sum / static_cast<double>(fit.size()) / distance(reference[kOuterEyeCornerLeft], reference[kOuterEyeCornerRight]);
}

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

struct FaceResult {
    const char* scene;
    int index;
    cv::Rect box;
    double interOcular;
    double library;  // library vs dlib 15 stages
    double dlib3;    // dlib 3 stages vs dlib 15 stages
    double libraryVsDlib3;  // library vs dlib 3 stages
    double rounding;  // dlib 15 stages in whole pixels vs unrounded
};

// Small image, faces and both fits for one scene.
void measureScene(const Scene& scene, const cv::Mat& photo, CQRXFaceDetect& detector, const ShapeModel& model,
                  const Predictor& full, const Predictor& truncated, std::vector<FaceResult>& results) {
    lumetra_bench::Frame frame;
    lumetra_bench::makeNV21(sceneImage(scene, photo), frame);
    _tag_utils_IMAGEINFO& small = detector.smallImg;
    if (detector.setSmallImg(frame.info, small) != 0) throw std::runtime_error("no small image");

    std::vector<cv::Rect> faces;
    const int found = std::min(detector.faceDetect(small, faces), kMaxFaceCount);
    faces.resize(static_cast<size_t>(std::max(found, 0)));
    // A first fit for every slot: no blending with an earlier request.
    for (tagGkFaceStateT& state : detector.landMarkDetector.faceStates) state.hasLandMarks = 0;
    detector.landMarkDetector.LandMarkDetect(faces, small);

    dlib::array2d<unsigned char> image(small.height, small.width);
    for (uint32_t r = 0; r < small.height; ++r)
        std::copy_n(small.plane[0] + static_cast<size_t>(r) * small.stride[0], small.width, &image[r][0]);

    for (size_t i = 0; i < faces.size(); ++i) {
        const cv::Rect& f = faces[i];
        // The library places the model's unit square on x .. x+w and
        // y .. y+h*110/100; dlib maps it onto left .. right and top .. bottom.
        const dlib::rectangle box(f.x, f.y, f.x + f.width, f.y + f.height * 110 / 100);
        std::vector<dlib::dpoint> referencePixels;
        const std::vector<dlib::dpoint> reference = dlibFit(full, model, image, box, &referencePixels);
        const std::vector<dlib::dpoint> early = dlibFit(truncated, model, image, box);
        std::vector<dlib::dpoint> library(kLandMarkCount);
        for (int p = 0; p < kLandMarkCount; ++p) {
            const SLandMarkPoint& q = detector.landMarkDetector.faceStates[i].smallLandMarks[p];
            library[p] = dlib::dpoint(q.x, q.y);
        }
        results.push_back({scene.name, static_cast<int>(i), f,
                           distance(reference[kOuterEyeCornerLeft], reference[kOuterEyeCornerRight]),
                           normalisedMeanError(library, reference), normalisedMeanError(early, reference),
                           normalisedMeanError(library, early), normalisedMeanError(referencePixels, reference)});
    }
    lumetra::workingFree(small.plane[0]);
    small.plane[0] = nullptr;
}

void printReport(const std::vector<FaceResult>& results, int smallWidth, int smallHeight) {
    std::printf("landmark accuracy: library (3 stages, fixed point) vs dlib::shape_predictor (15 stages, float)\n");
    std::printf("model: %s\n", LUMETRA_DLIB_SHAPE_MODEL);
    std::printf("frames: %d x %d NV21 from testdata/astronaut.png; faces: the library's cascade on the %d x %d small image\n",
                kFrameWidth, kFrameHeight, smallWidth, smallHeight);
    std::printf("box for dlib: left=x top=y right=x+w bottom=y+h*110/100 (the library's fitting box)\n");
    std::printf("error: mean distance of the 68 points / distance of points 36 and 45 of dlib's 15-stage fit, in %%\n");
    std::printf("columns: library = library vs dlib 15 stages; dlib 3st = dlib stopped after 3 stages vs 15;\n"
                "  lib vs dlib3 = library vs dlib 3 stages; rounding = dlib's 15-stage points in whole pixels vs unrounded\n\n");
    std::printf("%-20s %4s %16s %7s %8s %9s %13s %9s\n", "scene", "face", "box x,y,w,h", "iod px", "library",
                "dlib 3st", "lib vs dlib3", "rounding");
    std::vector<double> library, dlib3, libraryVsDlib3, rounding;
    for (const FaceResult& r : results) {
        char box[32];
        std::snprintf(box, sizeof box, "%d,%d,%d,%d", r.box.x, r.box.y, r.box.width, r.box.height);
        std::printf("%-20s %4d %16s %7.1f %8.2f %9.2f %13.2f %9.2f\n", r.scene, r.index, box, r.interOcular,
                    100.0 * r.library, 100.0 * r.dlib3, 100.0 * r.libraryVsDlib3, 100.0 * r.rounding);
        library.push_back(r.library);
        dlib3.push_back(r.dlib3);
        libraryVsDlib3.push_back(r.libraryVsDlib3);
        rounding.push_back(r.rounding);
    }
    std::printf("\nmedian over %zu faces: library %.2f %%, dlib 3 stages %.2f %%, library vs dlib 3 stages %.2f %%, "
                "dlib 15 stages rounded to whole pixels %.2f %%\n",
                results.size(), 100.0 * median(library), 100.0 * median(dlib3), 100.0 * median(libraryVsDlib3),
                100.0 * median(rounding));
}

}  // namespace

int main() {
    try {
        lumetra_bench::silenceLibraryLog();
        const ShapeModel model = readMembers(LUMETRA_DLIB_SHAPE_MODEL);
        if (model.forests.size() < kLibraryStages) throw std::runtime_error("the model has fewer than 3 stages");
        Predictor full{dlib::shape_predictor(), model.forests.size()};
        std::ifstream in = openModel(LUMETRA_DLIB_SHAPE_MODEL);
        dlib::deserialize(full.predictor, in);
        const Predictor truncated{firstStages(model, kLibraryStages), kLibraryStages};

        CQRXFaceDetect detector;
        if (detector.Init(lumetra_bench::cascadePath(), kMaxFaceCount) != 0)
            throw std::runtime_error("the cascade did not load");
        if (detector.landMarkDetector.modelData == nullptr) throw std::runtime_error("the landmark model did not unpack");

        const cv::Mat photo = lumetra_bench::loadAstronaut();
        std::vector<FaceResult> results;
        int smallWidth = 0, smallHeight = 0;
        for (const Scene& scene : scenes()) {
            measureScene(scene, photo, detector, model, full, truncated, results);
            smallWidth = static_cast<int>(detector.smallImg.width);
            smallHeight = static_cast<int>(detector.smallImg.height);
        }
        printReport(results, smallWidth, smallHeight);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "landmark_quality: %s\n", e.what());
        return 1;
    }
    return 0;
}
