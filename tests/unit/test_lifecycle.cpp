// Facade and detector lifecycle: construction, Init roads and their logs,
// parameters, the entries that do no work.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>

#include "detect/QRXFaceDetect.h"
#include "interface/QRXFaceDetectInterface.h"
#include "support/LogCapture.h"
#include "support/TestFrames.h"

using lumetra_test::LogCapture;
using lumetra_test::LogLine;
using lumetra_test::expectLine;

// A new facade must own a detector whose fields already hold usable values, since a caller may
// skip setFaceDetectParam or Init. The ASSERT comes first because the next line dereferences the
// pointer.
TEST(Lifecycle, ConstructionSetsStartValues) {
    CQRXFaceDetectInterface facade;
    ASSERT_NE(facade.detector, nullptr);
    const CQRXFaceDetect& d = *facade.detector;
    EXPECT_FALSE(d.cascadeLoaded);
    EXPECT_TRUE(d.classifier.empty());
    EXPECT_EQ(d.smallSize, 512);
    // The comparison is exact, so the stored ratio must be the float quotient itself, not a
    // rounded decimal such as 0.0667f.
    EXPECT_EQ(d.minFaceRatio, 1.0f / 15.0f);
    const _tag_utils_IMAGEINFO zero{};
    // Comparing raw bytes covers the whole descriptor, so a field added later is checked too.
    EXPECT_EQ(std::memcmp(&d.smallImg, &zero, sizeof(zero)), 0);
    EXPECT_EQ(d.landMarkDetector.modelData, nullptr);
    EXPECT_EQ(d.landMarkDetector.shapeModel.meanShape, nullptr);
    for (const tagGkFaceStateT& s : d.landMarkDetector.faceStates) {
        // A nonzero flag here would make the first fit blend with the zeroed landmarks instead of
        // storing its own.
        EXPECT_EQ(s.hasLandMarks, 0);
        EXPECT_EQ(s.smallFaceArea.width, 0);
        EXPECT_EQ(s.frameLandMarks[67].y, 0);
    }
}

TEST(Lifecycle, FacadeWithoutDetectorAnswersFour) {
    CQRXFaceDetectInterface facade;
    delete facade.detector;
    // The pointer must be cleared after the delete: the entries can recognise a null detector, but
    // not a dangling one.
    facade.detector = nullptr;
    _tag_utils_IMAGEINFO frame{};
    SFaceListInfos list{};
    // A count of 7 is a marker: the check at the end shows that neither list entry reset or filled
    // the list.
    list.count = 7;
    SUtilsRect rect{1, 2, 3, 4};
    EXPECT_EQ(facade.Init(LUMETRA_CASCADE_XML, 3), 4);
    EXPECT_EQ(facade.setFaceDetectParam(640, 0.1f), 4);
    EXPECT_EQ(facade.faceDetect(frame, list), 4);
    EXPECT_EQ(facade.faceLandMarkDetect(frame, rect, nullptr), 4);
    EXPECT_EQ(facade.getFaceAndLandMark(frame, list), 4);
    EXPECT_EQ(list.count, 7);
}

// Here the detector exists, yet faceLandMarkDetect still answers 4, while getFaceAndLandMark
// answers 0. That 0 therefore does not tell a caller that the list was filled: the markers 5 and 9
// stay as they were.
TEST(Lifecycle, EntriesThatDoNoWork) {
    CQRXFaceDetectInterface facade;
    _tag_utils_IMAGEINFO frame{};
    SFaceListInfos list{};
    list.count = 5;
    list.rects[0] = SUtilsRect{9, 9, 9, 9};
    SUtilsRect rect{1, 2, 3, 4};
    int landmarks[4] = {11, 12, 13, 14};
    EXPECT_EQ(facade.faceLandMarkDetect(frame, rect, landmarks), 4);
    EXPECT_EQ(rect.x, 1);
    EXPECT_EQ(landmarks[0], 11);
    EXPECT_EQ(facade.getFaceAndLandMark(frame, list), 0);
    EXPECT_EQ(list.count, 5);
    EXPECT_EQ(list.rects[0].x, 9);
}

TEST(Lifecycle, SetFaceDetectParamStoresValuesUnchecked) {
    CQRXFaceDetectInterface facade;
    struct Case {
        int smallSize;
        float ratio;
    };
    // Zero, negative and above-one values all return 0 and are read back unchanged, so whoever
    // uses these fields later cannot rely on a range.
    for (const Case c : {Case{200, 0.0f}, Case{640, 1.5f}, Case{257, 0.5f}, Case{-5, -1.0f}}) {
        EXPECT_EQ(facade.setFaceDetectParam(c.smallSize, c.ratio), 0);
        EXPECT_EQ(facade.detector->smallSize, c.smallSize);
        EXPECT_EQ(facade.detector->minFaceRatio, c.ratio);
    }
}

struct PathCase {
    const char* name;
    std::string path;
    int result;
};

