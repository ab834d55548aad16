// The null-path Init road through the shared scratch file, with whatever
// another process puts at the path. The binary runs in a mount namespace of
// its own with a fresh tmpfs over /data/vendor (see main), so every case runs
// the same on every machine and the machine's real folder is never touched.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "detect/QRXFaceDetect.h"
#include "interface/QRXFaceDetectInterface.h"
#include "support/LogCapture.h"
#include "support/TestFrames.h"

using lumetra_test::LogCapture;
using lumetra_test::LogLine;
using lumetra_test::expectLine;

namespace {

constexpr const char* kVendorDir = "/data/vendor";
constexpr const char* kScratchDir = "/data/vendor/camera_dump";
constexpr const char* kScratchPath = "/data/vendor/camera_dump/facedata.xml";
constexpr const char* kPlantedDir = "/data/vendor/planted";  // targets of planted links, outside the scratch folder
constexpr const char* kOtherCascade = "/usr/share/opencv4/haarcascades/haarcascade_frontalface_default.xml";
constexpr int kConcurrentRounds = 12;
constexpr auto kInitDeadline = std::chrono::seconds(60);

std::string g_skipReason;  // set when no private scratch folder could be made

bool pathExists(const char* p) {
    struct stat st {};
    return lstat(p, &st) == 0;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::set<std::string> entriesOf(const char* dir) {
    std::set<std::string> names;
    if (DIR* d = opendir(dir)) {
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

// A mount namespace of this process with a new tmpfs over /data/vendor. A
// missing mount point is created empty and removed again at the end.
class PrivateVendorMount {
public:
    PrivateVendorMount() {
        if (geteuid() != 0) {
            reason_ = "needs root for a private mount namespace";
            return;
        }
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            reason_ = std::string("mount namespaces are not permitted here: ") + std::strerror(errno);
            return;
        }
        for (const char* d : {"/data", kVendorDir}) {
            if (pathExists(d)) continue;
            if (mkdir(d, 0755) != 0) {
                reason_ = std::string("cannot create the mount point ") + d + ": " + std::strerror(errno);
                return;
            }
            made_.push_back(d);
        }
        if (mount("lumetra-test", kVendorDir, "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755,size=64m") != 0) {
            reason_ = std::string("cannot mount a tmpfs over /data/vendor: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~PrivateVendorMount() {
        if (mounted_) umount2(kVendorDir, MNT_DETACH);
        for (auto it = made_.rbegin(); it != made_.rend(); ++it) rmdir(*it);
    }
    PrivateVendorMount(const PrivateVendorMount&) = delete;
    PrivateVendorMount& operator=(const PrivateVendorMount&) = delete;

    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
    std::vector<const char*> made_;
    bool mounted_ = false;
};

// Empties the private tmpfs and makes the scratch and target folders.
void freshVendorDir(bool withScratchDir) {
    for (const std::string& name : entriesOf(kVendorDir))
        std::filesystem::remove_all(std::string(kVendorDir) + "/" + name);
    ASSERT_EQ(mkdir(kPlantedDir, 0755), 0);
    if (withScratchDir) {
        ASSERT_EQ(mkdir(kScratchDir, 0755), 0);
    }
}

// Runs `init` on a thread of its own and fails the whole binary if it does
// not return in time: a blocked Init cannot be cancelled.
int initWithin(const std::function<int()>& init) {
    std::packaged_task<int()> task(init);
    std::future<int> result = task.get_future();
    std::thread runner(std::move(task));
    if (result.wait_for(kInitDeadline) != std::future_status::ready) {
        std::fprintf(stderr, "Init did not return within %lld s\n", static_cast<long long>(kInitDeadline.count()));
        std::_Exit(3);
    }
    runner.join();
    return result.get();
}

// A picture with six faces on which opencv-data's default frontal cascade
// finds other faces than alt2, the embedded one: a substituted cascade shows.
struct GroupFrame {
    lumetra_test::TestFrame frame;
    GroupFrame() {
        const cv::Mat group = lumetra_test::tilePicture(lumetra_test::loadAstronaut(), 3, 2, cv::Size(128, 128));
        lumetra_test::makeFrame(group, lumetra_test::Layout::LumaOnly, 0, frame);
    }
};

std::vector<cv::Rect> facesOf(CQRXFaceDetectInterface& facade, GroupFrame& group) {
    SFaceListInfos list{};
    facade.faceDetect(group.frame.info, list);
    std::vector<cv::Rect> faces;
    for (int i = 0; i < list.count; ++i)
        faces.emplace_back(list.rects[i].x, list.rects[i].y, list.rects[i].width, list.rects[i].height);
    return faces;
}

std::vector<cv::Rect> facesWithCascadeFile(const char* cascade, GroupFrame& group) {
    CQRXFaceDetectInterface facade;
    EXPECT_EQ(facade.Init(cascade, 10), 0) << cascade;
    return facesOf(facade, group);
}

// A child that renames a fresh link to `target` over the scratch path again
// and again until killed. Only system calls after fork.
pid_t startRenamer(const std::string& target) {
    const std::string temp = std::string(kScratchDir) + "/planted.tmp";
    const pid_t pid = fork();
    if (pid == 0) {
        for (;;) {
            unlink(temp.c_str());
            if (symlink(target.c_str(), temp.c_str()) == 0) rename(temp.c_str(), kScratchPath);
        }
    }
    return pid;
}

void stop(pid_t pid) {
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
}

// Init(nullptr) `rounds` times on one detector; each must load the embedded
// cascade. Returns the number of rounds that did not.
int initRounds(int rounds, GroupFrame& group, const std::vector<cv::Rect>& expected) {
    CQRXFaceDetectInterface facade;
    int bad = 0;
    for (int r = 0; r < rounds; ++r) {
        int result = -1;
        try {
            result = facade.Init(nullptr, 10);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "round %d: Init raised %s\n", r, e.what());
            ++bad;
            continue;
        }
        if (result != 0 || facesOf(facade, group) != expected) {
            std::fprintf(stderr, "round %d: Init gave %d or other faces\n", r, result);
            ++bad;
        }
    }
    return bad;
}

// What is planted at the scratch path before Init, or what runs beside it.
enum class Plant {
    LinkToOtherCascade,
    LinkToNonCascade,
    DanglingLink,
    Fifo,
    DirectoryWithAFile,
    ForeignRegularFile,
    LinkRenamedOverDuringInit,
    DetectorsOfOneProcessAtOnce,
    TwoProcessesAtOnce,
};

struct PlantCase {
    const char* name;
    Plant plant;
    int result;                          // of Init(nullptr) on the test's detector
    std::set<std::string> leftInScratch; // entries allowed in the scratch folder afterwards
};

void PrintTo(const PlantCase& c, std::ostream* os) { *os << c.name; }

const std::string kNonCascade = "<?xml version=\"1.0\"?>\n<opencv_storage>\n<x><a>1</a></x>\n</opencv_storage>\n";

class ScratchPathPlanted : public ::testing::TestWithParam<PlantCase> {
protected:
    // The group picture and what each cascade file finds on it, once for all cases.
    static void SetUpTestSuite() {
        group_ = std::make_unique<GroupFrame>();
        embeddedFaces_ = facesWithCascadeFile(LUMETRA_CASCADE_XML, *group_);
        otherFaces_ = facesWithCascadeFile(kOtherCascade, *group_);
    }
    static void TearDownTestSuite() { group_.reset(); }

    void SetUp() override {
        if (!g_skipReason.empty()) GTEST_SKIP() << g_skipReason;
        freshVendorDir(true);
    }

    static std::unique_ptr<GroupFrame> group_;
    static std::vector<cv::Rect> embeddedFaces_;
    static std::vector<cv::Rect> otherFaces_;
};

std::unique_ptr<GroupFrame> ScratchPathPlanted::group_;
std::vector<cv::Rect> ScratchPathPlanted::embeddedFaces_;
std::vector<cv::Rect> ScratchPathPlanted::otherFaces_;

}  // namespace

TEST(ScratchFile, InitWithoutPathWhenScratchDirectoryIsMissing) {
    if (!g_skipReason.empty()) GTEST_SKIP() << g_skipReason;
    freshVendorDir(false);
    CQRXFaceDetectInterface facade;
    ASSERT_EQ(facade.Init(LUMETRA_CASCADE_XML, 1), 0);
    LogCapture log;
    EXPECT_EQ(facade.Init(nullptr, 2), 1);
    ASSERT_EQ(log.lines().size(), 3u);
    expectLine(log.lines()[0], 6, "QRXglowkit", std::string("tempfilename ") + kScratchPath);
    expectLine(log.lines()[1], 6, "QRXglowkit", std::string("tempfilename load ") + kScratchPath);
    expectLine(log.lines()[2], 6, "QRXglowkit",
               std::string("open file failed ") + kScratchPath + " " + std::to_string(ENOENT) + " " +
                   std::strerror(ENOENT));
    // The earlier cascade stays in use; the model is unpacked all the same.
    EXPECT_FALSE(facade.detector->classifier.empty());
    EXPECT_EQ(facade.detector->maxFaces, 2);
    EXPECT_NE(facade.detector->landMarkDetector.shapeModel.meanShape, nullptr);
    EXPECT_FALSE(pathExists(kScratchDir));
}

TEST(ScratchFile, InitWithoutPathThroughScratchFile) {
    if (!g_skipReason.empty()) GTEST_SKIP() << g_skipReason;
    freshVendorDir(true);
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
    EXPECT_TRUE(entriesOf(kScratchDir).empty());
    EXPECT_TRUE(facade.detector->cascadeLoaded);
    EXPECT_EQ(facade.detector->maxFaces, 4);
    EXPECT_NE(facade.detector->landMarkDetector.shapeModel.meanShape, nullptr);
}

TEST_P(ScratchPathPlanted, LoadsOnlyTheEmbeddedCascade) {
    const PlantCase& c = GetParam();
    GroupFrame& group = *group_;
    const std::vector<cv::Rect>& embeddedFaces = embeddedFaces_;
    const std::vector<cv::Rect>& otherFaces = otherFaces_;
    ASSERT_NE(embeddedFaces, otherFaces) << "the group picture must tell the two cascades apart";

    // Planted targets live outside the scratch folder and must stay as they are.
    const std::string otherCascade = readFile(kOtherCascade);
    const std::string otherTarget = std::string(kPlantedDir) + "/other.xml";
    const std::string nonCascadeTarget = std::string(kPlantedDir) + "/nocascade.xml";
    std::ofstream(otherTarget, std::ios::binary) << otherCascade;
    std::ofstream(nonCascadeTarget, std::ios::binary) << kNonCascade;
    const std::string inPlantedDir = std::string(kScratchPath) + "/kept.txt";

    switch (c.plant) {
        case Plant::LinkToOtherCascade:
        case Plant::DetectorsOfOneProcessAtOnce:
        case Plant::TwoProcessesAtOnce:
            ASSERT_EQ(symlink(otherTarget.c_str(), kScratchPath), 0);
            break;
        case Plant::LinkToNonCascade:
            ASSERT_EQ(symlink(nonCascadeTarget.c_str(), kScratchPath), 0);
            break;
        case Plant::DanglingLink:
            ASSERT_EQ(symlink("/data/vendor/planted/missing.xml", kScratchPath), 0);
            break;
        case Plant::Fifo:
            ASSERT_EQ(mkfifo(kScratchPath, 0666), 0);
            break;
        case Plant::DirectoryWithAFile:
            ASSERT_EQ(mkdir(kScratchPath, 0755), 0);
            std::ofstream(inPlantedDir) << "kept";
            break;
        case Plant::ForeignRegularFile:
            std::ofstream(kScratchPath, std::ios::binary) << otherCascade;
            ASSERT_EQ(chmod(kScratchPath, 0644), 0);
            break;
        case Plant::LinkRenamedOverDuringInit:
            break;
    }

    // The test's detector starts from the other cascade: a load that does not
    // happen, or that takes the planted one, shows in its faces.
    CQRXFaceDetectInterface facade;
    ASSERT_EQ(facade.Init(kOtherCascade, 10), 0);

    pid_t renamer = -1, sibling = -1;
    std::vector<std::thread> detectors;
    struct JoinAll {
        std::vector<std::thread>& threads;
        ~JoinAll() {
            for (std::thread& t : threads)
                if (t.joinable()) t.join();
        }
    } joinAll{detectors};
    std::atomic<int> badRounds{0};
    if (c.plant == Plant::LinkRenamedOverDuringInit) renamer = startRenamer(otherTarget);
    if (c.plant == Plant::TwoProcessesAtOnce) {
        // No other thread runs yet, so the child may use the library at once
        // (no exec: under a user-mode emulator it could not start the binary).
        sibling = fork();
        if (sibling == 0) std::_Exit(initRounds(kConcurrentRounds, group, embeddedFaces) == 0 ? 0 : 1);
        ASSERT_GT(sibling, 0);
    }
    if (c.plant == Plant::DetectorsOfOneProcessAtOnce) {
        for (int t = 0; t < 3; ++t)
            detectors.emplace_back([&] { badRounds += initRounds(kConcurrentRounds, group, embeddedFaces); });
    }

    const bool concurrent = !detectors.empty() || sibling > 0;
    const int rounds = concurrent ? kConcurrentRounds : (renamer > 0 ? 10 : 1);
    for (int r = 0; r < rounds; ++r) {
        int result = -1;
        try {
            result = initWithin([&] { return facade.Init(nullptr, 10); });
        } catch (const std::exception& e) {
            ADD_FAILURE() << "round " << r << ": Init raised " << e.what();
            continue;
        }
        EXPECT_EQ(result, c.result) << "round " << r;
        EXPECT_EQ(facesOf(facade, group), c.result == 0 ? embeddedFaces : otherFaces) << "round " << r;
        EXPECT_NE(facade.detector->landMarkDetector.shapeModel.meanShape, nullptr);
    }

    for (std::thread& t : detectors) t.join();
    EXPECT_EQ(badRounds.load(), 0) << "rounds of the other detectors that did not load the embedded cascade";
    if (sibling > 0) {
        int status = 0;
        ASSERT_EQ(waitpid(sibling, &status, 0), sibling);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process: status " << status;
    }
    if (renamer > 0) stop(renamer);

    EXPECT_EQ(readFile(otherTarget), otherCascade);
    EXPECT_EQ(readFile(nonCascadeTarget), kNonCascade);
    if (c.plant == Plant::DirectoryWithAFile) {
        EXPECT_EQ(readFile(inPlantedDir), "kept");
    }
    for (const std::string& name : entriesOf(kScratchDir)) {
        EXPECT_EQ(c.leftInScratch.count(name), 1u) << "left in the scratch folder: " << name;
    }
    struct stat st {};
    if (lstat(kScratchPath, &st) == 0 && c.plant != Plant::DirectoryWithAFile) {
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "only a planted link may stand at the path";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Planted, ScratchPathPlanted,
    ::testing::Values(PlantCase{"LinkToOtherCascade", Plant::LinkToOtherCascade, 0, {}},
                      PlantCase{"LinkToNonCascade", Plant::LinkToNonCascade, 0, {}},
                      PlantCase{"DanglingLink", Plant::DanglingLink, 0, {}},
                      PlantCase{"Fifo", Plant::Fifo, 0, {}},
                      PlantCase{"DirectoryWithAFile", Plant::DirectoryWithAFile, 1, {"facedata.xml"}},
                      PlantCase{"ForeignRegularFile", Plant::ForeignRegularFile, 0, {}},
                      PlantCase{"LinkRenamedOverDuringInit", Plant::LinkRenamedOverDuringInit, 0,
                                {"facedata.xml", "planted.tmp"}},
                      PlantCase{"DetectorsOfOneProcessAtOnce", Plant::DetectorsOfOneProcessAtOnce, 0, {}},
                      PlantCase{"TwoProcessesAtOnce", Plant::TwoProcessesAtOnce, 0, {}}),
    [](const ::testing::TestParamInfo<PlantCase>& param) { return std::string(param.param.name); });

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    PrivateVendorMount vendor;
    g_skipReason = vendor.reason();
    return RUN_ALL_TESTS();
}
