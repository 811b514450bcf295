#pragma once
// Fixture files that tools take seconds to make (encoders, tag writers), made once per build
// tree instead of once per test process.
#include <string>
#include <vector>

namespace vl::test {

// Runs the shell command `command`, which makes files in the folder named by $OUT, and copies
// what it made into `dir` (created when missing). The first run keeps its files in the build
// folder under a key of the command's text and the contents of `inputs` (the scripts or
// sources it reads); later calls with the same key only copy them. False when the command
// failed (nothing is kept then) or the copy did. VERSOLUNE_FILES_MADE_ONCE names another folder
// to keep them in.
bool MakeFilesOnce(const std::string& command, const std::string& dir, const std::vector<std::string>& inputs = {});

}  // namespace vl::test
