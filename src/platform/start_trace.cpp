#include "start_trace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

namespace vl {

void TraceStartMoment(const char* name) {
    static const bool on = std::getenv("VERSOLUNE_TRACE_START") != nullptr;
    if (!on) return;
    // A start has a handful of moments; later repeats (a second window, a second track) are not
    // what the benchmark asks about.
    static std::mutex mutex;
    static const char* told[16];
    static int toldCount = 0;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::lock_guard<std::mutex> lock(mutex);
    for (int i = 0; i < toldCount; ++i)
        if (std::strcmp(told[i], name) == 0) return;
    if (toldCount < 16) told[toldCount++] = name;
    std::fprintf(stderr, "versolune-trace %s %ld.%06ld\n", name, static_cast<long>(now.tv_sec), now.tv_nsec / 1000);
}

}  // namespace vl
