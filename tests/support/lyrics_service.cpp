/*
 * Starts versolune-lyricsd as a child on loopback port 0 and reads the port it actually got from
 * the first line it prints. The child is stopped on destruction. The helpers recognise error
 * bodies and redirect a child's standard error.
 */
#include "support/lyrics_service.h"

#include <cstdlib>

#include "platform/json_reader.h"
#include "support/test_support.h"

namespace vl::test {

int ErrorAnswerCode(const std::string& body) {
    JsonValue v;
    // A body counts as an error answer only as a JSON object with a non-empty name and message. A
    // missing code then gives -1.
    if (!ParseJson(body, v) || v.type != JsonValue::kObject || v.TextOf("name").empty() || v.TextOf("message").empty())
        return -1;
    return static_cast<int>(v.NumberOf("code", -1));
}

std::vector<std::string> WithErrorsTo(const std::string& log, const std::vector<std::string>& args) {
    // sh -c takes the word after the script as $0, so log becomes $0 and args become $@. exec
    // replaces the shell, so the child pid is the service's own.
    std::vector<std::string> out = {"/bin/sh", "-c", "exec \"$@\" 2>\"$0\"", log};
    out.insert(out.end(), args.begin(), args.end());
    return out;
}

LyricsService::LyricsService(const std::string& library, const std::vector<std::string>& options,
                             const std::string& log) {
    std::vector<std::string> args = {BinaryDir() + "/versolune-lyricsd", "--library", library,
                                     "--listen",  "127.0.0.1:0",          "--db",      TempDir() + "/index.sqlite"};
    args.insert(args.end(), options.begin(), options.end());
    pid_ = StartChild(log.empty() ? args : WithErrorsTo(log, args), firstLine_);
    const std::string prefix = "listening on http://127.0.0.1:";
    if (firstLine_.compare(0, prefix.size(), prefix) == 0) port_ = std::atoi(firstLine_.c_str() + prefix.size());
    if (port_ <= 0) Stop();
}

LyricsService::~LyricsService() { Stop(); }

void LyricsService::Stop() { StopChild(pid_); }

std::string LyricsService::Url(const std::string& pathAndQuery) const {
    return "http://127.0.0.1:" + std::to_string(port_) + pathAndQuery;
}

}  // namespace vl::test
