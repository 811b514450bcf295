// The FFmpeg plug-in's decoding core (versolune_ffmpeg_core.so): the open file and the one queued
// to follow it, decoded by FfmpegFile, their tags read through TagLib. The front
// (versolune_ffmpeg.cpp) loads it on the first file it does not decline and forwards to it.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <string>

#include "builtin_formats.h"
#include "ffmpeg_core.h"
#include "ffmpeg_file.h"
#include "file_tags.h"
#include "plugin_common.h"

namespace {

// A file this plug-in plays: FFmpeg decodes it and no built-in input would (the front has
// declined what other inputs take by the name).
bool OpenOurs(FfmpegFile& file, const std::string& path) {
    if (!file.Open(path)) return false;
    if (HoldsBuiltInFormat(file)) {
        file.Close();
        return false;
    }
    return true;
}

// A file held open and its tags (read once at the open; the decode thread never touches TagLib).
struct HeldFile {
    FfmpegFile file;
    FileTags tags;
    bool hasTags = false;

    bool Open(const wchar_t* path, VlFileInfo* info) {
        Close();
        const std::string name = PathToUtf8(path);
        if (!info || !OpenOurs(file, name)) return false;
        info->channels = file.Channels();
        info->sampleRate = file.OutputRate();
        info->bitsPerSample = 16;
        info->bitrate = file.BitrateKbps();
        const int64_t frames = std::max<int64_t>(file.TotalFrames(), 0);
        info->duration = static_cast<int32_t>(std::min<int64_t>(frames * 1000 / file.Rate(), 0x7FFFFFFF));
        hasTags = ReadFileTagsInto(name, tags);
        return true;
    }
    void Close() {
        file.Close();
        hasTags = false;
    }
};

// The open file, and the one queued to follow it without a gap (QueueFile); a join exchanges
// the two (SwapFiles).
HeldFile g_files[2];
HeldFile* g_open = &g_files[0];
HeldFile* g_queued = &g_files[1];

void Init() { av_log_set_level(AV_LOG_QUIET); }

void Shutdown() {
    g_open->Close();
    g_queued->Close();
}

void GetName(wchar_t* out) {
    const unsigned v = avcodec_version();
    PutWide(out, 260,
            L"FFmpeg decoder (libavcodec " + std::to_wstring(AV_VERSION_MAJOR(v)) + L"." +
                std::to_wstring(AV_VERSION_MINOR(v)) + L"." + std::to_wstring(AV_VERSION_MICRO(v)) + L")");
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
    FillTagRecord(g_open->tags, tags);
    return 1;
}

int32_t ReadFileTags(const wchar_t* path, VlTagInfo* tags) {
    const std::string file = PathToUtf8(path);
    FileTags read;
    if (!tags || !ReadFileTagsInto(file, read)) return 0;
    FillTagRecord(read, tags);
    return 1;
}

int32_t ReadTagTexts(const wchar_t* path, VlTagTextSink sink, void* context) {
    if (!sink) return 0;
    if (!path) {
        if (!g_open->file.IsOpen() || !g_open->hasTags) return 0;
        GiveTagTexts(g_open->tags, sink, context);
        return 1;
    }
    const std::string file = PathToUtf8(path);
    FileTags read;
    if (!ReadFileTagsInto(file, read)) return 0;
    GiveTagTexts(read, sink, context);
    return 1;
}

int32_t GetFileCodec(wchar_t* out, int32_t capacity) {
    if (!out || capacity <= 0 || !g_open->file.IsOpen()) return 0;
    const std::string& name = g_open->file.CodecName();
    PutWide(out, static_cast<size_t>(capacity), std::wstring(name.begin(), name.end()));
    return 1;
}

int32_t QueueFile(const wchar_t* path, VlFileInfo* info) { return g_queued->Open(path, info) ? 1 : 0; }

void SwapFiles() { std::swap(g_open, g_queued); }

void CloseQueued() { g_queued->Close(); }

const FfmpegCore kCore = {
    .Init = Init,
    .Shutdown = Shutdown,
    .GetName = GetName,
    .IsOurFile = IsOurFile,
    .Open = Open,
    .Seek = Seek,
    .Start = Start,
    .Decode = Decode,
    .Rewind = Rewind,
    .Close = Close,
    .GetTags = GetTags,
    .ReadFileTags = ReadFileTags,
    .GetFileCodec = GetFileCodec,
    .ReadTagTexts = ReadTagTexts,
    .QueueFile = QueueFile,
    .SwapFiles = SwapFiles,
    .CloseQueued = CloseQueued,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const FfmpegCore* versoluneFfmpegCore() { return &kCore; }
