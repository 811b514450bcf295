#include "support/files_made_once.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "support/shell_quote.h"
#include "support/test_support.h"

namespace vl::test {
namespace {

// FNV-1a: the same key in every process and on every run, unlike std::hash.
void Mix(uint64_t& hash, const std::string& bytes) {
    for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
    hash = (hash ^ 0xFF) * 1099511628211ull;  // "ab","c" and "a","bc" differ
}

}  // namespace

bool MakeFilesOnce(const std::string& command, const std::string& dir, const std::vector<std::string>& inputs) {
    namespace fs = std::filesystem;
    uint64_t hash = 14695981039346656037ull;
    Mix(hash, command);
    for (const std::string& input : inputs) Mix(hash, ReadFile(input));
    char key[17];
    std::snprintf(key, sizeof key, "%016llx", static_cast<unsigned long long>(hash));
    const char* storeOverride = std::getenv("VERSOLUNE_FILES_MADE_ONCE");
    const fs::path store = storeOverride && *storeOverride ? fs::path(storeOverride)
                                                           : fs::path(BinaryDir()) / "tests" / "files-made-once";
    const fs::path kept = store / key;
    std::error_code error;
    if (!fs::is_directory(kept, error)) {
        fs::create_directories(store, error);
        std::string making = (store / "making-XXXXXX").string();
        if (!mkdtemp(making.data())) return false;
        if (RunCommand("OUT=" + ShellQuote(making) + "; export OUT; " + command) != 0) {
            fs::remove_all(making, error);
            return false;
        }
        // Whole or not at all: a process that made the same files at the same time may have
        // put its own in place first, and then this one's go.
        if (rename(making.c_str(), kept.c_str()) != 0) fs::remove_all(making, error);
    }
    fs::create_directories(dir, error);
    fs::copy(kept, dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
    return !error;
}

}  // namespace vl::test
