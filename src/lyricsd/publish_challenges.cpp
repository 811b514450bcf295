/*
 * Hands out proof-of-work challenges for publishing and checks their answers. Issue gives a random
 * prefix, kept in open_ with its time and queued in issued_. Redeem accepts PREFIX:NONCE when the
 * SHA-256 of prefix and nonce, read as a big-endian number, is no greater than target_, and then
 * retires the prefix. Issue first forgets prefixes past their lifetime from the front of the
 * queue. Both Issue and Redeem hold mutex_.
 */
#include "lyricsd/publish_challenges.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "platform/text.h"

namespace vl::lyricsd {

namespace {

constexpr size_t kMaxNonceBytes = 256;
// A difficulty given as a bit count clears at most 64 leading bits of the target.
constexpr int kMaxDifficultyBits = 64;

// Random letters and digits, from the system's source of randomness.
std::string RandomPrefix() {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string out;
    while (out.size() < PublishChallenges::kPrefixChars) {
        unsigned char bytes[64];
        if (RAND_bytes(bytes, sizeof(bytes)) != 1) {
            std::random_device device;  // the kernel's source when OpenSSL's fails
            for (unsigned char& b : bytes) b = static_cast<unsigned char>(device());
        }
        // 248 = 4 * 62: a byte below it picks each character equally often.
        for (unsigned char b : bytes)
            if (b < 248 && out.size() < PublishChallenges::kPrefixChars) out += kAlphabet[b % 62];
    }
    return out;
}

}  // namespace

bool ParsePublishTarget(const std::string& text, Sha256Digest& target) {
    // Sixty-four characters are the target itself, written in hex.
    if (text.size() == 64) return ParseHexBytes(text, target.data(), target.size());
    // Otherwise, one or two decimal digits give a number of leading zero bits.
    if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    const int bits = std::stoi(text);
    if (bits > kMaxDifficultyBits) return false;
    target.fill(0xFF);
    // Bits are cleared from the most significant end. 10 gives 0x00, then 0x3F, with every later
    // byte 0xFF; 24 gives three zero bytes.
    for (int i = 0; i < bits; ++i) target[i / 8] &= static_cast<uint8_t>(~(0x80u >> (i % 8)));
    return true;
}

Sha256Digest DefaultPublishTarget() {
    Sha256Digest target;
    ParsePublishTarget("24", target);
    return target;
}

Sha256Digest Sha256(const std::string& bytes) {
    Sha256Digest digest{};
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_sha256(), nullptr);
    return digest;
}

std::string PublishChallenges::TargetHex() const {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    // Upper-case hex, two digits per byte, most significant byte first.
    for (uint8_t b : target_) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

const char* PublishChallenges::Reason(Verdict verdict) {
    switch (verdict) {
        case kSolved: return "solved";
        case kMalformed: return "the publish token must be PREFIX:NONCE";
        case kUnknown: return "the publish token's prefix was not handed out here, or is used";
        case kExpired: return "the publish token's challenge has expired: ask for a new one";
        case kNotSolved: return "the publish token's nonce does not solve the challenge";
    }
    return "";
}

void PublishChallenges::Forget(Clock::time_point now) {
    // issued_ is in issue order, so the expired entries are at its front. The open_ entry goes
    // only when its time matches, since the same prefix may have been issued again later.
    while (!issued_.empty() && now - issued_.front().first >= kLifetime) {
        auto it = open_.find(issued_.front().second);
        if (it != open_.end() && it->second == issued_.front().first) open_.erase(it);
        issued_.pop_front();
    }
}

bool PublishChallenges::Issue(std::string& prefix, long* wait, Clock::time_point now) {
    std::lock_guard<std::mutex> hold(mutex_);
    Forget(now);
    if (open_.size() >= kMaxOpen) {
        // The queue holds used prefixes too: its oldest open one is the next to go.
        auto oldest = std::find_if(issued_.begin(), issued_.end(), [this](const auto& entry) {
            auto it = open_.find(entry.second);
            return it != open_.end() && it->second == entry.first;
        });
        if (wait && oldest != issued_.end())
            *wait = std::max(1L, static_cast<long>(std::chrono::ceil<std::chrono::seconds>(oldest->first + kLifetime - now).count()));
        return false;
    }
    // A new prefix never repeats one that is still open.
    do prefix = RandomPrefix();
    while (open_.count(prefix));
    open_.emplace(prefix, now);
    issued_.emplace_back(now, prefix);
    return true;
}

PublishChallenges::Verdict PublishChallenges::Redeem(const std::string& token, Clock::time_point now) {
    const size_t colon = token.find(':');
    // The colon must follow exactly kPrefixChars characters, and the nonce must hold 1 to 256
    // bytes.
    if (colon != kPrefixChars || token.size() == colon + 1 || token.size() > colon + 1 + kMaxNonceBytes) return kMalformed;
    const std::string prefix = token.substr(0, colon);
    std::lock_guard<std::mutex> hold(mutex_);
    auto it = open_.find(prefix);
    if (it == open_.end()) return kUnknown;
    // An expired prefix stays in open_ until a later Issue forgets it.
    if (now - it->second >= kLifetime) return kExpired;
    const Sha256Digest hash = Sha256(prefix + token.substr(colon + 1));
    // memcmp compares bytes in order, so the hash is read as a big-endian number, and anything at
    // or below the target solves.
    if (std::memcmp(hash.data(), target_.data(), hash.size()) > 0) return kNotSolved;
    // A solved prefix is erased at once, so each one can be redeemed only once.
    open_.erase(it);
    return kSolved;
}

}  // namespace vl::lyricsd
