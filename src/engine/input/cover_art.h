#pragma once
// The front cover of a song: the picture in its tags (ID3v2 APIC, FLAC PICTURE, the
// METADATA_BLOCK_PICTURE of Ogg Vorbis, Opus and FLAC, MP4 covr, APE "Cover Art (Front)"), else
// an image file beside it (cover, folder, front, album art; jpg, png or webp). Tags are read by
// TagLib without a decoder. Any thread.
#include <cstddef>
#include <string>

namespace vl {

// A bigger picture is not taken.
constexpr size_t kMaxCoverBytes = 16u << 20;

struct CoverPicture {
    std::string bytes;
    std::string extension;  // what the bytes are: "jpg", "png", "webp", "gif" or "bmp"
};

// What kind of image the bytes are, by their first bytes ("jpg", ...); empty for none.
std::string ImageExtension(const std::string& bytes);
// The picture in the file's tags: the one marked as the front cover, else the first.
bool ReadEmbeddedCover(const std::wstring& songPath, CoverPicture& out);
// An image beside the song, by the names above in their order, letter case aside.
bool ReadCoverBeside(const std::wstring& songPath, CoverPicture& out);
// The tags' picture, else the one beside the song.
bool ReadCover(const std::wstring& songPath, CoverPicture& out);

}  // namespace vl
