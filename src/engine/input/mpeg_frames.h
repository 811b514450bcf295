#pragma once
// MPEG audio files without a decoder: the content test, the header parser, where the audio lies
// between the tags, the open-time estimate or full scan of the length, and the frame search.
// Any thread; each call uses only the reader it is given.
#include <cstdint>
#include <string>

#include "engine/types.h"

namespace vl {

class FileReader;

bool ParseHeader(const uint8_t bytes[4], MpegHeader& header);
// Cheap test of three header bytes used while searching for a frame.
bool QuickSyncTest(const uint8_t* bytes);
bool IsMpegFile(const std::wstring& path);
// The content test over the first bytes of a file.
bool IsMpegData(const uint8_t* data, uint32_t count);
// The bytes of a file that hold audio: after a leading ID3v2 tag and before trailing APE and
// ID3v1 tags (cover art would otherwise count as audio in every length and seek offset).
struct AudioRange {
    int64_t start = 0;
    int64_t end = 0;
    int64_t firstFrame = 0;  // the first frame the measurement found
};
AudioRange FindAudioRange(FileReader& reader);
// Where the footer of the APEv2 tag among the tags at the end starts; -1 when there is none.
int64_t FindApeFooter(FileReader& reader);
// The same over any reader: fill the format record and the length in sample frames, and
// (when asked) the audio range the length was measured over.
bool EstimateFile(FileReader& reader, FormatRecord& format, uint32_t& totalSamples, AudioRange* range = nullptr);
bool ScanFile(FileReader& reader, FormatRecord& format, uint32_t& totalSamples, AudioRange* range = nullptr);
// From the reader's position, the next position that passes the quick sync test (and, for
// FindFrame, has this version and layer); the reader is left there. kNoPosition at the end.
int64_t FindSync(FileReader& reader);
int64_t FindFrame(FileReader& reader, int version, int layer);

}  // namespace vl
