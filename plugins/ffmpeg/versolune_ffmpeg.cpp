/*
 * FFmpeg decoder plug-in for Versolune (versolune_ffmpeg.so): the formats a music library
 * holds beyond the player's own (AAC in MP4/M4A and ADTS, ALAC, Opus, WMA, Monkey's Audio,
 * WavPack, Musepack, TTA, AIFF, ...), and any other audio the linked FFmpeg decodes.
 *
 * Files the player's own inputs or its FLAC plug-in play are declined (builtin_formats.h).
 * Output is 16-bit PCM (dithered from wider and float sources), gapless and seekable to the
 * exact sample (ffmpeg_file.h says how). Tags come through TagLib.
 *
 * No streams, no equalizer. Built against versolune_plugin.h alone.
 */
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <cwchar>
#include <string>

#include "builtin_formats.h"
#include "ffmpeg_file.h"
#include "file_tags.h"
#include "plugin_common.h"
#include "versolune_plugin.h"

namespace {

void PutWide(wchar_t* dest, size_t capacity, const std::wstring& text) {
    const size_t n = std::min(text.size(), capacity - 1);
    std::wmemcpy(dest, text.data(), n);
    dest[n] = 0;
}

struct Extension {
    const wchar_t* extension;
    const wchar_t* description;
};
const Extension kExtensions[] = {
    {L"m4a", L"MPEG-4 audio files (AAC, ALAC)"},
    {L"m4b", L"MPEG-4 audio books"},
    {L"mp4", L"MPEG-4 files"},
    {L"aac", L"AAC audio files (ADTS)"},
    {L"opus", L"Opus audio files"},
    {L"oga", L"Ogg audio files"},
    {L"wma", L"Windows Media audio files"},
    {L"ape", L"Monkey's Audio files"},
    {L"wv", L"WavPack files"},
    {L"mpc", L"Musepack files"},
    {L"tta", L"True Audio files"},
    {L"aif", L"AIFF audio files"},
    {L"aiff", L"AIFF audio files"},
    {L"aifc", L"AIFF-C audio files"},
    {L"caf", L"Core Audio files"},
    {L"mka", L"Matroska audio files"},
    {L"webm", L"WebM files"},
    {L"ac3", L"Dolby Digital audio files"},
    {L"dts", L"DTS audio files"},
    {L"tak", L"TAK audio files"},
    {L"spx", L"Speex audio files"},
    {L"au", L"Sun audio files"},
    {L"w64", L"Sony Wave64 files"},
};
constexpr int kExtensionCount = static_cast<int>(sizeof kExtensions / sizeof kExtensions[0]);

// A file this plug-in plays: FFmpeg decodes it and no built-in input would.
bool OpenOurs(FfmpegFile& file, const std::string& path) {
    if (HasBuiltInExtension(path) || !file.Open(path)) return false;
    if (HoldsBuiltInFormat(file)) {
        file.Close();
        return false;
    }
    return true;
}

// A file held open and its tags (read once at the open; the decode thread never touches TagLib).
struct HeldFile {
    FfmpegFile file;
    VlTagInfo tags{};
    bool hasTags = false;