TEST(Lifecycle, InitWithPathRoads) {
    // This file is well-formed storage, so parsing succeeds and only the search for a cascade
    // fails. That gives result 1, unlike text that cannot be parsed, which raises.
    const std::string notCascade =
        lumetra_test::writeTempFile("not_a_cascade.xml", "<?xml version=\"1.0\"?>\n<opencv_storage>\n<x><a>1</a></x>\n</opencv_storage>\n");
    const PathCase cases[] = {
        {"cascade", LUMETRA_CASCADE_XML, 0},
        {"missing file", "/nonexistent/lumetra/cascade.xml", 1},
        {"storage without a cascade", notCascade, 1},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        CQRXFaceDetectInterface facade;
        // The capture starts after the facade is built and is new for each case, so the single
        // expected line must come from this Init.
        LogCapture log;
        EXPECT_EQ(facade.Init(c.path.c_str(), 3), c.result);
        ASSERT_EQ(log.lines().size(), 1u);
        expectLine(log.lines()[0], 3, "QRXglowkit", c.result == 0 ? "Init 160 init success" : "Init 160 init failed");
        EXPECT_EQ(facade.detector->maxFaces, 3);
        // The flag and the classifier are checked separately because they are separate state and
        // must agree after either outcome.
        EXPECT_EQ(facade.detector->cascadeLoaded, c.result == 0);
        EXPECT_EQ(facade.detector->classifier.empty(), c.result != 0);
        // The landmark model is unpacked whatever the cascade gave.
        EXPECT_NE(facade.detector->landMarkDetector.modelData, nullptr);
        EXPECT_NE(facade.detector->landMarkDetector.shapeModel.meanShape, nullptr);
    }
}

TEST(Lifecycle, MalformedCascadeFileRaisesOutOfInit) {
    // OpenCV raises while parsing; the steps after the load do not run.
    const std::string garbage = lumetra_test::writeTempFile("garbage_cascade.xml", "hello world\n");
    CQRXFaceDetectInterface facade;
    EXPECT_THROW(facade.Init(garbage.c_str(), 6), cv::Exception);
    // The limit of 6 is in place although the load raised, so Init stores it before touching the
    // cascade. A caller that catches the exception is left with a partly initialised detector.
    EXPECT_EQ(facade.detector->maxFaces, 6);
    EXPECT_EQ(facade.detector->landMarkDetector.modelData, nullptr);
}

TEST(Lifecycle, InitTwiceReplacesCascadeAndModelKeepsFaceStates) {
    CQRXFaceDetectInterface facade;
    CQRXFaceDetect& d = *facade.detector;
    ASSERT_EQ(facade.Init(LUMETRA_CASCADE_XML, 2), 0);
    // Slot 3 is filled by hand, with values no Init would produce, so that its survival can be
    // told from a fresh start.
    d.landMarkDetector.faceStates[3].hasLandMarks = 1;
    d.landMarkDetector.faceStates[3].smallLandMarks[5] = SLandMarkPoint{42, 43};
    d.landMarkDetector.faceStates[3].frameFaceArea = SUtilsRect{1, 2, 3, 4};

    EXPECT_EQ(facade.Init("/nonexistent/cascade.xml", 12), 1);
    EXPECT_TRUE(d.classifier.empty());  // a failed load leaves no cascade
    EXPECT_EQ(d.maxFaces, 12);          // stored as given, even above 10
    ASSERT_NE(d.landMarkDetector.shapeModel.meanShape, nullptr);
    // meanShape points into the block held by modelData, 930000 bytes from its start. After a
    // second Init, a pointer still aimed at the first block would fail here. The cast makes both
    // sides byte pointers.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(d.landMarkDetector.shapeModel.meanShape),
              d.landMarkDetector.modelData + 930000);
    // Because the flag and the held points survive, the next fit of this slot blends with them
    // rather than starting anew.
    EXPECT_EQ(d.landMarkDetector.faceStates[3].hasLandMarks, 1);
    EXPECT_EQ(d.landMarkDetector.faceStates[3].smallLandMarks[5].x, 42);
    EXPECT_EQ(d.landMarkDetector.faceStates[3].frameFaceArea.height, 4);
}

TEST(UtilityStandIn, DumpfileWritesOwnerOnlyAndRefusesLinks) {
    const std::string path = ::testing::TempDir() + "dumpfile_test.bin";
    const std::string link = path + ".link";
    // Leftovers of an aborted run must go first, as symlink and mkfifo fail when the name already
    // exists.
    unlink(path.c_str());
    unlink(link.c_str());
    const unsigned char first[] = {1, 2, 3, 4, 5};
    ASSERT_EQ(qrx_utils::dumpfile(path.c_str(), first, 5), 0);
    const unsigned char second[] = {9, 8};
    // Loosening the mode first makes the later 0600 check meaningful: dumpfile must tighten a file
    // that already exists, not just create new ones privately.
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    ASSERT_EQ(qrx_utils::dumpfile(path.c_str(), second, 2), 0);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 2);  // replaced, not appended
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    EXPECT_EQ(qrx_utils::dumpfile(link.c_str(), first, 5), -1);
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // Still 2 bytes: the 5 bytes of the refused call did not reach the target through the link.
    EXPECT_EQ(st.st_size, 2);
    unlink(link.c_str());
    unlink(path.c_str());

    // A FIFO without a reader is refused at once instead of holding the caller.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(qrx_utils::dumpfile(path.c_str(), first, 5), -1);
    unlink(path.c_str());
}

// Despite its name, GetMS counts microseconds. A sleep of 2000 microseconds would show as about 2
// in milliseconds, failing the lower bound, and as at least 2000000 in nanoseconds, failing the
// upper one.
TEST(UtilityStandIn, ClockIsMonotonicMicroseconds) {
    const int64_t a = GetMS();
    usleep(2000);
    const int64_t b = GetMS();
    EXPECT_GE(b - a, 2000);
    EXPECT_LT(b - a, 2000000);
}
