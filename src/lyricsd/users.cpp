/*
 * Reads the account hashes and checks passwords against them, with a cache of passes already
 * verified and failure windows per address and per account. Admit is the entry point for requests:
 * it consults the windows, then calls Check, then records either the admitted address or the
 * failure. hashes_ is written only by Load, while the shared maps are guarded by mutex_.
 */
#include "lyricsd/users.h"

#include <crypt.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/files.h"
#include "platform/text.h"

namespace vl::lyricsd {

namespace {

// Every byte is compared whatever the first difference, so the time taken depends only on the
// length.
bool SameBytes(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace

bool Users::Load(const std::string& path, std::string* error) {
    std::string text;
    if (!ReadFileBytes(WidePath(path), text, 1 << 20)) {
        if (error) *error = path + ": cannot read";
        return false;
    }
    size_t pos = 0, number = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        // When the last line has no newline, end is the size, so pos passes it and the loop ends.
        pos = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        size_t colon = line.find(':');
        // The user part must be non-empty and the hash must begin with '$'.
        if (colon == 0 || colon == std::string::npos || colon + 1 >= line.size() || line[colon + 1] != '$') {
            if (error) *error = path + ":" + std::to_string(number) + ": not user:hash";
            return false;
        }
        // A user listed twice keeps the later hash.
        hashes_[line.substr(0, colon)] = line.substr(colon + 1);
    }
    return true;
}

bool Users::Check(const std::string& user, const std::string& pass) {
    auto it = hashes_.find(user);
    if (it == hashes_.end() || pass.empty()) return false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto known = verified_.find(user);
        // A cached pass skips the slow crypt_r call.
        if (known != verified_.end() && SameBytes(known->second, pass)) return true;
    }
    auto data = std::make_unique<crypt_data>();
    const char* hash = crypt_r(pass.c_str(), it->second.c_str(), data.get());
    // crypt_r failures may return null or a string starting with '*', and both count as a refusal.
    if (!hash || hash[0] == '*' || !SameBytes(hash, it->second)) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    verified_[user] = pass;
    return true;
}

Users::Verdict Users::Admit(const std::string& user, const std::string& pass, const std::string& address, long* wait) {
    const bool account = hashes_.count(user) != 0;
    bool known = false;
    if (account) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = knownAddresses_.find(user);
        known = it != knownAddresses_.end() && it->second.count(address);
    }
    long w = failuresByAddress_.Wait(address);
    // The account's window is checked only for addresses not yet admitted for it.
    if (account && !known) w = std::max(w, failuresByAccount_.Wait(user));
    if (w > 0) {
        if (wait) *wait = w;
        return kTooMany;
    }
    if (Check(user, pass)) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::set<std::string>& addresses = knownAddresses_[user];
        // At most 64 addresses are remembered per user.
        if (addresses.size() < 64) addresses.insert(address);
        return kAccepted;
    }
    // No name at all is no guess (a player without an account); an unknown name is one.
    if (!user.empty()) failuresByAddress_.Add(address);
    if (account) failuresByAccount_.Add(user);
    return kRefused;
}

}  // namespace vl::lyricsd
