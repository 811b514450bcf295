#pragma once
// Counts the allocations a thread makes while its count is on, so a test can hold the decode path
// to allocating nothing while it plays: every operator new, and every malloc-family call but
// those made inside the decoding libraries out of reach (FFmpeg's, Tremor's; see the .cpp). A
// sanitizer build keeps its own allocator: there nothing is counted.
#include <cstddef>

namespace vl::test {

// False in a sanitizer build, where the counts stay 0.
bool AllocationsCounted();
// Counts the calling thread's allocations from now on (until the thread ends or stops it).
void CountAllocationsOnThisThread(bool on);
// The allocations counted on every thread since the last reset.
size_t CountedAllocations();
void ResetAllocationCount();

}  // namespace vl::test
