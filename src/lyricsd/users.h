#pragma once
// The accounts of --users: one "user:hash" a line, the hash in crypt(3) form (yescrypt as
// `mkpasswd -m yescrypt` writes it). Blank lines and lines starting with '#' are skipped.
// Check is safe from many threads; a pass once verified is remembered, so the slow hash runs
// once per user and pass rather than on every request.
//
// Admit bounds guessing: after kMaxFailures wrong passes within a minute from one address, or
// for one account, the next tries are refused without a look at the pass until the oldest
// failure is a minute old. An account's bound spares the addresses it was used from before, so
// a flood against it from elsewhere does not lock its own users out; nothing else does, so that
// no answer tells a right pass from a wrong one while the bound holds.
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "lyricsd/rate_window.h"

namespace vl::lyricsd {

constexpr size_t kMaxFailures = 10;

class Users {
public:
    enum Verdict { kAccepted, kRefused, kTooMany };
    // False (error set) when the file cannot be read or a line is not "user:hash".
    bool Load(const std::string& path, std::string* error);
    bool Check(const std::string& user, const std::string& pass);
    // Check within the bounds on guessing, for a request from address. kTooMany sets *wait to
    // the seconds until the next try may be made.
    Verdict Admit(const std::string& user, const std::string& pass, const std::string& address, long* wait);
    size_t size() const { return hashes_.size(); }

private:
    RateWindow failuresByAddress_{kMaxFailures, std::chrono::minutes(1)};
    RateWindow failuresByAccount_{kMaxFailures, std::chrono::minutes(1)};
    std::map<std::string, std::set<std::string>> knownAddresses_;  // user -> addresses admitted
    std::map<std::string, std::string> hashes_;
    std::mutex mutex_;
    std::map<std::string, std::string> verified_;  // user -> the pass that matched last
};

}  // namespace vl::lyricsd
