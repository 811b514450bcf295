#pragma once
// Decoder plug-ins: loading, and the engine's calls into them.
//
// Plug-ins are shared objects (*.so) exporting mapGetDecoder (plugins/versolune_plugin.h). They
// are looked for in the executable's folder, then in the data folder's plugins/; within a folder
// they load in the order of their file names, so that "the first loaded wins" is predictable.
// VERSOLUNE_PLUGIN_PATH (folders separated by ':') replaces both folders; set but empty, it
// loads none.
//
// Everything a plug-in hands back is checked before use: byte counts are clamped to the buffer,
// consumed counts to the input, and a format that cannot be played refuses the open.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/types.h"
#include "platform/wave_out.h"

namespace vl {

struct EngineTestAccess;

struct PluginEntry {
    void* module = nullptr;
    const VlDecoderRecord* record = nullptr;
    uint32_t caps = 0;
    std::wstring name;  // the file name without "versolune_" and ".so", e.g. "ffmpeg"
    VlGetFileCodecFunc getFileCodec = nullptr;  // the optional mapGetFileCodec export
    VlReadTagTextsFunc readTagTexts = nullptr;  // the optional mapReadTagTexts export
    // The optional exports of gapless joins: all three, or none.
    VlQueueFileFunc queueFile = nullptr;
    VlSwapFilesFunc swapFiles = nullptr;
    VlCloseQueuedFunc closeQueued = nullptr;
};

// The loaded plug-ins, in load order; the engine holds one for its whole life.
class PluginList {
public:
    PluginList() = default;
    ~PluginList() { Unload(); }
    PluginList(const PluginList&) = delete;
    PluginList& operator=(const PluginList&) = delete;

    void Load();
    // Shuts every plug-in down and unloads it.
    void Unload();
    int Count() const { return static_cast<int>(entries_.size()); }
    // The entry at index; null out of range.
    const PluginEntry* At(int index) const;
    // A copy of the parameters to every plug-in that equalizes.
    void SetEqualizer(const EqualizerParams& params);
    // Tags of any file from the first plug-in that reads them.
    bool ReadFileTags(const std::wstring& path, TagInfo& tags) const;

private:
    friend struct EngineTestAccess;  // tests that plant entries (tests/support)
    bool AlreadyLoaded(void* module) const;
    void LoadOne(const std::wstring& file);
    // Tells each plug-in with mapSetOthersExtensions what the other inputs play by the name.
    void TellOthersExtensions() const;

    std::vector<PluginEntry> entries_;
};

// The extensions a plug-in's record declares, lower case, each once, in its order.
std::vector<std::wstring> DeclaredExtensions(const VlDecoderRecord& record);

// The folders plug-ins are loaded from, in order.
std::vector<std::wstring> PluginFolders();

// The plug-in decoding the open stream.
struct PluginStream {
    int plugin = -1;  // index in the host, -1 none
};

struct InputState;
// The plug-in playing the open file (its short name) and the codec it names, from the plug-in
// input's state; false when no plug-in plays the file. codec is empty when the plug-in does not say.
bool DescribePluginFile(const PluginList& host, const InputState& state, std::wstring& plugin, std::wstring& codec);

// Streams: the first plug-in with the stream capability that accepts the probe bytes decodes
// the stream; its format goes into format.
bool OpenPluginStream(const PluginList& host, PluginStream& stream, FormatRecord& format, const uint8_t* data,
                      int32_t length);
// One decode call on the input bytes: -1 error, 0 more to come, 1 end of stream. consumed is
// within 0..length and header->dwBytesRecorded within header->dwBufferLength.
int DecodePluginStream(const PluginList& host, const PluginStream& stream, const uint8_t* data, int32_t length,
                       int32_t& consumed, WaveHeader* header);
// The same into capacity bytes at out; recorded = the bytes written.
int DecodePluginStream(const PluginList& host, const PluginStream& stream, const uint8_t* data, int32_t length,
                       int32_t& consumed, uint8_t* out, uint32_t capacity, uint32_t& recorded);
// The stream's plug-in applies the equalizer (and its preamp) itself.
bool PluginStreamEqualizes(const PluginList& host, const PluginStream& stream);
void ClosePluginStream(const PluginList& host, PluginStream& stream);

}  // namespace vl
