#pragma once
// What lyrics a song has, as a playlist shows it: lines with times (synced), words with times
// (words), lines without times (plain), or none. Found where opening the song looks
// (LoadLyricsFor), on a worker thread, so that a long list never waits for its files.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>

#include "ui/entry_tags.h"

namespace vl {

class LyricsModel;

enum class LyricsKind { kNone, kPlain, kSynced, kWords };

// "None", "Plain", "Synced", "Words".
const char* LyricsKindName(LyricsKind kind);
// The kind of the lyrics a model holds.
LyricsKind KindOfLyrics(const LyricsModel& model);
// Looks now (reads the song's lyric file and tags). lyricsFolder empty: the default.
LyricsKind FindLyricsKind(const std::wstring& musicPath, const EntryTags& tags, const std::wstring& lyricsFolder);

// The kinds of many songs, found one after another by a worker thread.
class LyricsKinds {
public:
    // found runs on the worker each time a kind became known.
    LyricsKinds(std::wstring lyricsFolder, std::function<void()> found);
    ~LyricsKinds();
    LyricsKinds(const LyricsKinds&) = delete;
    LyricsKinds& operator=(const LyricsKinds&) = delete;

    // The kind when known; else the worker is asked (once) and nothing is returned yet.
    std::optional<LyricsKind> Of(const std::wstring& musicPath, const EntryTags& tags);
    // The song's lyrics changed (found, downloaded, saved): its kind is found again.
    void Forget(const std::wstring& musicPath);
    // The song's kind is known otherwise (its lyrics are loaded): no worker looks.
    void Set(const std::wstring& musicPath, LyricsKind kind);

private:
    void Work();
    struct Request {
        std::wstring path;
        EntryTags tags;
    };
    const std::wstring folder_;
    const std::function<void()> found_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Request> pending_;
    // path -> kind; no value: asked, not yet known
    std::unordered_map<std::wstring, std::optional<LyricsKind>> known_;
    bool stop_ = false;
    std::thread worker_;
};

}  // namespace vl
