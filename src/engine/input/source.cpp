#include "engine/input/source.h"

#include <iterator>

namespace vl {

namespace source_default {
std::unique_ptr<InputState> NoState() { return std::make_unique<InputState>(); }
bool NotMine(InputPort&, InputState&, const std::wstring&) { return false; }
bool CannotSeek(InputPort&, InputState&, int) { return false; }
int NoDecodeStep(InputPort&, InputState&) { return kDecodeError; }
bool NothingToClear(InputPort&, InputState&) { return true; }
void NothingToDo(InputPort&, InputState&) {}
bool NoTags(InputPort&, InputState&, TagInfo&) { return false; }
bool NoFileTags(InputPort&, const std::wstring&, TagInfo&) { return false; }
int SixteenBits(const InputState&) { return 16; }
bool CannotJoin(InputPort&, const InputState&, const std::wstring&, NextTrack&) { return false; }
void NothingToSwap(InputState&, InputState&) {}
}  // namespace source_default

namespace {
const SourceOps kNoSource = {.type = kSourceNone, .name = "none"};
}  // namespace

const SourceOps* const kSources[] = {&kPluginSource, &kMpegSource, &kOggSource, &kWavSource, &kStreamSource};
const int kSourceCount = static_cast<int>(std::size(kSources));

int SourceIndex(int type) {
    for (int i = 0; i < kSourceCount; ++i)
        if (kSources[i]->type == type) return i;
    return -1;
}

const SourceOps& FindSource(int type) {
    const int index = SourceIndex(type);
    return index >= 0 ? *kSources[index] : kNoSource;
}

}  // namespace vl
