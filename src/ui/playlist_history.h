#pragma once
// The undo history of a playlist: each change of which entries the list holds, or of their
// order, is a step that Undo goes back over and Redo forward again. An entry that left the
// list is kept while some step can bring it back, and freed when none can.
#include <deque>
#include <string>
#include <unordered_set>
#include <vector>

namespace vl {

struct PlaylistEntry;

class PlaylistHistory {
public:
    // How many steps back are kept.
    static constexpr int kDepth = 100;

    explicit PlaylistHistory(std::vector<PlaylistEntry*> start);
    ~PlaylistHistory();
    PlaylistHistory(const PlaylistHistory&) = delete;
    PlaylistHistory& operator=(const PlaylistHistory&) = delete;

    // The name of the next step ("Sort by Title"); a step without one is named by what it did.
    void NameNextEdit(std::wstring name);
    // The list holds these entries in this order now: a new step when that differs from the
    // last one (the steps that Redo would have taken are dropped).
    void Record(const std::vector<PlaylistEntry*>& order);
    // An entry left the list: the history owns it from now on.
    void Keep(PlaylistEntry* entry);
    // An entry is back in the list: the list owns it again.
    void Return(PlaylistEntry* entry) { kept_.erase(entry); }

    bool CanUndo() const { return at_ > 0; }
    bool CanRedo() const { return at_ + 1 < steps_.size(); }
    // The name of the step Undo (Redo) would take; empty when there is none.
    std::wstring UndoName() const;
    std::wstring RedoName() const;
    // Moves one step back (forward) and returns the order the list is to take.
    const std::vector<PlaylistEntry*>& StepBack();
    const std::vector<PlaylistEntry*>& StepForward();
    int KeptCount() const { return static_cast<int>(kept_.size()); }

private:
    struct Step {
        std::vector<PlaylistEntry*> order;  // the list after this step
        std::wstring name;                  // of the edit that led here
    };
    // Frees the kept entries that no remaining step holds.
    void Collect();
    std::deque<Step> steps_;
    size_t at_ = 0;
    std::wstring nextName_;
    std::unordered_set<PlaylistEntry*> kept_;
};

}  // namespace vl
