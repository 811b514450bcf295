#pragma once
// The inputs as one table. Each built-in input, the decoder plug-ins and the network stream is
// one row: its name, the file formats it plays, how its state is made, and the operations the
// engine calls on the open source. The engine holds the open input as its row and never asks
// which input it is. Rows name their fields; an operation a row leaves out is the named default
// written beside it, which the engine calls like any other.
//
// Each input keeps its own state (an InputState made by the row's create when the engine is
// built, alive as long as the engine) and touches nothing else but the engine's InputPort. An
// input that joins tracks without a gap makes a second state for the next file (prepareNext);
// the engine exchanges the two contents (swapState) when the decode thread goes on into it,
// also when that file is of another input than the track before it.
// The operations run with the engine's locks as their callers hold them: open, seek, close,
// prepareNext and getTags under the engine's lock (seek also under the decode lock),
// decodeStep/run/clearForSeek on the decode thread (engine/input/input_port.h).
//
// To add an input: one file with its state, its formats and its row; the row in kSources
// (source.cpp); the file in the engine's sources (src/engine/CMakeLists.txt).
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/input/file_formats.h"
#include "engine/input/input_port.h"
#include "engine/types.h"

namespace vl {

// An input's own state. Each input derives its record from this and casts back in its operations.
struct InputState {
    virtual ~InputState() = default;
};

template <class State>
std::unique_ptr<InputState> MakeState() {
    return std::make_unique<State>();
}

// Exchanges two states of one input (a join to the next track, and its undoing).
template <class State>
void SwapStates(InputState& a, InputState& b) {
    std::swap(static_cast<State&>(a), static_cast<State&>(b));
}

// A file measured to follow the open one without a gap: its format record and length, and a
// state of the input's kind (made by the row's create) that takes the open state's place when
// the decode thread goes on into it.
struct NextTrack {
    FormatRecord format;
    uint32_t totalSamples = 0;
    std::unique_ptr<InputState> state;
};

// The defaults of the operations a row leaves out.
namespace source_default {
std::unique_ptr<InputState> NoState();
bool NotMine(InputPort&, InputState&, const std::wstring&);
bool CannotSeek(InputPort&, InputState&, int);
int NoDecodeStep(InputPort&, InputState&);
bool NothingToClear(InputPort&, InputState&);
void NothingToDo(InputPort&, InputState&);
bool NoTags(InputPort&, InputState&, TagInfo&);
bool NoFileTags(InputPort&, const std::wstring&, TagInfo&);
int SixteenBits(const InputState&);
bool CannotJoin(InputPort&, const InputState&, const std::wstring&, NextTrack&);
void NothingToSwap(InputState&, InputState&);
}  // namespace source_default

struct SourceOps {
    const char* name = "";    // short name shown by the programs
    // The file formats it plays, declared in its file as "constexpr FormatFacts k...Formats[]"
    // (the build copies that declaration into the format table, file_formats.h).
    std::span<const FormatFacts> formats = {};
    // The input's state, made once when the engine is built.
    std::unique_ptr<InputState> (*create)() = source_default::NoState;
    // Local files are offered to the rows with offersFiles, in the table's order.
    bool offersFiles = false;
    // Takes the file when it is this input's kind: the format record and the length set, the
    // state open. Leaves nothing open when it refuses.
    bool (*open)(InputPort&, InputState&, const std::wstring& path) = source_default::NotMine;
    // Positions the decoder; reports through InputPort::SeekReached.
    bool (*seek)(InputPort&, InputState&, int ms) = source_default::CannotSeek;
    // One decode step: DecodeResult. The default fails the run.
    int (*decodeStep)(InputPort&, InputState&) = source_default::NoDecodeStep;
    // The whole run in place of the decode steps (streams decide their format while running).
    void (*run)(InputPort&, InputState&) = nullptr;
    // The input's own part of the seek reaction, under the decode lock; false ends the run.
    bool (*clearForSeek)(InputPort&, InputState&) = source_default::NothingToClear;
    // The end of a run: back to the start of the data.
    void (*rewind)(InputPort&, InputState&) = source_default::NothingToDo;
    // Closes what the state holds open; harmless when it holds nothing.
    void (*close)(InputPort&, InputState&) = source_default::NothingToDo;
    bool (*getTags)(InputPort&, InputState&, TagInfo& tags) = source_default::NoTags;
    // Tags of any file, without touching the open source. Asked in the order of tagOrder.
    bool (*readFileTags)(InputPort&, const std::wstring& path, TagInfo& tags) = source_default::NoFileTags;
    int tagOrder = 0;
    // Bits per sample of the PCM handed to the output.
    int (*outputBits)(const InputState&) = source_default::SixteenBits;
    // Measures a file to follow the open one (open: this input's state, which holds no file when
    // the open track is of another input) without a gap into next (its state already made).
    // The default: this input does not join tracks.
    bool (*prepareNext)(InputPort&, const InputState& open, const std::wstring& path, NextTrack& next) =
        source_default::CannotJoin;
    // Exchanges the open state with a prepared one, under both engine locks; SwapStates of the
    // input's record. Needed by every row that prepares a next track.
    void (*swapState)(InputState& open, InputState& other) = source_default::NothingToSwap;
};

// Every built-in row, in the order files are offered: plug-ins, MPEG, Ogg Vorbis, WAV; then the stream.
extern const SourceOps* const kSources[];
// The row of "nothing open": every operation its default.
extern const SourceOps kNoSource;

// The rows an engine made now holds: kSources, then the rows added since.
std::vector<const SourceOps*> InputRows();
// An input not in kSources (a test's), offered files after them; its formats join the format
// table. The row lives as long as the program.
void AddInput(const SourceOps& row);

extern const SourceOps kMpegSource;
extern const SourceOps kOggSource;
extern const SourceOps kWavSource;
extern const SourceOps kPluginSource;
extern const SourceOps kStreamSource;

}  // namespace vl
