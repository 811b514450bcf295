#pragma once
// How far a file may make a tag reader (TagLib) go. TagLib follows MP4 atoms and ID3v2 chapter
// frames by recursion and inflates compressed ID3v2 frames without a bound, so a small crafted
// file can overflow the stack or take gigabytes. Every reader asks here before TagLib opens a
// file, and reads no tags of a file refused. Shared by the player and the shipped plug-ins.
#include <cstddef>
#include <string>

namespace tag_limits {

// Nested MP4 container atoms (real files use about 8).
constexpr int kMaxAtomDepth = 32;
// MP4 atoms in all, ID3v2 frames of one tag and RIFF/AIFF chunks: TagLib keeps an object of a
// few hundred bytes for each (a million 11-byte frames take 700 MB).
constexpr long kMaxAtoms = 100000;
constexpr long kMaxFrames = 20000;
constexpr long kMaxChunks = 10000;
// ID3v2 frames inside chapter and table-of-contents frames (real tags use one level).
constexpr int kMaxFrameDepth = 4;
// What the compressed frames of one ID3v2 tag may inflate to, together.
constexpr size_t kMaxInflatedTagBytes = 16u << 20;

// Why the tags of the file at path are not to be read (a short reason), or an empty text when
// TagLib may read them.
std::string TagReadRefusal(const std::string& path);

// The same for the bytes of one ID3v2 tag (header and body).
std::string Id3v2Refusal(const unsigned char* tag, size_t size);

}  // namespace tag_limits
