#pragma once
// Crafted audio files that drive a tag reader too deep or make it swell (nested MP4 atoms,
// nested ID3v2 chapter frames, compressed ID3v2 frames that inflate beyond their bound), built
// in memory: the tests and the fuzz targets' seeds use the same ones.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vl::test {

// An MP4 file of `levels` "moov" atoms each inside the one before.
std::string NestedMp4(int levels);
// An ID3v2 tag (version 3 or 4) of `levels` chapter frames each inside the one before.
std::string NestedChapterTag(int version, int levels);
// The same in a 2.4 tag behind a frame whose size is written plain (as 2.3 has it), which read
// as 2.4 has it ends where no frame starts.
std::string ChaptersBehindPlainSize(int levels);
// An ID3v2.3 tag with one compressed title frame that declares `declared` bytes and inflates to
// `inflated`.
std::string InflatingTag(uint32_t declared, size_t inflated);
// An ID3v2.3 tag of `frames` empty TXXX frames.
std::string ManyFramesTag(int frames);
// An MP4 file whose "moov" atom holds `atoms` empty "free" atoms.
std::string ManyAtomsMp4(int atoms);
// A WAV file of a little silence with `tag` as its "id3 " chunk.
std::string WavWithId3Chunk(const std::string& tag);

struct CraftedFile {
    const char* what;
    std::string name;  // a file name whose extension the readers go by
    std::string bytes;
};
// The set the tests run every reader over; mp3Audio: a few frames of MPEG audio to follow the
// tags. bombBytes: what the inflating frame inflates to (the fuzz seeds take a real bomb).
std::vector<CraftedFile> CraftedAudioFiles(const std::string& mp3Audio, size_t bombBytes = 96u << 20);

}  // namespace vl::test
