#include "allocation_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "support/test_support.h"

namespace vl::test {
namespace {
thread_local bool t_counting = false;
std::atomic<size_t> g_count{0};
}  // namespace

#ifdef VL_TEST_SANITIZED
bool AllocationsCounted() { return false; }
#else
bool AllocationsCounted() { return true; }
#endif
void CountAllocationsOnThisThread(bool on) { t_counting = on; }
bool CountingOnThisThread() { return t_counting; }
size_t CountedAllocations() { return g_count.load(); }
void ResetAllocationCount() { g_count = 0; }

}  // namespace vl::test

#ifndef VL_TEST_SANITIZED
namespace {
void* Allocate(std::size_t size) noexcept {
    if (vl::test::t_counting) vl::test::g_count.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* AllocateOrThrow(std::size_t size) {
    void* p = Allocate(size);
    if (!p) throw std::bad_alloc();
    return p;
}
}  // namespace

// Every unaligned form of new; the default deletes free what malloc gave.
void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
#endif
