/*
 * Names and finds the kind of lyrics a song has, and caches kinds per path, filled by one worker
 * thread. Of answers from known_ or queues a request, newest first. Work takes requests one at a
 * time and runs FindLyricsKind, which loads the song's lyrics into a model and classifies it. It
 * stores the result unless Forget or Set changed the entry meanwhile; all shared state is under
 * mutex_.
 */
#include "lyrics/lyrics_kind.h"

#include <utility>

#include "lyrics/lyrics_model.h"
#include "lyrics/lyrics_sources.h"

namespace vl {

const char* LyricsKindName(LyricsKind kind) {
    switch (kind) {
    case LyricsKind::kPlain: return "Plain";
    case LyricsKind::kSynced: return "Synced";
    case LyricsKind::kWords: return "Words";
    default: return "None";
    }
}

LyricsKind KindOfLyrics(const LyricsModel& model) {
    if (!model.IsLoaded()) return LyricsKind::kNone;
    if (model.IsUnsynced()) return LyricsKind::kPlain;
    // One line with word times is enough for kWords.
    for (int i = 0; i < model.GetLineCount(); ++i)
        if (!model.GetLine(i).words.empty()) return LyricsKind::kWords;
    return LyricsKind::kSynced;
}

LyricsKind FindLyricsKind(const std::wstring& musicPath, const EntryTags& tags, const std::wstring& lyricsFolder) {
    LyricsModel model;
    const TagInfo info = tags;
    LoadLyricsFor(model, musicPath, &info, lyricsFolder);
    return KindOfLyrics(model);
}

LyricsKinds::LyricsKinds(std::wstring lyricsFolder, std::function<void()> found)
    : folder_(std::move(lyricsFolder)), found_(std::move(found)), worker_([this] { Work(); }) {}

LyricsKinds::~LyricsKinds() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        pending_.clear();
    }
    wake_.notify_all();
    // join waits for a lookup in progress, and its found call, to end.
    worker_.join();
}

std::optional<LyricsKind> LyricsKinds::Of(const std::wstring& musicPath, const EntryTags& tags) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto [at, added] = known_.try_emplace(musicPath);
    // A path already asked returns its entry, empty until the worker fills it, so each path is
    // queued once.
    if (!added) return at->second;
    // The newest first: the rows in view now, not those scrolled past.
    pending_.push_front({musicPath, tags});
    wake_.notify_one();
    return std::nullopt;
}

void LyricsKinds::Forget(const std::wstring& musicPath) {
    std::lock_guard<std::mutex> lock(mutex_);
    known_.erase(musicPath);
}

void LyricsKinds::Set(const std::wstring& musicPath, LyricsKind kind) {
    std::lock_guard<std::mutex> lock(mutex_);
    known_[musicPath] = kind;
}

void LyricsKinds::Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !pending_.empty(); });
        if (stop_) return;
        Request request = std::move(pending_.front());
        pending_.pop_front();
        lock.unlock();
        const LyricsKind kind = FindLyricsKind(request.path, request.tags, folder_);
        lock.lock();
        // Forgotten meanwhile: asked again later with what is there then.
        auto at = known_.find(request.path);
        // An entry filled by Set meanwhile keeps that kind.
        if (at == known_.end() || at->second) continue;
        at->second = kind;
        lock.unlock();
        // found_ runs unlocked, so it may call Of, Set or Forget without deadlocking on mutex_.
        if (found_) found_();
        lock.lock();
    }
}

}  // namespace vl
