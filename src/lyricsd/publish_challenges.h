#pragma once
// Proof of work for publishing without an account, as LRCLIB's clients do it: the service
// hands out a random prefix and a target; the client finds a nonce such that SHA-256(prefix +
// nonce), read as a 256-bit big-endian number, is at most the target, and sends
// "X-Publish-Token: PREFIX:NONCE" with its record. A prefix is good for five minutes and for
// one solved token; a wrong nonce leaves it open. At most kMaxOpen prefixes are open at once,
// so that asking for challenges cannot eat the memory.
//
// Threads: any number at once.
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace vl::lyricsd {

using Sha256Digest = std::array<uint8_t, 32>;

// The target of --publish-difficulty: a number of leading zero bits (0 to 64), or the target
// itself as 64 hex digits. False for anything else.
bool ParsePublishTarget(const std::string& text, Sha256Digest& target);
// The target of LRCLIB's own service, about 2^24 hashes of work: 000000FFFF...F.
Sha256Digest DefaultPublishTarget();
// SHA-256 of bytes (OpenSSL's EVP_Digest).
Sha256Digest Sha256(const std::string& bytes);

class PublishChallenges {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kLifetime = std::chrono::minutes(5);
    static constexpr size_t kMaxOpen = 100000;
    static constexpr size_t kPrefixChars = 32;

    enum Verdict { kSolved, kMalformed, kUnknown, kExpired, kNotSolved };

    explicit PublishChallenges(const Sha256Digest& target) : target_(target) {}
    // A new prefix, or false when kMaxOpen are open; *wait is then the seconds until the
    // oldest one expires.
    bool Issue(std::string& prefix, long* wait, Clock::time_point now = Clock::now());
    // Checks a token "PREFIX:NONCE"; kSolved closes the prefix.
    Verdict Redeem(const std::string& token, Clock::time_point now = Clock::now());
    // The target as 64 upper-case hex digits, as the challenge answers it.
    std::string TargetHex() const;
    // Why a token was refused, for the answer.
    static const char* Reason(Verdict verdict);

private:
    void Forget(Clock::time_point now);

    const Sha256Digest target_;
    std::mutex mutex_;
    std::unordered_map<std::string, Clock::time_point> open_;
    std::deque<std::pair<Clock::time_point, std::string>> issued_;  // oldest first
};

}  // namespace vl::lyricsd
