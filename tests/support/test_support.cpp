/*
 * Test helpers that run shell commands, spawn and reap child programs, hand out temporary folders,
 * move whole files in and out, poll for a condition and make repeatable noise. TempDir records
 * every folder it makes under a mutex and registers one atexit cleanup on its first success.
 * ForkExec builds argv and a merged environment before forking, so the child only redirects and
 * execs. SpawnProgram and StartChild both use it; StartChild returns after reading the child's
 * first output line through a pipe, leaving StopChild or ChildEnded to reap it.
 */
#include "support/test_support.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <chrono>
#include <iterator>
#include <mutex>
#include <sstream>
#include <thread>

namespace vl::test {

std::string SourceDir() { return VERSOLUNE_SOURCE_DIR; }
std::string BinaryDir() { return VERSOLUNE_BINARY_DIR; }

namespace {
std::mutex g_tempMutex;
std::vector<std::string> g_tempDirs;

void RemoveTempDirs() {
    for (const auto& d : g_tempDirs) {
        std::string cmd = "rm -rf '" + d + "'";
        if (std::system(cmd.c_str()) != 0) {
        }
    }
}
}  // namespace

std::string TempDir() {
    std::lock_guard<std::mutex> lock(g_tempMutex);
    const char* base = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp; mkdtemp rewrites the XXXXXX in place, hence the
    // writable NUL-ended copy below.
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/versolune-test-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    // On failure the shared /tmp itself is returned and not recorded, so nothing is removed for it
    // at exit.
    if (!mkdtemp(buf.data())) return "/tmp";
    if (g_tempDirs.empty()) std::atexit(RemoveTempDirs);
    g_tempDirs.push_back(buf.data());
    return buf.data();
}

int RunCommand(const std::string& command) {
    int status = std::system(command.c_str());
    if (status == -1) return -1;
    // -1 also when the command was ended by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string CaptureCommand(const std::string& command, int* status) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) {
        if (status) *status = -1;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0) out.append(buf, n);
    int st = pclose(p);
    if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

namespace {
// fork and exec; the child's standard output goes into the pipe out when one is given. Everything
// the child needs is built before the fork: only async-signal-safe calls run between fork and exec.
pid_t ForkExec(const std::vector<std::string>& args, const std::vector<std::string>& environment, const int* out) {
    if (args.empty()) return -1;
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    // Inherited variables whose "NAME=" prefix appears in environment are left out here and the
    // given ones appended after, so a test's value wins; e.g. "HOME=/x" replaces the inherited
    // HOME.
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (auto& v : environment) replaced |= v.compare(0, name.size(), name) == 0;
        if (!replaced) envp.push_back(*e);
    }
    for (auto& v : environment) envp.push_back(const_cast<char*>(v.c_str()));
    envp.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        if (out) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
        }
        execvpe(argv[0], argv.data(), envp.data());
        // _exit rather than exit, so a failed exec in the child does not run the parent's atexit
        // handlers, such as RemoveTempDirs deleting the parent's folders.
        _exit(127);
    }
    return pid;
}
}  // namespace

int SpawnProgram(const std::vector<std::string>& args, const std::vector<std::string>& environment) {
    return ForkExec(args, environment, nullptr);
}

bool ChildEnded(int pid, int* status) {
    int raw = 0;
    // With WNOHANG a still-running child gives 0, so false; status is written only once the child
    // is reaped, and is -1 after a signal.
    if (waitpid(pid, &raw, WNOHANG) != pid) return false;
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return true;
}

int StartChild(const std::vector<std::string>& args, std::string& firstLine, int timeoutMs) {
    firstLine.clear();
    int out[2];
    if (args.empty() || pipe(out) != 0) return -1;
    pid_t pid = ForkExec(args, {}, out);
    if (pid < 0) {
        close(out[0]);
        close(out[1]);
        return -1;
    }
    // The parent closes its write end so that read sees end of file once the child's copies are
    // gone.
    close(out[1]);
    // A program may take a while to start on a busy machine.
    pollfd p{out[0], POLLIN, 0};
    // The timeout applies to each poll, not to the whole wait; text without a newline before end
    // of file or timeout is returned as read, and anything after the first newline is dropped.
    while (firstLine.find('\n') == std::string::npos && poll(&p, 1, timeoutMs) > 0) {
        char buffer[256];
        ssize_t n = read(out[0], buffer, sizeof(buffer));
        if (n <= 0) break;
        firstLine.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    size_t end = firstLine.find('\n');
    if (end != std::string::npos) firstLine.resize(end);
    return pid;
}

void StopChild(int& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
}

std::string Noise(size_t n, uint32_t seed) {
    std::string out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        // A linear congruential step; uint32_t arithmetic wraps modulo 2^32, and the char keeps
        // bits 16 to 23 of the state.
        seed = seed * 1103515245 + 12345;
        out += char(seed >> 16);
    }
    return out;
}

}  // namespace vl::test
