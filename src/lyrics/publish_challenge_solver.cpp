#include "lyrics/publish_challenge_solver.h"

#include <openssl/evp.h>

#include <cstring>
#include <memory>

#include "platform/text.h"

namespace vl {

namespace {

constexpr size_t kMaxPrefixBytes = 256;

struct MdFree {
    void operator()(EVP_MD* md) const { EVP_MD_free(md); }
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

}  // namespace

SolveResult ChallengeSolver::Solve(const std::string& prefix, const std::string& targetHex, std::string& nonce) {
    uint8_t target[32];
    if (prefix.empty() || prefix.size() > kMaxPrefixBytes || !ParseHexBytes(targetHex, target, sizeof(target)))
        return SolveResult::kBadChallenge;
    // The digest fetched once and one context initialised again for each nonce: a one-shot
    // EVP_Digest looks the algorithm up every time, a quarter of the work at these sizes.
    std::unique_ptr<EVP_MD, MdFree> md(EVP_MD_fetch(nullptr, "SHA256", nullptr));
    std::unique_ptr<EVP_MD_CTX, MdFree> ctx(EVP_MD_CTX_new());
    if (!md || !ctx) return SolveResult::kBadChallenge;

    // prefix, then the nonce's digits counted up in place (20 hold every 64-bit number).
    char message[kMaxPrefixBytes + 20];
    std::memcpy(message, prefix.data(), prefix.size());
    char* digits = message + prefix.size();
    size_t width = 1;
    digits[0] = '0';
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestSize = 0;
    for (uint64_t tried = 0;; ++tried) {
        if (tried % kProgressStep == 0 && tried) {
            if (cancel.load(std::memory_order_relaxed)) return SolveResult::kCancelled;
            if (progress) progress(tried);
        }
        if (!EVP_DigestInit_ex2(ctx.get(), md.get(), nullptr) ||
            !EVP_DigestUpdate(ctx.get(), message, prefix.size() + width) ||
            !EVP_DigestFinal_ex(ctx.get(), digest, &digestSize))
            return SolveResult::kBadChallenge;
        if (std::memcmp(digest, target, 32) <= 0) {
            nonce.assign(digits, width);
            return SolveResult::kSolved;
        }
        // The next number: carry from the last digit; all nines grow by one digit.
        size_t i = width;
        while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
        if (i > 0) {
            ++digits[i - 1];
        } else {
            if (width == 20) return SolveResult::kBadChallenge;  // no nonce reaches the target
            digits[0] = '1';
            digits[width++] = '0';
        }
    }
}

}  // namespace vl
