/*
 * FFmpeg decoder plug-in for Versolune (versolune_ffmpeg.so): the formats a music library
 * holds beyond the player's own (AAC in MP4/M4A and ADTS, ALAC, Opus, WMA, Monkey's Audio,
 * WavPack, Musepack, TTA, AIFF, ...), and any other audio the linked FFmpeg decodes.
 *
 * Files another input plays are declined: by the name when the player says another input takes
 * it (mapSetOthersExtensions), and by what they hold when a built-in input would (builtin_formats.h).
 * Output is 16-bit PCM (dithered from wider and float sources), gapless and seekable to the
 * exact sample (ffmpeg_file.h says how). Tags come through TagLib.
 *
 * No streams, no equalizer. Built against versolune_plugin.h alone.
 *
 * This object is the front: it answers what the player asks at every start (capabilities,
 * extensions) and declines the files it can tell are another input's by name or first bytes, linking
 * nothing of FFmpeg. The decoding core, with FFmpeg and TagLib, is loaded on the first file that
 * gets past that (ffmpeg_core.h), and stays until Shutdown.
 */
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "builtin_formats.h"
#include "ffmpeg_core.h"
#include "plugin_common.h"
#include "versolune_plugin.h"

namespace {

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

// Under AddressSanitizer the core stays mapped after dlclose, as the player keeps its plug-ins:
// what FFmpeg keeps for the whole run is then still reachable for the leak check at exit.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kKeepMapped = RTLD_NODELETE;
#else
constexpr int kKeepMapped = 0;
#endif

// Set on the user-interface thread (the first file that needs it, cleared at Shutdown); the
// decode thread reads it for a file opened before its run started.
std::atomic<const FfmpegCore*> g_core{nullptr};
void* g_coreModule = nullptr;
bool g_coreTried = false;

// The core beside this object, loaded once; null when it is missing or broken.
const FfmpegCore* Core() {
    if (const FfmpegCore* core = g_core.load(std::memory_order_acquire)) return core;
    if (g_coreTried) return nullptr;
    g_coreTried = true;
    Dl_info self{};
    if (!dladdr(reinterpret_cast<void*>(&Core), &self) || !self.dli_fname) return nullptr;
    std::string path = self.dli_fname;
    path.erase(path.find_last_of('/') + 1);
    path += kFfmpegCoreFile;
    g_coreModule = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | kKeepMapped);
    if (!g_coreModule) return nullptr;
    auto get = reinterpret_cast<FfmpegCoreFunc>(dlsym(g_coreModule, kFfmpegCoreExport));
    const FfmpegCore* core = get ? get() : nullptr;
    if (!core) return nullptr;
    core->Init();
    g_core.store(core, std::memory_order_release);
    return core;
}

// The core, for calls about the open or queued file: there is none before the core was loaded.
const FfmpegCore* Loaded() { return g_core.load(std::memory_order_acquire); }

// The extensions another input plays by the name, as the player told them (UTF-8, lower case).
std::vector<std::string> g_othersExtensions;

bool IsOthersByName(const std::string& path) {
    const std::string extension = LowerExtension(path);
    return !extension.empty() &&
           std::find(g_othersExtensions.begin(), g_othersExtensions.end(), extension) != g_othersExtensions.end();
}

// A file the core may take: not one the front can tell is another input's. Every call about a
// file by its path passes here, so the core need not look at names.
const FfmpegCore* CoreFor(const wchar_t* path) {
    const std::string name = PathToUtf8(path);
    if (IsOthersByName(name) || StartsAsOggVorbis(name)) return nullptr;
    return Core();
}

void Init(int32_t) {}

void Shutdown() {
    if (const FfmpegCore* core = Loaded()) core->Shutdown();
    g_core.store(nullptr, std::memory_order_release);
    if (g_coreModule) dlclose(g_coreModule);
    g_coreModule = nullptr;
    g_coreTried = false;
}

uint32_t GetCaps() { return VL_CAP_FILES | VL_CAP_SEEK | VL_CAP_TAGS; }

void GetName(wchar_t* out) {
    if (const FfmpegCore* core = Core()) return core->GetName(out);
    PutWide(out, 260, L"FFmpeg decoder (its core is missing: plays nothing)");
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
    const FfmpegCore* core = CoreFor(path);
    return core ? core->IsOurFile(path) : 0;
}

int32_t Open(const wchar_t* path, VlFileInfo* info) {
    const FfmpegCore* core = CoreFor(path);
    return core ? core->Open(path, info) : 0;
}

int32_t Seek(int32_t ms) {
    const FfmpegCore* core = Loaded();
    return core ? core->Seek(ms) : -1;
}

int32_t Start() {
    const FfmpegCore* core = Loaded();
    return core ? core->Start() : 0;
}

int32_t Decode(VlWaveHeader* header) {
    const FfmpegCore* core = Loaded();
    return core ? core->Decode(header) : -1;
}

void Rewind() {
    if (const FfmpegCore* core = Loaded()) core->Rewind();
}

void Close() {
    if (const FfmpegCore* core = Loaded()) core->Close();
}

int32_t GetTags(VlTagInfo* tags) {
    const FfmpegCore* core = Loaded();
    return core ? core->GetTags(tags) : 0;
}

int32_t ReadFileTags(const wchar_t* path, VlTagInfo* tags) {
    const FfmpegCore* core = CoreFor(path);
    return core ? core->ReadFileTags(path, tags) : 0;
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
    const FfmpegCore* core = Loaded();
    return core ? core->GetFileCodec(out, capacity) : 0;
}

// Whole tag texts (versolune_plugin.h).
extern "C" __attribute__((visibility("default"))) int32_t mapReadTagTexts(const wchar_t* path, VlTagTextSink sink,
                                                                          void* context) {
    const FfmpegCore* core = path ? CoreFor(path) : Loaded();
    return core ? core->ReadTagTexts(path, sink, context) : 0;
}

// What other inputs play by the name (versolune_plugin.h).
extern "C" __attribute__((visibility("default"))) void mapSetOthersExtensions(const wchar_t* const* extensions,
                                                                              int32_t count) {
    g_othersExtensions.clear();
    for (int32_t i = 0; extensions && i < count; ++i)
        if (extensions[i]) g_othersExtensions.push_back(LowerExtension("." + PathToUtf8(extensions[i])));
}

// Gapless joins (versolune_plugin.h): the next file is opened beside the open one.
extern "C" __attribute__((visibility("default"))) int32_t mapQueueFile(const wchar_t* path, VlFileInfo* info) {
    const FfmpegCore* core = CoreFor(path);
    return core ? core->QueueFile(path, info) : 0;
}

extern "C" __attribute__((visibility("default"))) void mapSwapFiles(void) {
    if (const FfmpegCore* core = Loaded()) core->SwapFiles();
}

extern "C" __attribute__((visibility("default"))) void mapCloseQueued(void) {
    if (const FfmpegCore* core = Loaded()) core->CloseQueued();
}
