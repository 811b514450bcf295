// The publishing challenge's solver: hashes per second, to set beside
// `openssl speed -bytes 48 sha256` (its 48-byte column divided by 48; it counts user CPU
// time, so the rate here is per CPU second too, beside the wall clock), and the time to solve
// at the public service's usual target.
//   bench_publish_solver [CHALLENGES]   (default 3 challenges at 000000FF...)
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "lyrics/publish_challenge_solver.h"

namespace {

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
    const int challenges = argc > 1 ? std::atoi(argv[1]) : 3;
    const std::string target = "000000" + std::string(58, 'F');
    double seconds = 0, cpu = 0;
    uint64_t hashes = 0;
    for (int i = 0; i < challenges; ++i) {
        const std::string prefix = "bench" + std::to_string(i) + std::string(26, 'x').substr(std::to_string(i).size());
        vl::ChallengeSolver solver;
        std::string nonce;
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = CpuSeconds();
        if (solver.Solve(prefix, target, nonce) != vl::SolveResult::kSolved) return 1;
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double tookCpu = CpuSeconds() - cpuStart;
        const uint64_t tried = std::stoull(nonce) + 1;
        std::printf("challenge %d: nonce %s, %.2f s (%.2f s CPU), %.2f M hashes per CPU second\n", i, nonce.c_str(),
                    took, tookCpu, tried / tookCpu / 1e6);
        seconds += took;
        cpu += tookCpu;
        hashes += tried;
    }
    std::printf("all: %llu hashes in %.2f s (%.2f s CPU): %.2f M hashes per CPU second, %.2f s a challenge\n",
                static_cast<unsigned long long>(hashes), seconds, cpu, hashes / cpu / 1e6, seconds / challenges);
    return 0;
}
