#pragma once
// Counts the allocations a thread makes through operator new while its count is on, so a test
// can hold the decode path to allocating nothing while it plays. A sanitizer build keeps its own
// allocator: there nothing is counted.
#include <cstddef>

namespace vl::test {

// False in a sanitizer build, where the counts stay 0.
bool AllocationsCounted();
// Counts the calling thread's allocations from now on (until the thread ends or stops it).
void CountAllocationsOnThisThread(bool on);
bool CountingOnThisThread();
// The calling thread's allocations are not counted while one lives.
class NotCounted {
public:
    NotCounted() : was_(CountingOnThisThread()) { CountAllocationsOnThisThread(false); }
    ~NotCounted() { CountAllocationsOnThisThread(was_); }
    NotCounted(const NotCounted&) = delete;
    NotCounted& operator=(const NotCounted&) = delete;

private:
    bool was_;
};
// The allocations counted on every thread since the last reset.
size_t CountedAllocations();
void ResetAllocationCount();

}  // namespace vl::test
