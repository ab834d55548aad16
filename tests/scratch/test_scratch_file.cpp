// The null-path Init road through the scratch file. These tests share one
// fixed path, so they run in one process of their own, in file order.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "detect/QRXFaceDetect.h"
#include "interface/QRXFaceDetectInterface.h"
#include "support/LogCapture.h"
#include "support/TestFrames.h"

using lumetra_test::LogCapture;
using lumetra_test::LogLine;
using lumetra_test::expectLine;

namespace {

constexpr const char* kScratchDir = "/data/vendor/camera_dump";
constexpr const char* kScratchPath = "/data/vendor/camera_dump/facedata.xml";

bool pathExists(const char* p) {
    struct stat st {};
    return lstat(p, &st) == 0;
}

// Creates the scratch directory when running as root and it is missing;
// removes only what it created.
class ScratchDir {
public:
    ScratchDir() {
        if (pathExists(kScratchDir) || geteuid() != 0) return;
        for (const char* d : {"/data", "/data/vendor", kScratchDir}) {
            if (!pathExists(d)) {
                if (mkdir(d, 0755) != 0) return;
                made_.push_back(d);
            }
        }
    }
    ~ScratchDir() {
        for (auto it = made_.rbegin(); it != made_.rend(); ++it) rmdir(*it);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

private:
    std::vector<const char*> made_;
};

bool scratchWritable() { return access(kScratchDir, W_OK) == 0; }

}  // namespace

TEST(ScratchFile, InitWithoutPathWhenScratchDirectoryIsMissing) {
    if (pathExists(kScratchDir)) GTEST_SKIP() << kScratchDir << " exists on this machine";
    CQRXFaceDetectInterface facade;
    ASSERT_EQ(facade.Init(LUMETRA_CASCADE_XML, 1), 0);
    LogCapture log;
    EXPECT_EQ(facade.Init(nullptr, 2), 1);
    ASSERT_EQ(log.lines().size(), 3u);
    expectLine(log.lines()[2], 6, "QRXglowkit",
               std::string("open file failed ") + kScratchPath + " " + std::to_string(ENOENT) + " " +
                   std::strerror(ENOENT));
    // The earlier cascade stays in use; the model is unpacked all the same.
    EXPECT_FALSE(facade.detector->classifier.empty());
    EXPECT_EQ(facade.detector->maxFaces, 2);
    EXPECT_NE(facade.detector->landMarkDetector.shapeModel.meanShape, nullptr);
}

TEST(ScratchFile, InitWithoutPathThroughScratchFile) {
    ScratchDir dir;
    if (!scratchWritable()) GTEST_SKIP() << kScratchDir << " is not writable here (not root)";
    ASSERT_FALSE(pathExists(kScratchPath)) << "a stale scratch file is in the way";
    CQRXFaceDetectInterface facade;
    LogCapture log;
    EXPECT_EQ(facade.Init(nullptr, 4), 0);
    const std::vector<LogLine>& lines = log.lines();
    ASSERT_EQ(lines.size(), 4u);
    expectLine(lines[0], 6, "QRXglowkit", std::string("tempfilename ") + kScratchPath);
    expectLine(lines[1], 6, "QRXglowkit", std::string("tempfilename load ") + kScratchPath);
    EXPECT_EQ(lines[2].priority, 6);
    EXPECT_EQ(lines[2].text.rfind(std::string("open file success ") + kScratchPath + " ", 0), 0u) << lines[2].text;
    expectLine(lines[3], 3, "QRXglowkit", "InitDefault 148 init success");
    EXPECT_FALSE(pathExists(kScratchPath));
    EXPECT_TRUE(facade.detector->cascadeLoaded);
    EXPECT_EQ(facade.detector->maxFaces, 4);
    EXPECT_NE(facade.detector->landMarkDetector.shapeModel.meanShape, nullptr);
}

TEST(ScratchFile, ScratchWriteDoesNotFollowALink) {
    ScratchDir dir;
    if (!scratchWritable()) GTEST_SKIP() << kScratchDir << " is not writable here (not root)";
    ASSERT_FALSE(pathExists(kScratchPath));
    const std::string kept = "<?xml version=\"1.0\"?>\n<opencv_storage>\n<x><a>1</a></x>\n</opencv_storage>\n";
    const std::string target = lumetra_test::writeTempFile("scratch_link_target.xml", kept);
    ASSERT_EQ(symlink(target.c_str(), kScratchPath), 0);
    struct Unlink {
        ~Unlink() { unlink(kScratchPath); }
    } removeLink;
    CQRXFaceDetectInterface facade;
    // The write is refused; the probe then reads the link's target, which
    // holds no cascade, and the link itself is removed.
    EXPECT_EQ(facade.Init(nullptr, 1), 1);
    std::ifstream in(target);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, kept);
    EXPECT_FALSE(pathExists(kScratchPath));
}

