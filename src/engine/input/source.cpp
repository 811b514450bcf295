/*
 * Supplies the default operations a row leaves out, the row of nothing open, the built-in table,
 * and a mutex-guarded list of rows added at run time. InputRows copies the built-in rows first,
 * then the added ones, so added inputs are offered files last.
 */
#include "engine/input/source.h"

#include <iterator>
#include <mutex>

namespace vl {

namespace source_default {
std::unique_ptr<InputState> NoState() { return std::make_unique<InputState>(); }
bool NotMine(InputPort&, InputState&, const std::wstring&) { return false; }
bool CannotSeek(InputPort&, InputState&, int) { return false; }
int NoDecodeStep(InputPort&, InputState&) { return kDecodeError; }
// True here keeps the run going after a seek, since false ends it.
bool NothingToClear(InputPort&, InputState&) { return true; }
void NothingToDo(InputPort&, InputState&) {}
bool NoTags(InputPort&, InputState&, TagInfo&) { return false; }
bool NoFileTags(InputPort&, const std::wstring&, TagInfo&) { return false; }
int SixteenBits(const InputState&) { return 16; }
bool CannotJoin(InputPort&, const InputState&, const std::wstring&, NextTrack&) { return false; }
void NothingToSwap(InputState&, InputState&) {}
}  // namespace source_default

const SourceOps kNoSource = {.name = "none"};

const SourceOps* const kSources[] = {&kPluginSource, &kMpegSource, &kOggSource, &kWavSource, &kStreamSource};

namespace {
struct AddedInputs {
    std::mutex lock;
    std::vector<const SourceOps*> rows;
};

// A function-local static is built on first use, with thread-safe initialization, so AddInput may
// run before or after other static objects.
AddedInputs& Added() {
    static AddedInputs added;
    return added;
}
}  // namespace

// A copy is returned, so callers walk it without holding the lock; rows added afterwards are not
// in it.
std::vector<const SourceOps*> InputRows() {
    std::vector<const SourceOps*> rows(std::begin(kSources), std::end(kSources));
    AddedInputs& added = Added();
    std::lock_guard<std::mutex> hold(added.lock);
    rows.insert(rows.end(), added.rows.begin(), added.rows.end());
    return rows;
}

// The row's formats are added outside the lock.
void AddInput(const SourceOps& row) {
    for (const FormatFacts& facts : row.formats) AddFileFormat(BuiltInFormat(facts));
    AddedInputs& added = Added();
    std::lock_guard<std::mutex> hold(added.lock);
    added.rows.push_back(&row);
}

}  // namespace vl
