// The tags of WAV files: an "id3 " chunk, a LIST/INFO chunk, or both.
#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"
#include "support/engine_harness.h"
#include "support/test_support.h"

using namespace vl;
using namespace vl::test;
using namespace std::string_literals;

namespace {

// Packs v as four little-endian bytes, the byte order RIFF size fields use; 8000 (0x1F40) becomes
// 40 1F 00 00.
std::string U32(uint32_t v) { return {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)}; }
// Bodies of odd length get the pad byte RIFF asks for.
std::string Chunk(const std::string& id, const std::string& body) {
    // The size field counts only the body, not the pad byte; a 5-byte body gets size 5 plus one
    // trailing NUL.
    return id + U32(uint32_t(body.size())) + body + (body.size() % 2 ? std::string(1, '\0') : "");
}
// Keeps 7 bits per byte with the high bit clear, as ID3v2 sizes need; 200 becomes 00 00 01 48.
std::string Syncsafe(size_t n) { return {char((n >> 21) & 0x7F), char((n >> 14) & 0x7F), char((n >> 7) & 0x7F), char(n & 0x7F)}; }
// An ID3v2.4 text frame in UTF-8; several values separated by NUL.
std::string Frame(const std::string& id, const std::string& text) { return id + Syncsafe(text.size() + 1) + "\0\0\x03"s + text; }
// Header is "ID3", version 4, revision 0, no flags; the syncsafe size counts frames only, not this
// 10-byte header.
std::string Id3(const std::string& frames) { return "ID3\x04\0\0"s + Syncsafe(frames.size()) + frames; }
std::string Info(const std::string& items) { return Chunk("LIST", "INFO" + items); }

std::string Wave(const std::string& tags) {
    // PCM (format 1), mono, 8000 Hz; byte rate 16000 = 8000 × 1 channel × 2 bytes; block align 2,
    // 16 bits.
    const std::string fmt = Chunk("fmt ", "\x01\0\x01\0"s + U32(8000) + U32(16000) + "\x02\0\x10\0"s);
    // 1600 zero bytes are 800 silent samples, 0.1 s; tag chunks follow the audio data.
    const std::string chunks = fmt + Chunk("data", std::string(1600, '\0')) + tags;
    // The RIFF size covers "WAVE" plus all chunks, not the 8-byte RIFF header.
    return "RIFF" + U32(uint32_t(4 + chunks.size())) + "WAVE" + chunks;
}

TEST(WavTags, Id3ChunkAndInfoList) {
    // Empty expected strings mean that field should come back empty; the third row's INFO title is
    // overridden by the id3 title.
    struct Row {
        const char* name;
        std::string tags;
        std::wstring title, artist, album;
    } rows[] = {
        {"id3 chunk", Chunk("id3 ", Id3(Frame("TIT2", "Id3 Title") + Frame("TPE1", "First\0Second"s))), L"Id3 Title",
         L"First; Second", L""},
        {"INFO list, Windows-1252 bytes",
         Info(Chunk("INAM", "Caf\xE9\0"s) + Chunk("IART", "Info Artist\0"s) + Chunk("IPRD", "Info Album\0"s)),
         L"Caf\u00E9", L"Info Artist", L"Info Album"},
        {"both: the id3 tag first, INFO fills its gaps",
         Info(Chunk("INAM", "Info Title\0"s) + Chunk("IPRD", "Info Album\0"s)) +
             Chunk("ID3 ", Id3(Frame("TIT2", "Id3 Title"))),
         L"Id3 Title", L"", L"Info Album"},
    };
    const std::string dir = TempDir();
    EngineHarness h;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = dir + "/tagged.wav";
        ASSERT_TRUE(WriteFile(path, Wave(row.tags)));
        h.ExpectTagsByPathAndOpen(WidePath(path), row.title, row.artist, row.album);
        EXPECT_STREQ(h.engine.GetSource().name, "wav");
        // Closing before the next row rewrites the same file path.
        h.engine.Close();
    }
    // No tags: nothing read, and the file still plays.
    ASSERT_TRUE(WriteFile(dir + "/plain.wav", Wave("")));
    TagInfo none;
    EXPECT_FALSE(h.engine.ReadFileTags(WidePath(dir + "/plain.wav"), none));
    EXPECT_TRUE(h.engine.Open(WidePath(dir + "/plain.wav")));
}

}  // namespace
