#pragma once
// Small helpers shared by the test programs.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vl::test {

// How many times a time limit of the normal build stretches in this build: 1, except under
// ThreadSanitizer, whose instrumentation runs the playlist load about 150 times slower (152 s
// for what takes 1 s) on this 2-core machine under a parallel run.
#if defined(__SANITIZE_THREAD__)
constexpr double kTimeScale = 200;
#else
constexpr double kTimeScale = 1;
#endif

std::string SourceDir();
std::string BinaryDir();
// A fresh empty folder under the system's temporary folder, removed at process exit.
std::string TempDir();
// Runs a shell command; its exit status (-1 when it could not run).
int RunCommand(const std::string& command);
// Runs a shell command and returns what it printed on stdout.
std::string CaptureCommand(const std::string& command, int* status = nullptr);
bool WriteFile(const std::string& path, const std::string& bytes);
// Starts a program (args[0] looked up in PATH) and reads its standard output until the first
// line end (at most timeoutMs); the child's id (-1 when it could not start) and that line.
// The caller ends the child (StopChild).
int StartChild(const std::vector<std::string>& args, std::string& firstLine, int timeoutMs = 20000);
void StopChild(int& pid);
// Starts a program (args[0] looked up in PATH) with NAME=value entries added to its
// environment, without waiting; the child's id (-1 when it could not start). Tests start
// programs this way rather than through QProcess: Qt starts children with a clone that shares
// the parent's memory, and ThreadSanitizer's runtime then does its child-side bookkeeping on
// the parent's, after which it no longer sees the parent thread's locks.
int SpawnProgram(const std::vector<std::string>& args, const std::vector<std::string>& environment = {});
// True once the child has ended, its exit status (-1 when a signal ended it) in *status.
bool ChildEnded(int pid, int* status);
std::string ReadFile(const std::string& path);
// n pseudo-random bytes, the same for the same seed (junk, cover art with false frame syncs).
std::string Noise(size_t n, uint32_t seed);
// Polls done every few milliseconds until it holds (true) or timeoutMs have passed (false).
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 10000);

}  // namespace vl::test
