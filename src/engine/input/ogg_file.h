#pragma once
// Ogg Vorbis files by path, without the engine: the content test, opening a file's decoder
// and reading its comments as tags.
#include <string>

#include <tremor/ivorbisfile.h>

#include "engine/input/vorbis_comments.h"
#include "engine/types.h"

namespace vl {

bool IsOggFile(const std::wstring& path);
// Opens the file and its decoder; on failure nothing stays open. The file is closed by
// ov_clear once this succeeds.
bool OpenVorbisFile(const std::wstring& path, OggVorbis_File& vf);
bool ReadOggFileTags(const std::wstring& path, TagInfo& tags);

}  // namespace vl
