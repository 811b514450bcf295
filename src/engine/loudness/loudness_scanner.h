#pragma once
// Measures the files soon to play that carry no gain tags and keeps what it found in the
// loudness cache: a file alone gets its track gain; an album (its entries in order) gets the
// album's gain on each of them too. Each job is one run of `versolune-play --scan-gain` on the
// system's idle time only (a process of its own: the decoder plug-ins hold one file per
// process), started and read by the scanner's thread.
//
// Threads: the owner calls SetWork and the rest from any thread. The destructor stops the
// measure underway (its process) and joins.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/loudness/loudness_cache.h"

namespace vl {

struct LoudnessJob {
    std::vector<std::wstring> files;
    bool album = false;
};

class LoudnessScanner {
public:
    // program: the terminal player that measures.
    LoudnessScanner(LoudnessCache& cache, const std::wstring& program);
    ~LoudnessScanner();
    LoudnessScanner(const LoudnessScanner&) = delete;
    LoudnessScanner& operator=(const LoudnessScanner&) = delete;

    // What to measure next, in order; replaces what was still waiting (a job underway that is
    // among the new ones goes on, any other is cancelled). Files already measured or tagged
    // are passed over.
    void SetWork(std::vector<LoudnessJob> jobs);
    // True once nothing waits and nothing is measured, within timeoutMs.
    bool WaitIdle(int timeoutMs);
    // Jobs finished (measured and kept) since the start.
    int Finished() const { return finished_; }

private:
    void Loop();
    void Run(const LoudnessJob& job);
    bool NeedsMeasure(const LoudnessJob& job);
    // The program's output for the job's files; false when it was cancelled or could not run.
    bool RunProgram(const LoudnessJob& job, std::string& out);

    LoudnessCache& cache_;
    const std::string program_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<LoudnessJob> waiting_;
    std::vector<std::wstring> current_;  // the files of the job underway (empty: none)
    std::atomic<bool> cancel_{false};
    std::atomic<int> finished_{0};
    bool quit_ = false;
    std::thread thread_;
};

}  // namespace vl
