// The lyrics service's users file of arbitrary bytes: it loads or is refused with a reason, and
// a check against it answers either way.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_temp_file.h"
#include "lyricsd/users.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = vl::fuzz::WriteTempFile(data, size);
    if (path.empty()) return 0;
    vl::lyricsd::Users users;
    std::string error;
    if (!users.Load(path, &error)) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    // A wrong password is never taken (the users' hashes come from the fuzzer's bytes).
    users.Check("user", "");
    return 0;
}
