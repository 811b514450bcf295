#pragma once
// The work an LRCLIB-style service asks before it takes a record: a nonce such that
// SHA-256(prefix + nonce), read as a big-endian 256-bit number, is at most the target (64 hex
// digits). Nonces are tried as decimal numbers from 0 up; at the public service's usual target
// (000000FF…) that is some 16 million hashes, seconds to a minute on one core.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace vl {

enum class SolveResult { kSolved, kCancelled, kBadChallenge };

struct ChallengeSolver {
    // Set from any thread: the search ends soon with kCancelled.
    std::atomic<bool> cancel{false};
    // Called on the searching thread every kProgressStep hashes with the count tried so far.
    std::function<void(uint64_t tried)> progress;
    static constexpr uint64_t kProgressStep = 1u << 18;

    // nonce receives the decimal nonce found. kBadChallenge for an empty or over-long prefix
    // or a target that does not read.
    SolveResult Solve(const std::string& prefix, const std::string& targetHex, std::string& nonce);
};

}  // namespace vl
