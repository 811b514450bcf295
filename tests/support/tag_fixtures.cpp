/*
 * Makes the tagged-file folder once per process by running the fixture tool through MakeFilesOnce,
 * and builds a footer-only APEv2 tag of one text item in memory.
 */
#include "support/tag_fixtures.h"

#include "support/files_made_once.h"
#include "support/test_support.h"

namespace vl::test {

const std::string& TagFixtures() {
    // A function-local static, so the tool is tried at most once per process and a failure stays
    // an empty string for every later call.
    static const std::string folder = [] {
        const std::string out = TempDir() + "/tagged";
        const std::string tool = SourceDir() + "/tools/make_tag_fixtures.py";
        return MakeFilesOnce("/usr/bin/python3 " + tool + " \"$OUT\"", out, {tool}) ? out : std::string();
    }();
    return folder;
}

std::string ApeTextTag(const std::string& key, const std::string& value) {
    auto le32 = [](size_t v) { return std::string{char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24 & 0xFF)}; };
    const std::string items = le32(value.size()) + le32(0) + key + '\0' + value;
    // The footer is 32 bytes, so the size field counts the items plus the footer; the item count
    // is 1.
    return items + "APETAGEX" + le32(2000) + le32(items.size() + 32) + le32(1) + le32(0) + std::string(8, '\0');
}

}  // namespace vl::test
