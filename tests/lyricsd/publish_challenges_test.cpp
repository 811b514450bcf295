// The challenges of publishing without an account: their targets, lifetime and bound.
#include "lyricsd/publish_challenges.h"

#include <gtest/gtest.h>

namespace vl::lyricsd {
namespace {

// Formats a digest as uppercase hex, high nibble first, so byte 0xBA becomes "BA" and a 32-byte
// digest becomes 64 characters.
std::string Hex(const Sha256Digest& d) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (uint8_t b : d) out += std::string{kDigits[b >> 4], kDigits[b & 15]};
    return out;
}

// A difficulty is either a bit count from 0 to 64 or a full 64-digit hex target; n bits give n
// leading zero bits and then ones, so "9" gives byte 00 followed by 7F.
TEST(PublishChallenges, DifficultyIsBitsOrATarget) {
    const std::string f56(56, 'F');
    struct Row {
        std::string text;
        bool ok;
        std::string target;
    };
    const Row rows[] = {
        {"24", true, "000000" + std::string(58, 'F')},
        {"0", true, std::string(64, 'F')},
        {"9", true, "007F" + std::string(60, 'F')},
        {"64", true, std::string(16, '0') + std::string(48, 'F')},
        {"65", false, ""},
        {"", false, ""},
        {"-1", false, ""},
        {"00000abc" + f56, true, "00000ABC" + f56},
        {"00000abg" + f56, false, ""},
    };
    // Rows where parsing fails leave the target unchecked, so only the accepted rows pin down its
    // value.
    for (const Row& row : rows) {
        Sha256Digest target{};
        EXPECT_EQ(ParsePublishTarget(row.text, target), row.ok) << row.text;
        if (row.ok) {
            EXPECT_EQ(Hex(target), row.target) << row.text;
        }
    }
    // With no difficulty given, the target is the same as for 24 bits.
    EXPECT_EQ(Hex(DefaultPublishTarget()), "000000" + std::string(58, 'F'));
    // Checks Sha256 against the well-known digest of "abc", so the target comparisons above rest
    // on a correct hash.
    EXPECT_EQ(Hex(Sha256("abc")), "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
}

// A nonce of prefix whose hash does (or does not) start with a zero byte.
std::string Nonce(const std::string& prefix, bool solves) {
    // Tries 0, 1, 2 and so on until the first hash byte being zero matches solves; about 256 tries
    // are expected either way.
    for (int n = 0;; ++n)
        if ((Sha256(prefix + std::to_string(n))[0] == 0) == solves) return std::to_string(n);
}

TEST(PublishChallenges, ATokenIsGoodOnceForFiveMinutes) {
    Sha256Digest target;
    // With 8 bits the target is 00FF…FF, so exactly the hashes whose first byte is zero meet it,
    // which is what Nonce searches for.
    ASSERT_TRUE(ParsePublishTarget("8", target));
    PublishChallenges challenges(target);
    const auto t0 = PublishChallenges::Clock::now();
    std::string first, second;
    ASSERT_TRUE(challenges.Issue(first, nullptr, t0));
    ASSERT_TRUE(challenges.Issue(second, nullptr, t0));
    EXPECT_EQ(first.size(), 32u);
    EXPECT_EQ(first.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"), std::string::npos);
    EXPECT_NE(first, second);

    using std::chrono::seconds;
    struct Row {
        const char* name;
        std::string token;
        PublishChallenges::Clock::duration after;
        PublishChallenges::Verdict verdict;
    };
    // The rows share one PublishChallenges and run in order: "used" redeems the token "solved"
    // just spent, and "expired" shows that 300 s after issue is already too late.
    const Row rows[] = {
        {"no colon", first, seconds(1), PublishChallenges::kMalformed},
        {"no nonce", first + ":", seconds(1), PublishChallenges::kMalformed},
        {"short prefix", first.substr(1) + ":" + Nonce(first, true), seconds(1), PublishChallenges::kMalformed},
        {"never handed out", std::string(32, 'A') + ":1", seconds(1), PublishChallenges::kUnknown},
        {"wrong nonce", first + ":" + Nonce(first, false), seconds(1), PublishChallenges::kNotSolved},
        {"solved", first + ":" + Nonce(first, true), seconds(299), PublishChallenges::kSolved},
        {"used", first + ":" + Nonce(first, true), seconds(299), PublishChallenges::kUnknown},
        {"expired", second + ":" + Nonce(second, true), seconds(300), PublishChallenges::kExpired},
    };
    for (const Row& row : rows) EXPECT_EQ(challenges.Redeem(row.token, t0 + row.after), row.verdict) << row.name;
}

TEST(PublishChallenges, OpenChallengesAreBounded) {
    PublishChallenges challenges(DefaultPublishTarget());
    const auto t0 = PublishChallenges::Clock::now();
    std::string prefix;
    for (size_t i = 0; i < PublishChallenges::kMaxOpen; ++i) ASSERT_TRUE(challenges.Issue(prefix, nullptr, t0));
    long wait = 0;
    // All kMaxOpen slots are still open, so issuing fails; the wait of 200 is the 300 s lifetime
    // less the 100 s elapsed.
    EXPECT_FALSE(challenges.Issue(prefix, &wait, t0 + std::chrono::seconds(100)));
    EXPECT_EQ(wait, 200);
    EXPECT_TRUE(challenges.Issue(prefix, &wait, t0 + PublishChallenges::kLifetime));
}

}  // namespace
}  // namespace vl::lyricsd
