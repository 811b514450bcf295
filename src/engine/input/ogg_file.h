#pragma once
// Ogg Vorbis files through the decoder (Tremor): the content test, opening a file's decoder,
// and the comments of a decoder's comment header. The tags of a file by path, without a
// decoder, are ogg_file_tags.h's.
#include <string>

#include <tremor/ivorbisfile.h>

#include "engine/input/vorbis_comments.h"
#include "engine/types.h"

namespace vl {

bool IsOggFile(const std::wstring& path);
// Opens the file and its decoder; on failure nothing stays open. The file is closed by
// ov_clear once this succeeds.
bool OpenVorbisFile(const std::wstring& path, OggVorbis_File& vf);
// Clears the slots, then reads every user comment.
void ReadOggComments(const vorbis_comment* comments, OggComments& slots);

}  // namespace vl
