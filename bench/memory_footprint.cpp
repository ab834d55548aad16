// Memory of one initialised detector and the peak extra memory of mask
// requests on the 1920 x 1080 NV21 scene, measured in this fresh process two
// ways:
//  - resident memory from /proc/self/status (VmRSS, RssAnon, RssFile), and the
//    peak resident memory VmHWM, reset before a request by writing "5" to
//    /proc/self/clear_refs;
//  - heap bytes: malloc and friends below count the usable size of every live
//    block of the process (OpenCV's, libdeflate's and the C++ runtime's too)
//    and the peak of that sum.
// Freed memory is handed back (malloc_trim) before each measured step, so
// resident growth is not hidden by pages an earlier step left behind.
#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "bench/BenchFrames.h"
#include "detect/QRXFaceDetect.h"
#include "interface/QRXFaceDetectInterface.h"
#include "landmark/QRXLandMarkDetect.h"
#include "landmark/ShapeModelLayout.h"

#if !defined(__SANITIZE_ADDRESS__)
#define LUMETRA_COUNT_HEAP 1
#endif

namespace {

std::atomic<long long> heapLive{0};
std::atomic<long long> heapPeak{0};

}  // namespace

#if defined(LUMETRA_COUNT_HEAP)

// glibc's own allocator entry points, under the replacements below.
extern "C" {
void* __libc_malloc(size_t bytes);
void __libc_free(void* block);
void* __libc_calloc(size_t count, size_t bytes);
void* __libc_realloc(void* block, size_t bytes);
void* __libc_memalign(size_t alignment, size_t bytes);
}

namespace {

void noteAlloc(void* block) {
    if (block == nullptr) return;
    const long long now = heapLive.fetch_add(static_cast<long long>(malloc_usable_size(block))) +
                          static_cast<long long>(malloc_usable_size(block));
    long long peak = heapPeak.load();
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
    }
}

void noteFree(void* block) {
    if (block != nullptr) heapLive.fetch_sub(static_cast<long long>(malloc_usable_size(block)));
}

bool powerOfTwo(size_t v) { return v != 0 && (v & (v - 1)) == 0; }

}  // namespace

// Replacements of the C allocator for the whole process (exported so that the
// shared libraries bind to them).
#define HEAP_REPLACEMENT extern "C" __attribute__((visibility("default")))

HEAP_REPLACEMENT void* malloc(size_t bytes) noexcept {
    void* block = __libc_malloc(bytes);
    noteAlloc(block);
    return block;
}

HEAP_REPLACEMENT void free(void* block) noexcept {
    noteFree(block);
    __libc_free(block);
}

HEAP_REPLACEMENT void* calloc(size_t count, size_t bytes) noexcept {
    void* block = __libc_calloc(count, bytes);
    noteAlloc(block);
    return block;
}

HEAP_REPLACEMENT void* realloc(void* block, size_t bytes) noexcept {
    const long long old = block != nullptr ? static_cast<long long>(malloc_usable_size(block)) : 0;
    void* moved = __libc_realloc(block, bytes);
    if (moved != nullptr) {
        heapLive.fetch_sub(old);
        noteAlloc(moved);
    } else if (bytes == 0) {
        heapLive.fetch_sub(old);  // realloc(p, 0) frees p
    }
    return moved;
}

HEAP_REPLACEMENT void* memalign(size_t alignment, size_t bytes) noexcept {
    void* block = __libc_memalign(alignment, bytes);
    noteAlloc(block);
    return block;
}

HEAP_REPLACEMENT void* aligned_alloc(size_t alignment, size_t bytes) noexcept { return memalign(alignment, bytes); }

HEAP_REPLACEMENT int posix_memalign(void** out, size_t alignment, size_t bytes) noexcept {
    if (!powerOfTwo(alignment) || alignment % sizeof(void*) != 0) return 22;  // EINVAL
    void* block = memalign(alignment, bytes);
    if (block == nullptr) return 12;  // ENOMEM
    *out = block;
    return 0;
}

HEAP_REPLACEMENT void* valloc(size_t bytes) noexcept { return memalign(4096, bytes); }

HEAP_REPLACEMENT void* pvalloc(size_t bytes) noexcept { return memalign(4096, (bytes + 4095) / 4096 * 4096); }

#endif  // LUMETRA_COUNT_HEAP

namespace {

using namespace lumetra_bench;

struct Snapshot {
    long rssKiB = 0;
    long anonKiB = 0;
    long fileKiB = 0;
    long hwmKiB = 0;
    long long heapBytes = 0;
};

Snapshot snapshot() {
    Snapshot s;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        long value = 0;
        char key[32] = {};
        if (std::sscanf(line.c_str(), "%31s %ld", key, &value) != 2) continue;
        const std::string k(key);
        if (k == "VmRSS:") s.rssKiB = value;
        else if (k == "RssAnon:") s.anonKiB = value;
        else if (k == "RssFile:") s.fileKiB = value;
        else if (k == "VmHWM:") s.hwmKiB = value;
    }
    s.heapBytes = heapLive.load();
    return s;
}

