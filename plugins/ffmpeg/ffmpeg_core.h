#pragma once
// What the plug-in's front (versolune_ffmpeg.so, which links nothing of FFmpeg) calls in its
// decoding core: a shared object of its own, loaded on the first file the front does not decline.
// FFmpeg and its ~140 libraries are then mapped only by a player that meets such a file, not at
// every start. The core is never a plug-in itself: it lives in a folder beside the front, where
// the player does not look for plug-ins.
//
// The functions mean what the record's functions of the same name mean (versolune_plugin.h),
// with the same threads; GetFileCodec, ReadTagTexts, QueueFile, SwapFiles and CloseQueued are the
// optional exports mapGetFileCodec, mapReadTagTexts, mapQueueFile, mapSwapFiles and mapCloseQueued. Front and core are
// built together, so the layout needs no version.
#include <cstdint>

#include "versolune_plugin.h"

// Relative to the front's own folder.
inline constexpr char kFfmpegCoreFile[] = "versolune_ffmpeg/versolune_ffmpeg_core.so";
inline constexpr char kFfmpegCoreExport[] = "versoluneFfmpegCore";

struct FfmpegCore {
    void (*Init)();
    void (*Shutdown)();
    void (*GetName)(wchar_t* out);
    int32_t (*IsOurFile)(const wchar_t* path);
    int32_t (*Open)(const wchar_t* path, VlFileInfo* info);
    int32_t (*Seek)(int32_t ms);
    int32_t (*Start)();
    int32_t (*Decode)(VlWaveHeader* header);
    void (*Rewind)();
    void (*Close)();
    int32_t (*GetTags)(VlTagInfo* tags);
    int32_t (*ReadFileTags)(const wchar_t* path, VlTagInfo* tags);
    int32_t (*GetFileCodec)(wchar_t* out, int32_t capacity);
    int32_t (*ReadTagTexts)(const wchar_t* path, VlTagTextSink sink, void* context);
    int32_t (*QueueFile)(const wchar_t* path, VlFileInfo* info);
    void (*SwapFiles)();
    void (*CloseQueued)();
};

using FfmpegCoreFunc = const FfmpegCore* (*)();
