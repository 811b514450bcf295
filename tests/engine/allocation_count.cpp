#include "allocation_count.h"

#include <dlfcn.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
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
size_t CountedAllocations() { return g_count.load(); }
void ResetAllocationCount() { g_count = 0; }

}  // namespace vl::test

#ifndef VL_TEST_SANITIZED
// glibc's allocator under its own names: the counting forms below hand on to it.
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* p, std::size_t size);
extern "C" void* __libc_memalign(std::size_t alignment, std::size_t size);

namespace {
// Decoders whose allocations while decoding are their own affair: FFmpeg's libraries and Tremor.
// The C library's own calls are left out with them (Tremor sorts with qsort, which allocates,
// when it sets itself up at a file's first packet), so a call of ours into an allocating C
// function is not seen here.
bool OutOfReach(const char* object) {
    static const char* const kLibraries[] = {"/libavcodec.", "/libavformat.", "/libavutil.", "/libswresample.",
                                             "/libvorbisidec.", "/libc."};
    for (const char* library : kLibraries)
        if (std::strstr(object, library)) return true;
    return false;
}

// A malloc-family call from caller on a counting thread counts unless a library out of reach made it.
void CountCall(void* caller) {
    static thread_local bool asking = false;  // dladdr may allocate itself
    if (!vl::test::t_counting || asking) return;
    asking = true;
    Dl_info info{};
    const bool outside = dladdr(caller, &info) && info.dli_fname && OutOfReach(info.dli_fname);
    asking = false;
    if (!outside) vl::test::g_count.fetch_add(1, std::memory_order_relaxed);
}

void* Allocate(std::size_t size) noexcept {
    if (vl::test::t_counting) vl::test::g_count.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size ? size : 1);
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

// The C allocator's entry points, so that C code of the decode path (ours, libmad, libFLAC,
// libogg) is counted too.
extern "C" void* malloc(std::size_t size) {
    CountCall(__builtin_return_address(0));
    return __libc_malloc(size);
}
extern "C" void* calloc(std::size_t count, std::size_t size) {
    CountCall(__builtin_return_address(0));
    return __libc_calloc(count, size);
}
extern "C" void* realloc(void* p, std::size_t size) {
    CountCall(__builtin_return_address(0));
    return __libc_realloc(p, size);
}
extern "C" int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    CountCall(__builtin_return_address(0));
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* p = __libc_memalign(alignment, size);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
extern "C" void* aligned_alloc(std::size_t alignment, std::size_t size) {
    CountCall(__builtin_return_address(0));
    return __libc_memalign(alignment, size);
}
#endif