// Returns freed memory to the system and starts a new peak (resident and heap).
bool startPeak() {
    malloc_trim(0);
    heapPeak.store(heapLive.load());
    std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (f == nullptr) return false;
    const bool reset = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && reset;
}

double mib(long long bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }
double kibToMib(long kib) { return static_cast<double>(kib) / 1024.0; }

void printGrowth(const char* what, const Snapshot& a, const Snapshot& b) {
    std::printf("%-34s RSS %+8.2f MiB (anon %+8.2f, file %+7.2f)", what, kibToMib(b.rssKiB - a.rssKiB),
                kibToMib(b.anonKiB - a.anonKiB), kibToMib(b.fileKiB - a.fileKiB));
#if defined(LUMETRA_COUNT_HEAP)
    std::printf("  heap %+8.2f MiB (%lld bytes)", mib(b.heapBytes - a.heapBytes), b.heapBytes - a.heapBytes);
#endif
    std::printf("\n");
}

void printPeak(const char* what, const Snapshot& before, const Snapshot& after, bool hwmReset) {
    std::printf("%-34s peak extra RSS ", what);
    if (hwmReset) std::printf("%7.2f MiB", kibToMib(after.hwmKiB - before.rssKiB));
    else std::printf("   n/a     ");
#if defined(LUMETRA_COUNT_HEAP)
    std::printf("  peak extra heap %7.2f MiB (%lld bytes)  kept %+lld bytes\n", mib(heapPeak.load() - before.heapBytes),
                heapPeak.load() - before.heapBytes, after.heapBytes - before.heapBytes);
#else
    std::printf("  (heap counting off in sanitizer builds)\n");
#endif
}

// One getFaceMask request measured from a fresh peak; returns the faces used.
int measureRequest(const char* what, CQRXFaceDetectInterface& facade, Frame& frame, Mask& mask) {
    const bool hwmReset = startPeak();
    const Snapshot before = snapshot();
    const int faces = facade.getFaceMask(frame.info, mask.info);
    const Snapshot after = snapshot();
    printPeak(what, before, after, hwmReset);
    return faces;
}

}  // namespace

int main() {
    silenceLibraryLog();
    Frame one;
    Frame three;
    Mask mask;
    makeSceneFrame(1, one);
    makeSceneFrame(3, three);
    makeMask(kFrameWidth, kFrameHeight, mask);

    std::printf("unpacked model: %zu bytes (%.2f MiB)\n\n", lumetra::kUnpackedModelBytes,
                mib(static_cast<long long>(lumetra::kUnpackedModelBytes)));

    // One detector: construction, then Init (cascade by path + model unpacking).
    startPeak();
    const Snapshot empty = snapshot();
    auto facade = std::make_unique<CQRXFaceDetectInterface>();
    const Snapshot constructed = snapshot();
    if (facade->Init(cascadePath(), 10) != 0) {
        std::fprintf(stderr, "cascade %s did not load\n", cascadePath());
        return 1;
    }
    const Snapshot initialised = snapshot();
    printGrowth("construct facade + detector", empty, constructed);
    printGrowth("Init (cascade + model)", constructed, initialised);
    printGrowth("detector total", empty, initialised);
#if defined(LUMETRA_COUNT_HEAP)
    std::printf("%-34s peak extra heap %.2f MiB\n", "  during construct + Init", mib(heapPeak.load() - empty.heapBytes));
#endif

    // The landmark model alone, in a second landmark detector.
    {
        startPeak();
        const Snapshot a = snapshot();
        CQRXLandMarkDetect landmarks;
        if (landmarks.Init() != 0) {
            std::fprintf(stderr, "model did not unpack\n");
            return 1;
        }
        const Snapshot b = snapshot();
        printGrowth("landmark model alone (Init)", a, b);
#if defined(LUMETRA_COUNT_HEAP)
        std::printf("%-34s peak extra heap %.2f MiB\n", "  during the model's Init", mib(heapPeak.load() - a.heapBytes));
#endif
    }
    std::printf("\n");

    // Mask requests on the 1920 x 1080 frame, each from a fresh peak.
    const int first = measureRequest("getFaceMask 1 face, first", *facade, one, mask);
    const int second = measureRequest("getFaceMask 1 face, second", *facade, one, mask);
    const int triple = measureRequest("getFaceMask 3 faces", *facade, three, mask);

    // The face list on the whole frame: the cascade's buffers grow to its size.
    const bool hwmReset = startPeak();
    const Snapshot before = snapshot();
    SFaceListInfos list{};
    facade->faceDetect(one.info, list);
    printPeak("faceDetect 1920 x 1080, first", before, snapshot(), hwmReset);
    const int after = measureRequest("getFaceMask 1 face, after it", *facade, one, mask);

    std::printf("\nfaces used: %d, %d, %d, %d; face list %d\n", first, second, triple, after, list.count);
    return first == 1 && second == 1 && triple == 3 && after == 1 && list.count == 1 ? 0 : 1;
}
