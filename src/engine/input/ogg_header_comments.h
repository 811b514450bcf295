#pragma once
// The comment headers of the streams an Ogg file begins with, read from its first pages without
// a decoder: a video keeps the file's title in its Theora comments, beside a Vorbis sound that
// often carries none, and a file of several streams is not one TagLib reads. Any thread.
#include <string>

#include "engine/input/vorbis_comments.h"

namespace vl {

// The identification packets' first bytes of the streams whose comments are read.
extern const char kVorbisMagic[];
extern const char kTheoraMagic[];

// The comments of the file's first stream whose identification packet starts with magic, into
// slots; false when the file begins no such stream or its three header packets are not whole.
bool ReadOggHeaderComments(const std::wstring& path, const char* magic, OggComments& slots);
// Whether the slots lack a title, an artist or an album.
bool LacksName(const OggComments& slots);
// When the slots lack a name, the empty ones take the text of from's.
void FillEmptySlots(OggComments& slots, const OggComments& from);

}  // namespace vl
