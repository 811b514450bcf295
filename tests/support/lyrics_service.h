#pragma once
// Runs the built versolune-lyricsd on 127.0.0.1 with a free port over a library folder, with
// its index in a fresh temporary folder, for the length of a test.
#include <string>
#include <vector>

namespace vl::test {

// The code of an error answer's body ({"code":N,"name":...,"message":...}); -1 when the body is
// not one.
int ErrorAnswerCode(const std::string& body);

// The command line that runs args with its standard error written to the file log.
std::vector<std::string> WithErrorsTo(const std::string& log, const std::vector<std::string>& args);

class LyricsService {
public:
    // options: more command-line options (--users FILE, --public-url URL, ...); log: a file
    // that takes what the service writes to standard error (empty: the test's own).
    explicit LyricsService(const std::string& library, const std::vector<std::string>& options = {},
                           const std::string& log = "");
    ~LyricsService();
    LyricsService(const LyricsService&) = delete;
    LyricsService& operator=(const LyricsService&) = delete;

    bool Started() const { return port_ > 0; }
    int Port() const { return port_; }
    int Pid() const { return pid_; }
    // What the service printed first ("listening on http://127.0.0.1:PORT").
    const std::string& FirstLine() const { return firstLine_; }
    // "http://127.0.0.1:PORT" followed by pathAndQuery.
    std::string Url(const std::string& pathAndQuery = "") const;
    void Stop();

private:
    int pid_ = -1;
    int port_ = 0;
    std::string firstLine_;
};

}  // namespace vl::test