    bool Open(const wchar_t* path, VlFileInfo* info) {
        Close();
        const std::string name = PathToUtf8(path);
        if (!info || !OpenOurs(file, name)) return false;
        info->channels = file.Channels();
        info->sampleRate = file.Rate();
        info->bitsPerSample = 16;
        info->bitrate = file.BitrateKbps();
        const int64_t frames = std::max<int64_t>(file.TotalFrames(), 0);
        info->duration = static_cast<int32_t>(std::min<int64_t>(frames * 1000 / file.Rate(), 0x7FFFFFFF));
        tags = VlTagInfo{};
        hasTags = ReadFileTagsInto(name, &tags);
        return true;
    }
    void Close() {
        file.Close();
        hasTags = false;
    }
};

// The open file, and the one queued to follow it without a gap (mapQueueFile); a join
// exchanges the two (mapSwapFiles).
HeldFile g_files[2];
HeldFile* g_open = &g_files[0];
HeldFile* g_queued = &g_files[1];

void Init(int32_t) { av_log_set_level(AV_LOG_QUIET); }
void Shutdown() {
    g_open->Close();
    g_queued->Close();
}
uint32_t GetCaps() { return VL_CAP_FILES | VL_CAP_SEEK | VL_CAP_TAGS; }

void GetName(wchar_t* out) {
    const unsigned v = avcodec_version();
    PutWide(out, 260,
            L"FFmpeg decoder (libavcodec " + std::to_wstring(AV_VERSION_MAJOR(v)) + L"." +
                std::to_wstring(AV_VERSION_MINOR(v)) + L"." + std::to_wstring(AV_VERSION_MICRO(v)) + L")");
}

void SetEqualizer(const VlEqualizerParams*) {}
void Configure(void*) {}
int32_t GetExtensionCount() { return kExtensionCount; }

int32_t GetExtension(int32_t index, wchar_t* extension, wchar_t* description) {
    if (index < 0 || index >= kExtensionCount) return 0;
    if (extension) PutWide(extension, 32, kExtensions[index].extension);
    if (description) PutWide(description, 260, kExtensions[index].description);
    return 1;
}

int32_t IsOurFile(const wchar_t* path) {
    FfmpegFile probe;
    return OpenOurs(probe, PathToUtf8(path)) ? 1 : 0;
}

int32_t Open(const wchar_t* path, VlFileInfo* info) { return g_open->Open(path, info) ? 1 : 0; }

int32_t Seek(int32_t ms) {
    FfmpegFile& file = g_open->file;
    if (!file.IsOpen() || ms < 0) return -1;
    const int64_t frame = static_cast<int64_t>(ms) * file.Rate() / 1000;
    return file.SeekToFrame(frame) ? ms : -1;
}

int32_t Start() { return g_open->file.IsOpen() ? 1 : 0; }

int32_t Decode(VlWaveHeader* header) {
    FfmpegFile& file = g_open->file;
    if (!file.IsOpen() || !header || !header->lpData) return -1;
    bool ended = false, failed = false;
    const size_t n = file.Read(header->lpData, header->dwBufferLength, ended, failed);
    header->dwBytesRecorded = static_cast<uint32_t>(n);
    // What came before a failure is played; the next call reports it.
    if (failed && n == 0) return -1;
    return ended ? 1 : 0;
}

void Rewind() { g_open->file.Rewind(); }

void Close() { g_open->Close(); }

int32_t GetTags(VlTagInfo* tags) {
    if (!g_open->file.IsOpen() || !tags || !g_open->hasTags) return 0;
    *tags = g_open->tags;
    return 1;
}

int32_t ReadFileTags(const wchar_t* path, VlTagInfo* tags) {
    const std::string file = PathToUtf8(path);
    if (!tags || HasBuiltInExtension(file)) return 0;
    return ReadFileTagsInto(file, tags) ? 1 : 0;
}

const VlDecoderRecord kRecord = {
    VL_PLUGIN_VERSION, VL_PLUGIN_KIND_DECODER, 0,
    Init, Shutdown, GetCaps, GetName, SetEqualizer, Configure, GetExtensionCount, GetExtension,
    IsOurFile, Open, Seek, Start, Decode, Rewind, Close, GetTags, ReadFileTags,
    NoOpenStream, NoDecodeStream, NoCloseStream,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const VlDecoderRecord* mapGetDecoder(void) { return &kRecord; }

// The codec of the open file ("aac", "opus", ...), for the programs' track information.
extern "C" __attribute__((visibility("default"))) int32_t mapGetFileCodec(wchar_t* out, int32_t capacity) {
    if (!out || capacity <= 0 || !g_open->file.IsOpen()) return 0;
    const std::string& name = g_open->file.CodecName();
    PutWide(out, static_cast<size_t>(capacity), std::wstring(name.begin(), name.end()));
    return 1;
}

// Gapless joins (versolune_plugin.h): the next file is opened beside the open one.
extern "C" __attribute__((visibility("default"))) int32_t mapQueueFile(const wchar_t* path, VlFileInfo* info) {
    return g_queued->Open(path, info) ? 1 : 0;
}

extern "C" __attribute__((visibility("default"))) void mapSwapFiles(void) { std::swap(g_open, g_queued); }

extern "C" __attribute__((visibility("default"))) void mapCloseQueued(void) { g_queued->Close(); }
