/*
 * Each step holds the whole entry order after an edit, and at_ indexes the step the list now
 * matches, starting at 0 with the constructor's order. Record drops the redo steps, appends, trims
 * the oldest steps beyond kDepth + 1 and frees kept entries that no remaining step names; StepBack
 * and StepForward only move at_ and hand back the order for the playlist to apply.
 */
#include "ui/playlist_history.h"

#include <utility>

#include "ui/playlist.h"

namespace vl {

PlaylistHistory::PlaylistHistory(std::vector<PlaylistEntry*> start) { steps_.push_back({std::move(start), {}}); }

PlaylistHistory::~PlaylistHistory() {
    for (PlaylistEntry* entry : kept_) delete entry;
}

void PlaylistHistory::NameNextEdit(std::wstring name) { nextName_ = std::move(name); }

void PlaylistHistory::Keep(PlaylistEntry* entry) { kept_.insert(entry); }

void PlaylistHistory::Record(const std::vector<PlaylistEntry*>& order) {
    std::wstring name = std::move(nextName_);
    nextName_.clear();
    const std::vector<PlaylistEntry*>& last = steps_[at_].order;
    if (order == last) return;
    // An unnamed step is named by the size change: 3 entries to 4 is "Add", 4 to 3 "Remove", equal
    // counts "Move".
    if (name.empty()) name = order.size() > last.size() ? L"Add" : order.size() < last.size() ? L"Remove" : L"Move";
    steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(at_) + 1, steps_.end());
    steps_.push_back({order, std::move(name)});
    ++at_;
    // kDepth + 1 steps allow kDepth undos; dropping the front step shifts at_ down with it.
    while (steps_.size() > kDepth + 1) {
        steps_.pop_front();
        --at_;
    }
    Collect();
}

void PlaylistHistory::Collect() {
    if (kept_.empty()) return;
    std::unordered_set<PlaylistEntry*> unused = kept_;
    for (const Step& step : steps_) {
        for (PlaylistEntry* entry : step.order) unused.erase(entry);
        // Every kept entry is still named by some step, so nothing is freed.
        if (unused.empty()) return;
    }
    for (PlaylistEntry* entry : unused) {
        kept_.erase(entry);
        delete entry;
    }
}

std::wstring PlaylistHistory::UndoName() const { return CanUndo() ? steps_[at_].name : std::wstring(); }

std::wstring PlaylistHistory::RedoName() const { return CanRedo() ? steps_[at_ + 1].name : std::wstring(); }

const std::vector<PlaylistEntry*>& PlaylistHistory::StepBack() {
    if (CanUndo()) --at_;
    return steps_[at_].order;
}

const std::vector<PlaylistEntry*>& PlaylistHistory::StepForward() {
    if (CanRedo()) ++at_;
    return steps_[at_].order;
}

}  // namespace vl
