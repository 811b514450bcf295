#pragma once
// Tagged music files made by tools/make_tag_fixtures.py (mutagen), once per build tree, and
// tags made byte by byte.
#include <string>

namespace vl::test {

// The folder that holds them; an empty string when the tool could not run.
const std::string& TagFixtures();
// An APEv2 tag (footer only) of one text item, its value as the bytes given.
std::string ApeTextTag(const std::string& key, const std::string& value);

}  // namespace vl::test
