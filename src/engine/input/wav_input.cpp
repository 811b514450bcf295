#include "engine/input/wav_input.h"

#include <algorithm>
#include <cstring>

#include "engine/input/source.h"
#include "engine/input/file_reader.h"
#include "engine/input/wav_tags.h"

namespace vl {

namespace {

bool ReadExact(FileReader& reader, void* buffer, uint32_t count) {
    uint32_t got = 0;
    return reader.Read(buffer, count, got) && got == count;
}

bool ReadU32(FileReader& reader, uint32_t& value) {
    uint8_t b[4];
    if (!ReadExact(reader, b, 4)) return false;
    value = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
    return true;
}

bool ReadU64(FileReader& reader, uint64_t& value) {
    uint32_t low = 0, high = 0;
    if (!ReadU32(reader, low) || !ReadU32(reader, high)) return false;
    value = (static_cast<uint64_t>(high) << 32) | low;
    return true;
}

// A 32-bit size of this value in a 64-bit file (RF64, BW64) means "see the ds64 chunk".
constexpr uint32_t kSizeInDs64 = 0xFFFFFFFF;

bool LooksLikeChunkId(const uint8_t id[4]) {
    for (int i = 0; i < 4; ++i)
        if (id[i] < 0x20 || id[i] > 0x7E) return false;
    return true;
}

// Skips the chunk whose id was just read and reads the next id. An odd-sized chunk is
// followed by a pad byte in most files but not in all: the id tells which.
bool NextChunk(FileReader& reader, uint8_t id[4]) {
    uint32_t size = 0;
    if (!ReadU32(reader, size)) return false;
    const int64_t next = reader.Tell();
    if (next == kNoPosition || reader.Seek(next + size, FILE_BEGIN) == kNoPosition) return false;
    if (!ReadExact(reader, id, 4)) return false;
    if ((size & 1) && !LooksLikeChunkId(id)) {
        if (reader.Seek(next + size + 1, FILE_BEGIN) == kNoPosition || !ReadExact(reader, id, 4)) return false;
    }
    return true;
}

// Walks the chunk list by sizes from the chunk whose id was just read until a "data" chunk:
// the word "data" inside another chunk (a LIST text) is not one.
bool FindDataChunk(FileReader& reader, uint8_t id[4]) {
    while (std::memcmp(id, "data", 4) != 0)
        if (!NextChunk(reader, id)) return false;
    return true;
}

// Frames per block of the ADPCM formats, from their format chunk; 0 for other formats. Their
// byte rate follows from it: some encoders write a wrong one in the header.
uint32_t SamplesPerBlock(const WavState& wav) {
    const uint16_t tag = wav.source.wFormatTag;
    if ((tag != WAVE_FORMAT_IMA_ADPCM && tag != WAVE_FORMAT_ADPCM) || wav.sourceFormat.size() < 20) return 0;
    return wav.sourceFormat[18] | (wav.sourceFormat[19] << 8);
}

// Formats that code each sample on its own (PCM, float, G.711, plain or extensible): one frame
// per block, so frames and seeks follow from the block size exactly.
bool OneFramePerBlock(const WavState& wav) {
    const uint16_t tag = AcmFormatTag(wav.sourceFormat);
    return tag == WAVE_FORMAT_PCM || tag == WAVE_FORMAT_IEEE_FLOAT || tag == WAVE_FORMAT_ALAW ||
           tag == WAVE_FORMAT_MULAW;
}

// The data size of a 64-bit file's "ds64" chunk, whose id was just read; the next id after it.
bool ReadDs64(FileReader& reader, uint8_t id[4], uint64_t& dataSize) {
    const int64_t start = reader.Tell() + 4;
    uint64_t riffSize = 0;
    uint32_t size = 0;
    if (!ReadU32(reader, size) || size < 16 || !ReadU64(reader, riffSize) || !ReadU64(reader, dataSize)) return false;
    return reader.Seek(start + size + (size & 1), FILE_BEGIN) != kNoPosition && ReadExact(reader, id, 4);
}

// Reads the file's chunks into wav, its format and length; leaves reader at the start of the data.
bool ParseWav(FileReader& reader, WavState& wav, FormatRecord& format, uint32_t& totalSamples) {
    uint8_t id[4];
    uint32_t size = 0;
    if (reader.Seek(0, FILE_BEGIN) != 0) return false;
    // RF64 (EBU 3306) and BW64 (ITU-R BS.2088) are RIFF with 64-bit sizes in a "ds64" chunk.
    if (!ReadExact(reader, id, 4)) return false;
    const bool wide = std::memcmp(id, "RF64", 4) == 0 || std::memcmp(id, "BW64", 4) == 0;
    if (!wide && std::memcmp(id, "RIFF", 4) != 0) return false;
    if (!ReadU32(reader, size)) return false;
    if (!ReadExact(reader, id, 4) || std::memcmp(id, "WAVE", 4) != 0) return false;

    // Chunks before "fmt " are skipped as those after it, pad bytes included.
    if (!ReadExact(reader, id, 4)) return false;
    uint64_t ds64DataSize = 0;
    bool haveDs64 = false;
    if (wide && std::memcmp(id, "ds64", 4) == 0) {
        if (!ReadDs64(reader, id, ds64DataSize)) return false;
        haveDs64 = true;
    }
    while (std::memcmp(id, "fmt ", 4) != 0)
        if (!NextChunk(reader, id)) return false;
    if (!ReadU32(reader, size)) return false;
    // A format chunk is small; a huge size is garbage, not a reason to allocate gigabytes.
    if (size < 16 || size > 65536) return false;
    wav.sourceFormat.assign(size, 0);
    if (!ReadExact(reader, wav.sourceFormat.data(), size)) return false;
    wav.source = ParseWaveFormat(wav.sourceFormat);
    if (wav.source.nBlockAlign > 4096 || wav.source.nBlockAlign == 0 || wav.source.nChannels == 0 ||
        wav.source.nSamplesPerSec == 0)
        return false;

    // PCM is played at its own width, float as 32-bit, the rest as 16-bit.
    if (!AcmFormatSuggest(wav.sourceFormat, wav.destination)) return false;

    uint32_t factSamples = 0;
    bool haveFact = false;
    if (!ReadExact(reader, id, 4)) return false;
    if (std::memcmp(id, "fact", 4) == 0) {
        if (!ReadU32(reader, size) || (size != 4 && size != 0)) return false;
        // An empty one (some writers leave it so) counts nothing.
        if (size == 4) {
            if (!ReadU32(reader, factSamples)) return false;
            haveFact = true;
        }
        if (!ReadExact(reader, id, 4)) return false;
    }
    const int64_t fileSize = reader.GetSize();
    int64_t dataSize = 0;
    // After an empty "data" chunk: a later one follows, or its writer could not go back to set
    // the size (it wrote into a pipe) and the audio runs from there to the end of the file.
    int64_t afterEmptyData = kNoPosition;
    for (;;) {
        if (!FindDataChunk(reader, id) || !ReadU32(reader, size)) {
            if (afterEmptyData == kNoPosition || reader.Seek(afterEmptyData, FILE_BEGIN) == kNoPosition) return false;
            dataSize = fileSize - afterEmptyData;
            break;
        }
        if (size != 0) {
            dataSize = haveDs64 && size == kSizeInDs64 ? static_cast<int64_t>(ds64DataSize & 0x7FFFFFFFFFFFFFFF) : size;
            break;
        }
        const int64_t after = reader.Tell();
        if (after == kNoPosition) return false;
        if (afterEmptyData == kNoPosition) afterEmptyData = after;
        if (!ReadExact(reader, id, 4)) return false;
    }
    wav.dataStart = reader.Tell();
    if (wav.dataStart == kNoPosition) return false;
    if (fileSize < wav.dataStart + dataSize) dataSize = fileSize - wav.dataStart;
    if (dataSize <= 0) return false;
    wav.dataSize = dataSize;

    const WaveFormatEx& src = wav.source;
    uint64_t total;
    if (OneFramePerBlock(wav)) {
        total = static_cast<uint64_t>(dataSize) / src.nBlockAlign;
    } else if (haveFact) {
        total = factSamples;
    } else if (SamplesPerBlock(wav)) {
        total = static_cast<uint64_t>(dataSize) / src.nBlockAlign * SamplesPerBlock(wav);
    } else {
        if (src.nAvgBytesPerSec == 0) return false;
        total = static_cast<uint64_t>(dataSize / src.nAvgBytesPerSec) * src.nSamplesPerSec;
    }
    totalSamples = static_cast<uint32_t>(std::min<uint64_t>(total, 0xFFFFFFFFu));

    wav.acmStream = AcmStreamOpen(wav.sourceFormat, wav.destination);
    if (!wav.acmStream) return false;
    wav.sourceBuffer.assign(4096, 0);
    wav.dataPosition = 0;

    format = FormatRecord{};
    format.channels = wav.destination.nChannels;
    format.sampleRate = static_cast<int32_t>(wav.destination.nSamplesPerSec);
    const uint32_t perBlock = SamplesPerBlock(wav);
    const uint64_t byteRate = perBlock ? uint64_t{src.nBlockAlign} * src.nSamplesPerSec / perBlock : src.nAvgBytesPerSec;
    format.bitrate = static_cast<int32_t>((byteRate & 0x1FFFFFFF) / 125);
    return reader.Seek(wav.dataStart, FILE_BEGIN) != kNoPosition;
}

// What one decode step did.
enum class Step { kMore, kEnded, kError };

// PCM read straight into the output buffer.
bool IsPlainPcm(const WavState& wav) {
    return wav.source.wFormatTag == WAVE_FORMAT_PCM && wav.source.wBitsPerSample == wav.destination.wBitsPerSample;
}

Step ReadPcm(InputPort& port, WavState& wav) {
    const uint32_t align = std::max<uint32_t>(1, wav.destination.nBlockAlign);
    uint32_t want = static_cast<uint32_t>(std::min<int64_t>(wav.dataSize - wav.dataPosition, port.PendingRoom()));
    want -= want % align;
    uint32_t got = 0;
    const bool ok = want > 0 && port.Reader().Read(port.PendingSpace(), want, got);
    if (!ok && want > 0 && port.Reader().LastError() != 0) return Step::kError;
    got -= got % align;
    port.CommitPending(got, true);
    wav.dataPosition += got;
    return !ok || got == 0 || wav.dataPosition >= wav.dataSize ? Step::kEnded : Step::kMore;
}

// Hands out the rest of a converted block that did not fit one output buffer.
void TakeSpill(InputPort& port, WavState& wav) {
    uint32_t k = std::min<uint32_t>(static_cast<uint32_t>(wav.spill.size() - wav.spillUsed), port.PendingRoom());
    std::memcpy(port.PendingSpace(), wav.spill.data() + wav.spillUsed, k);
    port.CommitPending(k, true);
    wav.spillUsed += k;
}

// Converts the whole blocks that fit the pending buffer, or hands out the spill.
Step ConvertBlocks(InputPort& port, WavState& wav) {
    const uint32_t align = wav.source.nBlockAlign;
    if (wav.spillUsed < wav.spill.size()) {
        TakeSpill(port, wav);
    } else {
        uint32_t fit = 0;
        if (!wav.acmStream->Size(port.PendingRoom(), fit, ACM_STREAMSIZEF_DESTINATION)) fit = 0;
        const int64_t left = wav.dataSize - wav.dataPosition;
        uint32_t n = static_cast<uint32_t>(std::min<int64_t>({static_cast<int64_t>(fit), left, 4096}));
        // Only whole blocks convert: a cut block would be consumed without being played.
        n -= n % align;
        // A block whose output is larger than a whole buffer converts on the side.
        const bool toSpill = fit < align && left >= align;
        if (toSpill) n = align;
        uint32_t got = 0;
        const bool ok = n > 0 && port.Reader().Read(wav.sourceBuffer.data(), n, got);
        if (!ok && n > 0 && port.Reader().LastError() != 0) return Step::kError;
        wav.dataPosition += got;
        if (!ok || got == 0) return Step::kEnded;
        AcmStreamHeader header;
        header.source = wav.sourceBuffer.data();
        header.sourceLength = got;
        if (toSpill) {
            uint32_t size = 0;
            if (!wav.acmStream->Size(got, size, ACM_STREAMSIZEF_SOURCE)) return Step::kError;
            wav.spill.assign(size, 0);
            header.destination = wav.spill.data();
            header.destinationLength = size;
        } else {
            header.destination = port.PendingSpace();
            header.destinationLength = port.PendingRoom();
        }
        if (!wav.acmStream->Convert(header)) return Step::kError;
        if (toSpill) {
            wav.spill.resize(std::min<size_t>(header.destinationLengthUsed, wav.spill.size()));
            wav.spillUsed = 0;
            TakeSpill(port, wav);
        } else {
            port.CommitPending(header.destinationLengthUsed, true);
        }
    }
    return wav.dataPosition >= wav.dataSize && wav.spillUsed >= wav.spill.size() ? Step::kEnded : Step::kMore;
}

// The engine's WAV input state: the open file's, when one is open.
struct WavInput : InputState {
    std::unique_ptr<WavState> file;
    std::wstring path;  // for its tags
};

WavState* OpenFile(InputState& state) { return static_cast<WavInput&>(state).file.get(); }

void CloseWav(InputPort&, InputState& state) { static_cast<WavInput&>(state).file.reset(); }

bool OpenWav(InputPort& port, InputState& state, const std::wstring& path) {
    if (!port.Reader().Open(path)) return false;
    auto& file = static_cast<WavInput&>(state).file;
    file = std::make_unique<WavState>();
    uint32_t total = 0;
    if (!ParseWav(port.Reader(), *file, port.Format(), total)) {
        file.reset();
        port.Reader().Close();
        return false;
    }
    port.SetTotalSamples(total);
    static_cast<WavInput&>(state).path = path;
    return true;
}

// The next file follows the open one at once, also one of another input: the engine compares
// rate, channels and width (every WAV file plays as integer PCM).
bool PrepareNextWav(InputPort&, const InputState&, const std::wstring& path, NextTrack& next) {
    FileReader reader;
    if (!reader.Open(path)) return false;
    auto file = std::make_unique<WavState>();
    if (!ParseWav(reader, *file, next.format, next.totalSamples)) return false;
    auto& side = static_cast<WavInput&>(*next.state);
    side.file = std::move(file);
    side.path = path;
    return true;
}

bool SeekWav(InputPort& port, InputState& state, int ms) {
    WavState* wav = OpenFile(state);
    if (!wav) return false;
    const WaveFormatEx& src = wav->source;
    // In 64 bits: a rate times milliseconds passes 2^32 within a minute or two.
    const int64_t at = std::max(ms, 0);
    uint32_t target = static_cast<uint32_t>(std::min<int64_t>(int64_t{src.nSamplesPerSec} * at / 1000, 0xFFFFFFFF));
    int64_t offset;
    if (OneFramePerBlock(*wav)) {
        offset = int64_t{target} * src.nBlockAlign;
    } else if (const uint32_t perBlock = SamplesPerBlock(*wav)) {
        // The block that holds the target; playing starts at its first frame.
        const int64_t block = target / perBlock;
        offset = block * src.nBlockAlign;
        target = static_cast<uint32_t>(block * perBlock);
    } else {
        const int64_t bytes = int64_t{src.nAvgBytesPerSec} * at / 1000;
        offset = bytes - bytes % src.nBlockAlign;
    }
    if (port.Reader().Seek(wav->dataStart + offset, FILE_BEGIN) == kNoPosition) return false;
    port.SeekReached(target);
    wav->dataPosition = offset;
    return true;
}

// Converted data restarts cleanly at the new position.
bool ClearWavForSeek(InputPort&, InputState& state) {
    WavState* wav = OpenFile(state);
    if (wav && wav->acmStream) {
        wav->acmStream->Reset();
        wav->spill.clear();
        wav->spillUsed = 0;
    }
    return true;
}

// Back to the first frame without a seek: that would also empty the output, which holds the
// track before this one when this one has just joined (also again, after a seek back into that
// track).
void RewindWav(InputPort& port, InputState& state) {
    WavState* wav = OpenFile(state);
    if (!wav) return;
    ClearWavForSeek(port, state);
    wav->dataPosition = 0;
    port.Reader().Seek(wav->dataStart, FILE_BEGIN);
}

int DecodeStepWav(InputPort& port, InputState& state) {
    // The open file, then each one joined to it at the end of its data; one output buffer a pass.
    for (;;) {
        if (port.HasPendingBuffer()) {
            port.SubmitPending();
            if (port.EndReached()) return kDecodeEnded;
        }
        if (port.StopRequested()) return kDecodeStopped;
        if (!port.EnsurePendingBuffer()) return port.StopRequested() ? kDecodeStopped : kDecodeError;
        if (port.BeginDecodePass() != DecodePass::kRun) continue;
        // Looked up within the pass: a seek that undid a join has given the state back the file
        // heard (or none, when the track heard is of another input).
        WavState* wav = OpenFile(state);
        const Step step = !wav || !wav->acmStream ? Step::kError
                          : IsPlainPcm(*wav)       ? ReadPcm(port, *wav)
                                                   : ConvertBlocks(port, *wav);
        port.EndDecodePass();
        if (step == Step::kError) return kDecodeError;
        if (step == Step::kEnded) {
            port.SubmitPending();
            if (port.EndReached() || !port.JoinQueued()) return kDecodeEnded;
        }
    }
}

int WavBitsPerSample(const InputState& state) {
    const WavState* wav = static_cast<const WavInput&>(state).file.get();
    return wav ? wav->destination.wBitsPerSample : 16;
}

}  // namespace

// The files it plays; the build copies this into the format table as it stands.
constexpr FormatFacts kWavFormats[] = {
    {.name = "WAV", .extensions = "wav", .mimeTypes = "audio/x-wav audio/wav"},
};

const SourceOps kWavSource = {
    .name = "wav",
    .formats = kWavFormats,
    .create = MakeState<WavInput>,
    .offersFiles = true,
    .open = OpenWav,
    .seek = SeekWav,
    .decodeStep = DecodeStepWav,
    .clearForSeek = ClearWavForSeek,
    .rewind = RewindWav,
    .close = CloseWav,
    .getTags = [](InputPort&, InputState& state, TagInfo& tags) { return ReadWavTags(static_cast<WavInput&>(state).path, tags); },
    .readFileTags = [](InputPort&, const std::wstring& path, TagInfo& tags) { return ReadWavTags(path, tags); },
    .tagOrder = 1,
    .outputBits = WavBitsPerSample,
    .prepareNext = PrepareNextWav,
    .swapState = SwapStates<WavInput>,
};

}  // namespace vl
