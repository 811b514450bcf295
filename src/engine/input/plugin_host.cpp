#include "engine/input/plugin_host.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <limits>

#include "engine/input/ape_legacy_texts.h"
#include "engine/input/file_formats.h"
#include "engine/input/source.h"
#include "engine/input/tags.h"
#include "platform/files.h"
#include "platform/install_dirs.h"
#include "platform/text.h"

namespace vl {

namespace {

const char kExportName[] = "mapGetDecoder";
const char kCodecExportName[] = "mapGetFileCodec";
const char kQueueExportName[] = "mapQueueFile";
const char kSwapExportName[] = "mapSwapFiles";
const char kCloseQueuedExportName[] = "mapCloseQueued";
const char kTagTextsExportName[] = "mapReadTagTexts";
const char kOthersExportName[] = "mapSetOthersExtensions";

bool HasEveryFunction(const VlDecoderRecord& r) {
    return r.Init && r.Shutdown && r.GetCaps && r.GetName && r.SetEqualizer && r.Configure &&
           r.GetExtensionCount && r.GetExtension && r.IsOurFile && r.Open && r.Seek && r.Start &&
           r.Decode && r.Rewind && r.Close && r.GetTags && r.ReadFileTags && r.OpenStream &&
           r.DecodeStream && r.CloseStream;
}

bool EndsWith(const std::wstring& text, const std::wstring& tail) {
    return text.size() > tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The *.so files of a folder, sorted by name.
std::vector<std::wstring> SharedObjects(const std::wstring& folder) {
    std::vector<std::wstring> names;
    for (const DirEntry& e : ListDirectory(folder))
        if (!e.isDirectory && EndsWith(e.name, L".so")) names.push_back(e.name);
    std::sort(names.begin(), names.end());
    return names;
}

bool PlayableFormat(int channels, int rate, int bits) {
    return channels >= 1 && channels <= 8 && rate > 0 && rate <= 768000 &&
           (bits == 8 || bits == 16 || bits == 24 || bits == 32);
}

void TakeFormat(FormatRecord& format, int channels, int rate, int bitrate) {
    format = FormatRecord{};
    format.channels = channels;
    format.sampleRate = rate;
    format.bitrate = bitrate;
}

// The plug-in's record into the engine's, each text cut to its array so a missing terminator
// from the plug-in cannot run past it.
void CopyTags(const VlTagInfo& from, TagInfo& to) {
    to.title = TagText(from.title);
    to.artist = TagText(from.artist);
    to.album = TagText(from.album);
    to.comment = TagText(from.comment);
    to.genre = TagText(from.genre);
    to.year = from.year;
    to.track = from.track;
}

// The whole texts of a plug-in with mapReadTagTexts over the cut ones of its record.
void TakeWholeTexts(const PluginEntry& e, const wchar_t* path, TagInfo& tags) {
    if (!e.readTagTexts) return;
    std::vector<std::wstring> values[5];
    const VlTagTextSink sink = [](void* context, int32_t field, const wchar_t* text, int32_t length) {
        if (field < 0 || field >= 5 || !text || length <= 0) return;
        static_cast<std::vector<std::wstring>*>(context)[field].emplace_back(text, static_cast<size_t>(length));
    };
    if (!e.readTagTexts(path, sink, values)) return;
    std::wstring* fields[5] = {&tags.title, &tags.artist, &tags.album, &tags.comment, &tags.genre};
    for (int f = 0; f < 5; ++f)
        if (!values[f].empty()) *fields[f] = JoinTagValues(values[f]);
}

// A plug-in fills a private copy of the header, so it cannot touch the fields the output ring
// lives on (data pointer, flags, links); its byte count is clamped to the buffer.
uint32_t CallDecode(const VlDecoderRecord& record, uint8_t* data, uint32_t capacity, int& result,
                    const uint8_t* input = nullptr, int32_t inputLength = 0, int32_t* consumed = nullptr) {
    WaveHeader call{};
    call.lpData = data;
    call.dwBufferLength = capacity;
    call.dwBytesRecorded = 0;
    result = consumed ? record.DecodeStream(input, inputLength, consumed, &call) : record.Decode(&call);
    return std::min(call.dwBytesRecorded, capacity);
}

int NormalisedResult(int result) { return result < 0 ? -1 : (result > 0 ? 1 : 0); }

}  // namespace

std::vector<std::wstring> DeclaredExtensions(const VlDecoderRecord& record) {
    std::vector<std::wstring> out;
    const int count = record.GetExtensionCount();
    for (int k = 0; k < count; ++k) {
        wchar_t ext[32] = {};
        wchar_t description[260] = {};
        if (!record.GetExtension(k, ext, description)) continue;
        ext[31] = 0;
        std::wstring e(ext);
        for (wchar_t& c : e) c = static_cast<wchar_t>(std::towlower(c));
        if (!e.empty() && std::find(out.begin(), out.end(), e) == out.end()) out.push_back(std::move(e));
    }
    return out;
}

std::vector<std::wstring> PluginFolders() {
    std::vector<std::wstring> folders;
    if (const char* env = std::getenv("VERSOLUNE_PLUGIN_PATH")) {
        std::string list = env;
        size_t start = 0;
        while (start <= list.size()) {
            size_t end = list.find(':', start);
            if (end == std::string::npos) end = list.size();
            if (end > start) folders.push_back(WidePath(list.substr(start, end - start)));
            start = end + 1;
        }
        return folders;
    }
    folders.push_back(GetExecutableDir());
    // An installed player keeps its plug-ins under lib/ of its prefix.
    folders.push_back(JoinPath(GetExecutableDir(), WidePath(VERSOLUNE_INSTALLED_PLUGIN_DIR)));
    folders.push_back(JoinPath(GetDataDir(), L"plugins"));
    return folders;
}

bool PluginList::AlreadyLoaded(void* module) const {
    for (const PluginEntry& e : entries_)
        if (e.module == module) return true;
    return false;
}

// Under AddressSanitizer a plug-in stays mapped after dlclose: what its libraries keep for the
// whole run (codec tables, a TLS context) is then still reachable for the leak check at exit,
// instead of reported from an unknown module.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kKeepMapped = RTLD_NODELETE;
#else
constexpr int kKeepMapped = 0;
#endif

void PluginList::LoadOne(const std::wstring& file) {
    void* module = dlopen(NativePath(file).c_str(), RTLD_NOW | RTLD_LOCAL | kKeepMapped);
    if (!module) return;
    // The same object reached through two folders (or a link) is loaded once.
    if (AlreadyLoaded(module)) {
        dlclose(module);
        return;
    }
    auto get = reinterpret_cast<VlGetDecoderFunc>(dlsym(module, kExportName));
    const VlDecoderRecord* record = get ? get() : nullptr;
    if (!record || record->version != VL_PLUGIN_VERSION || record->kind != VL_PLUGIN_KIND_DECODER ||
        !HasEveryFunction(*record)) {
        dlclose(module);
        return;
    }
    record->Init(2);
    PluginEntry entry;
    entry.module = module;
    entry.record = record;
    entry.caps = record->GetCaps();
    entry.getFileCodec = reinterpret_cast<VlGetFileCodecFunc>(dlsym(module, kCodecExportName));
    entry.readTagTexts = reinterpret_cast<VlReadTagTextsFunc>(dlsym(module, kTagTextsExportName));
    auto queue = reinterpret_cast<VlQueueFileFunc>(dlsym(module, kQueueExportName));
    auto swap = reinterpret_cast<VlSwapFilesFunc>(dlsym(module, kSwapExportName));
    auto closeQueued = reinterpret_cast<VlCloseQueuedFunc>(dlsym(module, kCloseQueuedExportName));
    if (queue && swap && closeQueued && (entry.caps & VL_CAP_FILES)) {
        entry.queueFile = queue;
        entry.swapFiles = swap;
        entry.closeQueued = closeQueued;
    }
    std::wstring name = file.substr(file.find_last_of(L'/') + 1);
    name = name.substr(0, name.size() - 3);
    if (name.rfind(L"versolune_", 0) == 0) name = name.substr(10);
    entry.name = name;
    entries_.push_back(std::move(entry));
}

void PluginList::Load() {
    for (const std::wstring& folder : PluginFolders())
        for (const std::wstring& name : SharedObjects(folder)) LoadOne(JoinPath(folder, name));
    TellOthersExtensions();
}

// What the built-in inputs take by the name, then what every other plug-in declares and this one
// does not: files a plug-in asked first may leave alone unopened.
void PluginList::TellOthersExtensions() const {
    for (const PluginEntry& e : entries_) {
        auto tell = reinterpret_cast<VlSetOthersExtensionsFunc>(dlsym(e.module, kOthersExportName));
        if (!tell) continue;
        const std::vector<std::wstring> own = DeclaredExtensions(*e.record);
        std::vector<std::wstring> others = ExtensionsTakenByName();
        for (const PluginEntry& other : entries_) {
            if (&other == &e) continue;
            for (const std::wstring& extension : DeclaredExtensions(*other.record))
                if (std::find(own.begin(), own.end(), extension) == own.end() &&
                    std::find(others.begin(), others.end(), extension) == others.end())
                    others.push_back(extension);
        }
        std::vector<const wchar_t*> texts;
        for (const std::wstring& extension : others) texts.push_back(extension.c_str());
        tell(texts.data(), static_cast<int32_t>(texts.size()));
    }
}

void PluginList::Unload() {
    for (PluginEntry& e : entries_) {
        e.record->Shutdown();
        dlclose(e.module);
    }
    entries_.clear();
}

const PluginEntry* PluginList::At(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return &entries_[static_cast<size_t>(index)];
}

void PluginList::SetEqualizer(const EqualizerParams& params) {
    for (const PluginEntry& e : entries_) {
        if (!(e.caps & VL_CAP_EQUALIZER)) continue;
        EqualizerParams copy = params;
        e.record->SetEqualizer(&copy);
    }
}

bool PluginList::ReadFileTags(const std::wstring& path, TagInfo& tags) const {
    for (const PluginEntry& e : entries_) {
        if (!(e.caps & VL_CAP_TAGS)) continue;
        VlTagInfo found{};
        if (!e.record->ReadFileTags(path.c_str(), &found)) continue;
        CopyTags(found, tags);
        TakeWholeTexts(e, path.c_str(), tags);
        MendLegacyApeTexts(path, tags);
        return true;
    }
    return false;
}

namespace {

// The plug-in input's state: the plug-in decoding the open file, its bits per sample and path.
// A state made for a file queued to join the open one stands for what it holds when it goes: the
// plug-in's queued file (mapQueueFile) or a file another plug-in opened beside the open one. A
// join exchanges the files, not that standing, so the state left with the track heard closes it.
struct PluginFileState : InputState {
    int plugin = -1;
    int bits = 0;
    std::wstring path;
    const VlDecoderRecord* record = nullptr;  // the plug-in holding the file (moves with it)
    VlSwapFilesFunc swapFiles = nullptr;      // set in a queued file's state only
    VlCloseQueuedFunc closeQueued = nullptr;  // likewise
    bool closesFile = false;                  // a state made for a file opened beside the open one
    PluginFileState() = default;
    PluginFileState(const PluginFileState&) = delete;
    PluginFileState& operator=(const PluginFileState&) = delete;
    ~PluginFileState() override {
        if (closeQueued) closeQueued();
        if (closesFile && record) record->Close();
    }
};

PluginFileState& Own(InputState& state) { return static_cast<PluginFileState&>(state); }
const PluginFileState& Own(const InputState& state) { return static_cast<const PluginFileState&>(state); }

uint32_t FramesOf(const VlFileInfo& info) {
    double frames = static_cast<double>(info.duration) * info.sampleRate * 0.001;
    frames = std::clamp(frames, 0.0, static_cast<double>(std::numeric_limits<int32_t>::max()));
    return static_cast<uint32_t>(static_cast<int32_t>(frames));
}

// Opens the file with the plug-in at index i when it takes it in a format that plays.
bool OpenWith(const PluginList& host, int i, PluginFileState& own, const std::wstring& path, FormatRecord& format,
              uint32_t& totalSamples) {
    const PluginEntry& e = *host.At(i);
    if (!(e.caps & VL_CAP_FILES)) return false;
    VlFileInfo info{};
    if (!e.record->Open(path.c_str(), &info)) return false;
    if (!PlayableFormat(info.channels, info.sampleRate, info.bitsPerSample)) {
        // Accepting a file in a format nothing can play would end every run in failure.
        e.record->Close();
        return false;
    }
    TakeFormat(format, info.channels, info.sampleRate, info.bitrate);
    own.bits = info.bitsPerSample;
    totalSamples = FramesOf(info);
    own.plugin = i;
    own.record = e.record;
    own.path = path;
    return true;
}

// Opens the file with the first plug-in that takes it in a format that plays.
bool OpenWithPlugin(const PluginList& host, PluginFileState& own, const std::wstring& path, FormatRecord& format,
                    uint32_t& totalSamples) {
    for (int i = 0; i < host.Count(); ++i)
        if (OpenWith(host, i, own, path, format, totalSamples)) return true;
    return false;
}

bool OpenPluginFile(InputPort& port, InputState& state, const std::wstring& path) {
    uint32_t total = 0;
    if (!OpenWithPlugin(port.Plugins(), Own(state), path, port.Format(), total)) return false;
    port.SetTotalSamples(total);
    return true;
}

bool SeekPlugin(InputPort& port, InputState& state, int ms) {
    const PluginEntry* e = port.Plugins().At(Own(state).plugin);
    if (!e || !(e->caps & VL_CAP_SEEK)) return false;
    int reached = e->record->Seek(ms);
    if (reached < 0) return false;
    port.SeekReached(
        static_cast<uint32_t>(static_cast<int32_t>(static_cast<double>(port.Format().sampleRate) * reached * 0.001)));
    return true;
}

void RewindPlugin(InputPort& port, InputState& state) {
    if (const PluginEntry* e = port.Plugins().At(Own(state).plugin)) e->record->Rewind();
}

void ClosePluginFile(InputPort& port, InputState& state) {
    PluginFileState& own = Own(state);
    if (const PluginEntry* e = port.Plugins().At(own.plugin)) e->record->Close();
    own.plugin = -1;
    own.bits = 0;
    own.path.clear();
    own.record = nullptr;
}

// The plug-in playing the open file queues the next one beside it (one of the same sample width
// joins; the engine compares rate and channels); a file it does not play, or any file after a
// track of another input, is opened by the first other plug-in that takes it, as Open would.
bool QueueWithOpenPlugin(const PluginEntry& e, const PluginFileState& current, const std::wstring& path,
                         PluginFileState& side, NextTrack& next, bool& taken) {
    VlFileInfo info{};
    taken = e.queueFile(path.c_str(), &info) != 0;
    if (!taken) return false;
    side.closeQueued = e.closeQueued;  // from here the state closes what the plug-in queued
    side.swapFiles = e.swapFiles;
    if (!PlayableFormat(info.channels, info.sampleRate, info.bitsPerSample) || info.bitsPerSample != current.bits)
        return false;
    TakeFormat(next.format, info.channels, info.sampleRate, info.bitrate);
    next.totalSamples = FramesOf(info);
    side.plugin = current.plugin;
    side.record = e.record;
    side.bits = info.bitsPerSample;
    side.path = path;
    return true;
}

bool PreparePluginNext(InputPort& port, const InputState& open, const std::wstring& path, NextTrack& next) {
    const PluginFileState& current = Own(open);
    PluginFileState& side = Own(*next.state);
    const PluginList& host = port.Plugins();
    for (int i = 0; i < host.Count(); ++i) {
        if (i == current.plugin) {
            // The open plug-in holds one file at a time without the exports of joins.
            const PluginEntry& e = *host.At(i);
            bool taken = false;
            if (!e.queueFile) continue;
            if (QueueWithOpenPlugin(e, current, path, side, next, taken)) return true;
            if (taken) return false;  // its file, in another width
            continue;
        }
        if (OpenWith(host, i, side, path, next.format, next.totalSamples)) {
            side.closesFile = true;  // from here the state closes what the plug-in opened
            return true;
        }
    }
    return false;
}

// The plug-in exchanges its open and queued files; each state keeps its standing and takes the
// other's file with them.
void SwapPluginFiles(InputState& open, InputState& other) {
    PluginFileState& a = Own(open);
    PluginFileState& b = Own(other);
    if (b.swapFiles) b.swapFiles();
    std::swap(a.plugin, b.plugin);
    std::swap(a.bits, b.bits);
    std::swap(a.path, b.path);
    std::swap(a.record, b.record);
}

int PluginBits(const InputState& state) {
    const int bits = static_cast<const PluginFileState&>(state).bits;
    return bits > 0 ? bits : 16;
}

int DecodeStepPlugin(InputPort& port, InputState& state) {
    // The open file, then each one joined to it at the end of its data.
    for (;;) {
        const int plugin = Own(state).plugin;
        const PluginEntry* e = port.Plugins().At(plugin);
        if (!e) return kDecodeError;
        if (!e->record->Start()) return kDecodeError;
        for (;;) {
            if (port.StopRequested()) return kDecodeStopped;
            if (!port.EnsurePendingBuffer()) return kDecodeError;
            if (port.BeginDecodePass() != DecodePass::kRun) continue;
            // A seek that undid a join into this file from another input's track took it away.
            if (Own(state).plugin < 0) {
                port.EndDecodePass();
                return kDecodeError;
            }
            // One that undid a join into another plug-in's file: that plug-in's file plays on.
            if (Own(state).plugin != plugin) {
                port.EndDecodePass();
                break;
            }
            int result = 0;
            uint32_t got = CallDecode(*e->record, port.PendingSpace(), port.PendingRoom(), result);
            // Within the pass: a seek that unwinds a join swaps the file states under the same lock.
            if (result >= 0) {
                const uint32_t frameBytes = static_cast<uint32_t>(PluginBits(state) / 8 * std::max(1, port.Format().channels));
                port.CommitPending(got - got % frameBytes, !(e->caps & VL_CAP_EQUALIZER));
            }
            port.EndDecodePass();
            if (result < 0) return kDecodeError;
            port.SubmitPending();
            if (result > 0 && !port.EndReached() && port.JoinQueued()) break;
            if (result > 0 || port.EndReached()) return kDecodeEnded;
        }
    }
}

bool GetPluginTags(InputPort& port, InputState& state, TagInfo& tags) {
    const PluginFileState& own = Own(state);
    const PluginEntry* e = port.Plugins().At(own.plugin);
    if (!e || !(e->caps & VL_CAP_TAGS)) return false;
    VlTagInfo found{};
    // A file still heard after a join is the plug-in's queued one: read by its path.
    bool ok = (own.closeQueued ? e->record->ReadFileTags(own.path.c_str(), &found) : e->record->GetTags(&found)) != 0;
    CopyTags(found, tags);
    if (!ok) return false;
    TakeWholeTexts(*e, own.closeQueued ? own.path.c_str() : nullptr, tags);
    MendLegacyApeTexts(own.path, tags);
    return true;
}

}  // namespace

bool DescribePluginFile(const PluginList& host, const InputState& state, std::wstring& plugin, std::wstring& codec) {
    plugin.clear();
    codec.clear();
    const PluginEntry* e = host.At(static_cast<const PluginFileState&>(state).plugin);
    if (!e) return false;
    plugin = e->name;
    wchar_t text[64] = {};
    if (e->getFileCodec && e->getFileCodec(text, 64)) {
        text[63] = 0;
        codec = text;
    }
    return true;
}

bool OpenPluginStream(const PluginList& host, PluginStream& stream, FormatRecord& format, const uint8_t* data,
                      int32_t length) {
    for (int i = 0; i < host.Count(); ++i) {
        const PluginEntry& e = *host.At(i);
        if (!(e.caps & VL_CAP_STREAMS)) continue;
        VlStreamInfo info{};
        if (!e.record->OpenStream(data, length, &info)) continue;
        // Streams are played as 16-bit whatever the plug-in says; channels and rate must hold.
        if (!PlayableFormat(info.channels, info.sampleRate, 16)) {
            e.record->CloseStream();
            continue;
        }
        TakeFormat(format, info.channels, info.sampleRate, info.bitrate);
        stream.plugin = i;
        return true;
    }
    return false;
}

int DecodePluginStream(const PluginList& host, const PluginStream& stream, const uint8_t* data, int32_t length,
                       int32_t& consumed, uint8_t* out, uint32_t capacity, uint32_t& recorded) {
    consumed = 0;
    recorded = 0;
    const PluginEntry* e = host.At(stream.plugin);
    if (!e || !out) return -1;
    if (length < 0) length = 0;
    int result = 0;
    int32_t used = 0;
    recorded = CallDecode(*e->record, out, capacity, result, data, length, &used);
    consumed = std::clamp(used, 0, length);
    return NormalisedResult(result);
}

int DecodePluginStream(const PluginList& host, const PluginStream& stream, const uint8_t* data, int32_t length,
                       int32_t& consumed, WaveHeader* header) {
    if (!header) {
        consumed = 0;
        return -1;
    }
    return DecodePluginStream(host, stream, data, length, consumed, header->lpData, header->dwBufferLength,
                              header->dwBytesRecorded);
}

bool PluginStreamEqualizes(const PluginList& host, const PluginStream& stream) {
    const PluginEntry* e = host.At(stream.plugin);
    return e && (e->caps & VL_CAP_EQUALIZER);
}

void ClosePluginStream(const PluginList& host, PluginStream& stream) {
    if (const PluginEntry* e = host.At(stream.plugin)) e->record->CloseStream();
    stream.plugin = -1;
}

const SourceOps kPluginSource = {
    .name = "plugin",
    .create = MakeState<PluginFileState>,
    .offersFiles = true,
    .open = OpenPluginFile,
    .seek = SeekPlugin,
    .decodeStep = DecodeStepPlugin,
    .rewind = RewindPlugin,
    .close = ClosePluginFile,
    .getTags = GetPluginTags,
    .readFileTags = [](InputPort& port, const std::wstring& path, TagInfo& tags) {
        return port.Plugins().ReadFileTags(path, tags);
    },
    .tagOrder = 0,
    .outputBits = PluginBits,
    .prepareNext = PreparePluginNext,
    .swapState = SwapPluginFiles,
};

}  // namespace vl
