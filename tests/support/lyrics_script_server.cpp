/*
 * Starts the lyrics script server through ScriptServer with a command line that points at files
 * written into one folder: the answer, the optional records and the request log the server keeps.
 * Requests reads that log back. The public constructor makes a fresh TempDir and delegates to the
 * private one, so ServerOptions and recordPath_ share the same folder.
 */
#include "support/lyrics_script_server.h"

#include <sstream>

#include "support/test_support.h"

namespace vl::test {

namespace {

std::vector<std::string> ServerOptions(const std::string& folder, const std::string& answer,
                                       const std::string& filesDir, const std::vector<std::string>& rules,
                                       const std::string& records, const std::vector<std::string>& options) {
    // The server is given a path rather than the bytes, so the answer must be on disk before the
    // child starts.
    WriteFile(folder + "/answer.txt", answer);
    std::vector<std::string> args = {"--quiet", "--record", folder + "/requests.txt", "--answer",
                                     folder + "/answer.txt", "--files", filesDir};
    // Empty records leave --records off the command line entirely.
    if (!records.empty()) {
        WriteFile(folder + "/records.json", records);
        args.push_back("--records");
        args.push_back(folder + "/records.json");
    }
    for (const std::string& rule : rules) {
        args.push_back("--rule");
        args.push_back(rule);
    }
    // Extra options come last, after the fixed ones and every --rule pair.
    args.insert(args.end(), options.begin(), options.end());
    return args;
}

}  // namespace

LyricsScriptServer::LyricsScriptServer(const std::string& answer, const std::string& filesDir,
                                       const std::vector<std::string>& rules, const std::string& records,
                                       const std::vector<std::string>& options)
    : LyricsScriptServer(TempDir(), answer, filesDir, rules, records, options) {}

// ServerOptions runs inside the base initializer, so its files are written before ScriptServer
// starts the script.
LyricsScriptServer::LyricsScriptServer(const std::string& folder, const std::string& answer,
                                       const std::string& filesDir, const std::vector<std::string>& rules,
                                       const std::string& records, const std::vector<std::string>& options)
    : ScriptServer("tools/lyrics_server.py", ServerOptions(folder, answer, filesDir, rules, records, options)),
      recordPath_(folder + "/requests.txt") {}

std::vector<std::string> LyricsScriptServer::Requests() const {
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(recordPath_));
    // Blank lines, such as one after the final newline, are skipped, so each entry is one recorded
    // request.
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

}  // namespace vl::test
