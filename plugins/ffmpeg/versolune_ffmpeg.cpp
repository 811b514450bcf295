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

// The open file and its tags (read once at Open; the decode thread never touches TagLib).
FfmpegFile g_file;
VlTagInfo g_tags{};
bool g_hasTags = false;

// A file this plug-in plays: FFmpeg decodes it and no built-in input would.
bool OpenOurs(FfmpegFile& file, const std::string& path) {
    if (HasBuiltInExtension(path) || !file.Open(path)) return false;
    if (HoldsBuiltInFormat(file)) {
        file.Close();
        return false;
    }
    return true;
}

void Init(int32_t) { av_log_set_level(AV_LOG_QUIET); }
void Shutdown() { g_file.Close(); }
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

int32_t Open(const wchar_t* path, VlFileInfo* info) {
    g_file.Close();
    g_hasTags = false;
    const std::string file = PathToUtf8(path);
    if (!info || !OpenOurs(g_file, file)) return 0;
    info->channels = g_file.Channels();
    info->sampleRate = g_file.Rate();
    info->bitsPerSample = 16;
    info->bitrate = g_file.BitrateKbps();
    const int64_t frames = std::max<int64_t>(g_file.TotalFrames(), 0);
    info->duration = static_cast<int32_t>(std::min<int64_t>(frames * 1000 / g_file.Rate(), 0x7FFFFFFF));
    g_tags = VlTagInfo{};
    g_hasTags = ReadFileTagsInto(file, &g_tags);
    return 1;
}

int32_t Seek(int32_t ms) {
    if (!g_file.IsOpen() || ms < 0) return -1;
    const int64_t frame = static_cast<int64_t>(ms) * g_file.Rate() / 1000;
    return g_file.SeekToFrame(frame) ? ms : -1;
}

int32_t Start() { return g_file.IsOpen() ? 1 : 0; }

int32_t Decode(VlWaveHeader* header) {
    if (!g_file.IsOpen() || !header || !header->lpData) return -1;
    bool ended = false, failed = false;
    const size_t n = g_file.Read(header->lpData, header->dwBufferLength, ended, failed);
    header->dwBytesRecorded = static_cast<uint32_t>(n);
    // What came before a failure is played; the next call reports it.
    if (failed && n == 0) return -1;
    return ended ? 1 : 0;
}

void Rewind() { g_file.Rewind(); }

void Close() {
    g_file.Close();
    g_hasTags = false;
}

int32_t GetTags(VlTagInfo* tags) {
    if (!g_file.IsOpen() || !tags || !g_hasTags) return 0;
    *tags = g_tags;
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
    if (!out || capacity <= 0 || !g_file.IsOpen()) return 0;
    const std::string& name = g_file.CodecName();
    PutWide(out, static_cast<size_t>(capacity), std::wstring(name.begin(), name.end()));
    return 1;
}
