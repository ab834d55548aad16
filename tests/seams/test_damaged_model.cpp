// Init with a model that does not unpack: logged, result 100, no model held,
// and the detector's own Init result stays the cascade's.
#include <gtest/gtest.h>

#include "detect/QRXFaceDetect.h"
#include "support/LogCapture.h"

TEST(DamagedModel, InitReportsAndHoldsNoModel) {
    CQRXLandMarkDetect detector;
    lumetra_test::LogCapture log;
    EXPECT_EQ(detector.Init(), 100);
    ASSERT_EQ(log.lines().size(), 1u);
    lumetra_test::expectLine(log.lines()[0], 6, "QRXUtils", "Init-67:Load shape data failed \n");
    EXPECT_EQ(detector.modelData, nullptr);
    EXPECT_EQ(detector.shapeModel.meanShape, nullptr);
}

TEST(DamagedModel, DetectorInitResultIsTheCascades) {
    CQRXFaceDetect detector;
    EXPECT_EQ(detector.Init(LUMETRA_CASCADE_XML, 2), 0);
    EXPECT_EQ(detector.landMarkDetector.shapeModel.meanShape, nullptr);
}
