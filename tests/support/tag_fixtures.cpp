#include "support/tag_fixtures.h"

#include "support/files_made_once.h"
#include "support/test_support.h"

namespace vl::test {

const std::string& TagFixtures() {
    static const std::string folder = [] {
        const std::string out = TempDir() + "/tagged";
        const std::string tool = SourceDir() + "/tools/make_tag_fixtures.py";
        return MakeFilesOnce("/usr/bin/python3 " + tool + " \"$OUT\"", out, {tool}) ? out : std::string();
    }();
    return folder;
}

}  // namespace vl::test
