/*
 * Stands in for the working allocator and refuses chosen calls by their index. Arming restarts the
 * index and the size record, which workingMalloc updates before it decides. The live count ignores
 * arming, so it can be compared across both states.
 */
#include "failing_allocator.h"

#include <cstdlib>

#include "platform/WorkingMemory.h"

namespace lumetra_test {
namespace {

bool g_armed = false;
int g_failAt = -1;
bool g_failAll = false;
int g_calls = 0;
long g_live = 0;
std::vector<size_t> g_requests;

}  // namespace

void armAllocator(int failAt, bool failAll) {
    g_armed = true;
    g_failAt = failAt;
    g_failAll = failAll;
    g_calls = 0;
    g_requests.clear();
}

void disarmAllocator() { g_armed = false; }

const std::vector<size_t>& armedRequests() { return g_requests; }

long liveBlocks() { return g_live; }

}  // namespace lumetra_test

namespace lumetra {

void* workingMalloc(size_t bytes) {
    using namespace lumetra_test;
    if (g_armed) {
        g_requests.push_back(bytes);
        const int call = g_calls++;
        // With failAt -1 and failAll false nothing fails, so a run can simply be recorded.
        if (call == g_failAt || (g_failAll && call > g_failAt)) return nullptr;
    }
    void* p = std::malloc(bytes);
    if (p != nullptr) ++g_live;
    return p;
}

void workingFree(void* block) {
    if (block != nullptr) --lumetra_test::g_live;
    std::free(block);
}

}  // namespace lumetra
