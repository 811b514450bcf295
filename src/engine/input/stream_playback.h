#pragma once
// The network stream input: its decode run connects, sniffs the format, waits for the prebuffer,
// decodes, and reconnects after an underrun. Its row is kStreamSource (engine/input/source.h).
#include <string>

namespace vl {

struct InputState;

// The title an Ogg stream's comments announced, copied out; false when there is none. Any
// thread: the stream input's state guards it with its own lock.
bool GetOggStreamTitle(InputState& streamState, std::wstring& out);

}  // namespace vl
