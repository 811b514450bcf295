#pragma once
// Lyrics written into the music file's own tags, for the players, phones and media servers that
// read only those: MP3 gets an ID3v2 SYLT frame (the timed lines, in milliseconds, when the
// lyrics have times) and a USLT frame with the whole text; FLAC, Ogg Vorbis and Opus the
// comment LYRICS; MP4/M4A the "\xA9lyr" item; APE and WavPack the APE item "Lyrics". Other
// lyrics fields of the same kind are replaced.
//
// Only the tags change. The file is copied beside itself, TagLib writes the copy, the copy is
// read back (valid, the same audio properties, the lyrics as written) and then renamed over the
// file with its permissions, owner and times. A file of another kind, one TagLib does not take
// as valid, a read-only one, or any failure on the way leaves the file as it was and says why.
// A link is followed: the file it names is the one written.
#include <string>

namespace vl {

// Whether the file's kind (by its extension, as the format table says) is one whose tags take
// lyrics here.
bool CanWriteLyricsTags(const std::wstring& musicPath);

// Writes lrcText (LRC, or plain lines) into the tags of the file at musicPath. False with
// *error saying why; the file is then untouched.
bool WriteLyricsIntoTags(const std::wstring& musicPath, const std::wstring& lrcText, std::string* error);

}  // namespace vl
