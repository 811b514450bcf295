// The solver of a publishing challenge: known prefixes and targets with the nonces worked out
// by another SHA-256 (Python's hashlib), the boundary "at most", and bad challenges.
#include <gtest/gtest.h>

#include <vector>

#include "lyrics/publish_challenge_solver.h"

namespace vl {
namespace {

constexpr const char* kPrefix = "Versolune0123456789abcdefghijKLM";

TEST(PublishChallengeSolver, FindsTheFirstNonceAtOrBelowTheTarget) {
    struct Row {
        const char* target;
        SolveResult result;
        const char* nonce;
    };
    const Row rows[] = {
        // 16 and 20 leading zero bits.
        {"0000ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff", SolveResult::kSolved, "73543"},
        {"00000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", SolveResult::kSolved, "1276281"},
        // SHA-256(prefix + "0") itself, and one less.
        {"45218f5f2a262b4aead7c6e820abf57f8138d76d3acca61d509db3628073ce03", SolveResult::kSolved, "0"},
        {"45218f5f2a262b4aead7c6e820abf57f8138d76d3acca61d509db3628073ce02", SolveResult::kSolved, "2"},
        {"0000ffff", SolveResult::kBadChallenge, ""},
        {"0000fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffg", SolveResult::kBadChallenge, ""},
    };
    for (const Row& row : rows) {
        ChallengeSolver solver;
        std::string nonce;
        EXPECT_EQ(solver.Solve(kPrefix, row.target, nonce), row.result) << row.target;
        EXPECT_EQ(nonce, row.nonce) << row.target;
    }
    ChallengeSolver solver;
    std::string nonce;
    EXPECT_EQ(solver.Solve("", std::string(64, 'f'), nonce), SolveResult::kBadChallenge);
}

TEST(PublishChallengeSolver, ReportsProgressAndStopsWhenCancelled) {
    ChallengeSolver solver;
    std::vector<uint64_t> seen;
    solver.progress = [&](uint64_t tried) {
        seen.push_back(tried);
        if (seen.size() == 3) solver.cancel = true;
    };
    std::string nonce;
    // No hash is at most zero: only the cancel ends the search.
    EXPECT_EQ(solver.Solve(kPrefix, std::string(64, '0'), nonce), SolveResult::kCancelled);
    EXPECT_EQ(seen, (std::vector<uint64_t>{ChallengeSolver::kProgressStep, 2 * ChallengeSolver::kProgressStep,
                                           3 * ChallengeSolver::kProgressStep}));
    EXPECT_EQ(nonce, "");
}

}  // namespace
}  // namespace vl
