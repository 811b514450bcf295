/*
 * FLAC decoder plug-in for Versolune (versolune_flac.so), on libFLAC.
 *
 * Plays native FLAC files (".flac", optionally behind an ID3v2 tag) with seeking, and reads their
 * Vorbis comments as tags: TITLE, ARTIST, ALBUM, COMMENT, GENRE, DATE (its leading digits give
 * the year) and TRACKNUMBER (its leading digits give the track), keys in any case, values UTF-8.
 * Every value of a key is kept (mapReadTagTexts hands them over whole; the record's fields get
 * them joined with "; " and cut to fit). Only the first VORBIS_COMMENT block counts, and its
 * comments are read by their own lengths, so a block whose declared length is too short still
 * gives them all.
 *
 * Output is always 16-bit PCM, whatever the source's sample size, so the player's preamp and
 * effects work on it: 16-bit sources come out bit for bit, wider sources (20, 24, 32 bits) are
 * shifted right to 16 bits (truncated, no dither), narrower ones shifted left.
 *
 * Rates beyond what a sound device plays (above 384 kHz) come out at an integer fraction of
 * theirs, low-pass filtered first (rate_divider.h).
 *
 * Gapless: a file queued to follow the open one (mapQueueFile) is held open beside it, and the
 * player goes on into it without a gap (versolune_plugin.h).
 *
 * No streams, no equalizer. Built against versolune_plugin.h alone.
 */
#include <FLAC/format.h>
#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "plugin_common.h"
#include "rate_divider.h"
#include "versolune_plugin.h"

namespace {

// ---------------------------------------------------------------- text

// UTF-8 into characters. A stray continuation byte or a sequence cut short ends the text.
std::wstring DecodeUtf8(const uint8_t* s, size_t n) {
    std::wstring out;
    size_t i = 0;
    while (i < n) {
        uint8_t b = s[i];
        int extra;
        uint32_t c;
        if (b < 0x80) {
            extra = 0;
            c = b;
        } else if (b >= 0xC0 && b < 0xE0) {
            extra = 1;
            c = b & 0x1F;
        } else if (b >= 0xE0 && b < 0xF0) {
            extra = 2;
            c = b & 0x0F;
        } else if (b >= 0xF0 && b < 0xF8) {
            extra = 3;
            c = b & 0x07;
        } else {
            break;
        }
        if (i + extra >= n) break;
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            uint8_t cb = s[i + k];
            if ((cb & 0xC0) != 0x80) ok = false;
            c = (c << 6) | (cb & 0x3F);
        }
        if (!ok) break;
        out += static_cast<wchar_t>(c);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

// ---------------------------------------------------------------- comments

enum Slot { kTitle, kArtist, kAlbum, kComment, kGenre, kDate, kTrack, kSlots };  // VL_TAG_* first
const char* const kKeys[kSlots] = {"TITLE", "ARTIST", "ALBUM", "COMMENT", "GENRE", "DATE", "TRACKNUMBER"};
// A comment longer than this is no text the player shows (a picture, say): skipped unread.
const uint32_t kLongestComment = 1u << 20;

struct Comments {
    std::vector<std::wstring> slot[kSlots];  // every value of each key, in the file's order
};

void ReadComment(const uint8_t* text, size_t length, Comments& out) {
    const void* eq = std::memchr(text, '=', length);
    if (!eq) return;
    size_t keyLength = static_cast<size_t>(static_cast<const uint8_t*>(eq) - text);
    std::string key(reinterpret_cast<const char*>(text), keyLength);
    for (char& ch : key)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    for (int s = 0; s < kSlots; ++s)
        if (key == kKeys[s]) out.slot[s].push_back(DecodeUtf8(text + keyLength + 1, length - keyLength - 1));
}

std::wstring Joined(const std::vector<std::wstring>& values) {
    std::wstring joined;
    for (const std::wstring& value : values) {
        if (value.empty()) continue;
        if (!joined.empty()) joined += L"; ";
        joined += value;
    }
    return joined;
}

int32_t LeadingNumber(const Comments& c, Slot slot) {
    return c.slot[slot].empty() ? 0 : static_cast<int32_t>(std::wcstol(c.slot[slot].front().c_str(), nullptr, 10));
}

void CommentsToTags(const Comments& c, VlTagInfo* tags) {
    tags->track = LeadingNumber(c, kTrack);
    tags->year = LeadingNumber(c, kDate);
    PutWide(tags->title, 255, Joined(c.slot[kTitle]));
    PutWide(tags->artist, 255, Joined(c.slot[kArtist]));
    PutWide(tags->album, 255, Joined(c.slot[kAlbum]));
    PutWide(tags->comment, 255, Joined(c.slot[kComment]));
    PutWide(tags->genre, 256, Joined(c.slot[kGenre]));
}

void GiveTexts(const Comments& c, VlTagTextSink sink, void* context) {
    for (int s = kTitle; s <= kGenre; ++s)
        for (const std::wstring& value : c.slot[s]) sink(context, s, value.data(), static_cast<int32_t>(value.size()));
}

// ---------------------------------------------------------------- the file's layout

// Where a native FLAC stream starts: 0, or right after a leading ID3v2 tag; -1 when the file
// is no FLAC.
long FlacStart(FILE* f) {
    uint8_t head[10];
    if (std::fseek(f, 0, SEEK_SET) != 0 || std::fread(head, 1, 10, f) != 10) return -1;
    if (std::memcmp(head, "fLaC", 4) == 0) return 0;
    if (std::memcmp(head, "ID3", 3) != 0 || ((head[6] | head[7] | head[8] | head[9]) & 0x80)) return -1;
    long size = (static_cast<long>(head[6]) << 21) | (head[7] << 14) | (head[8] << 7) | head[9];
    size += 10 + ((head[5] & 0x10) ? 10 : 0);
    uint8_t magic[4];
    bool ok = std::fseek(f, size, SEEK_SET) == 0 && std::fread(magic, 1, 4, f) == 4 && std::memcmp(magic, "fLaC", 4) == 0;
    return ok ? size : -1;
}

bool ReadLittle32(FILE* f, uint32_t& value) {
    uint8_t b[4];
    if (std::fread(b, 1, 4, f) != 4) return false;
    value = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
    return true;
}

// The comments of a VORBIS_COMMENT block whose data starts at the file's position, read by
// their own lengths; returns where they end (at most the file's size).
long ReadCommentBlock(FILE* f, long fileSize, Comments& out) {
    uint32_t vendor = 0, count = 0;
    if (!ReadLittle32(f, vendor) || std::fseek(f, static_cast<long>(vendor), SEEK_CUR) != 0 || std::ftell(f) > fileSize ||
        !ReadLittle32(f, count))
        return std::min(std::ftell(f), fileSize);
    std::vector<uint8_t> text;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t length = 0;
        if (!ReadLittle32(f, length) || length > static_cast<unsigned long>(fileSize - std::ftell(f))) break;
        if (length > kLongestComment) {
            std::fseek(f, static_cast<long>(length), SEEK_CUR);
            continue;
        }
        text.resize(length);
        if (length && std::fread(text.data(), 1, length, f) != length) break;
        ReadComment(text.data(), length, out);
    }
    return std::min(std::ftell(f), fileSize);
}

// The tags of a FLAC file (its first VORBIS_COMMENT block) and the bytes its audio takes (the
// file after the metadata blocks, so pictures and padding do not count in its bitrate).
struct FlacLayout {
    Comments comments;
    long audioBytes = 0;
};

bool ReadLayout(const std::string& path, FlacLayout& out) {
    out = FlacLayout{};
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    long at = FlacStart(f);
    long fileSize = -1;
    if (at >= 0 && std::fseek(f, 0, SEEK_END) == 0) fileSize = std::ftell(f);
    if (at < 0 || fileSize < 0) {
        std::fclose(f);
        return false;
    }
    at += 4;
    bool haveComments = false;
    for (int blocks = 0; blocks < 1024 && at + 4 <= fileSize; ++blocks) {
        uint8_t head[4];
        if (std::fseek(f, at, SEEK_SET) != 0 || std::fread(head, 1, 4, f) != 4) break;
        const bool last = head[0] & 0x80;
        const int type = head[0] & 0x7F;
        const long length = (static_cast<long>(head[1]) << 16) | (head[2] << 8) | head[3];
        if (type == 127) break;
        long next = at + 4 + length;
        if (type == FLAC__METADATA_TYPE_VORBIS_COMMENT && !haveComments) {
            haveComments = true;
            next = std::max(next, ReadCommentBlock(f, fileSize, out.comments));
        }
        at = std::min(next, fileSize);
        if (last) break;
    }
    out.audioBytes = fileSize - at;
    std::fclose(f);
    return true;
}

// ---------------------------------------------------------------- sniffing

// A native FLAC file: "fLaC" at the start, or right after an ID3v2 tag.
bool LooksLikeFlac(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    const bool ok = FlacStart(f) >= 0;
    std::fclose(f);
    return ok;
}

// ---------------------------------------------------------------- the open file

struct OpenFile {
    FLAC__StreamDecoder* decoder = nullptr;
    bool opening = false;
    bool haveInfo = false;
    bool failed = false;
    unsigned channels = 0;
    unsigned rate = 0;
    unsigned bits = 0;
    FLAC__uint64 totalSamples = 0;
    Comments comments;
    std::vector<uint8_t> pcm;  // decoded 16-bit frames not yet handed out
    size_t pcmPos = 0;
    RateDivider divider;  // a rate beyond the device's comes out at a fraction of it
};

// The open file, and the one queued to follow it without a gap; a join exchanges the two. The
// decoder's callbacks get their file as client data.
OpenFile g_files[2];
OpenFile* g_open = &g_files[0];
OpenFile* g_queued = &g_files[1];

FLAC__StreamDecoderWriteStatus OnWrite(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                       const FLAC__int32* const buffer[], void* client) {
    OpenFile& f = *static_cast<OpenFile*>(client);
    const unsigned channels = frame->header.channels;
    const unsigned bits = frame->header.bits_per_sample;
    if (channels != f.channels || bits == 0) return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    if (f.pcmPos == f.pcm.size()) {
        f.pcm.clear();
        f.pcmPos = 0;
    }
    const FLAC__int32* const* samples = buffer;
    unsigned blocksize = frame->header.blocksize;
    if (f.divider.Factor() > 1) {
        blocksize = f.divider.Run(buffer, blocksize);
        samples = f.divider.Output();
    }
    size_t at = f.pcm.size();
    f.pcm.resize(at + static_cast<size_t>(blocksize) * channels * 2);
    uint8_t* out = f.pcm.data() + at;
    for (unsigned i = 0; i < blocksize; ++i) {
        for (unsigned c = 0; c < channels; ++c) {
            FLAC__int32 s = samples[c][i];
            if (bits > 16) s >>= (bits - 16);
            else if (bits < 16) s = static_cast<FLAC__int32>(static_cast<uint32_t>(s) << (16 - bits));
            *out++ = static_cast<uint8_t>(s & 0xFF);
            *out++ = static_cast<uint8_t>((s >> 8) & 0xFF);
        }
    }
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void OnMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* m, void* client) {
    OpenFile& f = *static_cast<OpenFile*>(client);
    if (!f.opening) return;  // metadata read again after a reset changes nothing
    if (m->type == FLAC__METADATA_TYPE_STREAMINFO) {
        f.channels = m->data.stream_info.channels;
        f.rate = m->data.stream_info.sample_rate;
        f.bits = m->data.stream_info.bits_per_sample;
        f.totalSamples = m->data.stream_info.total_samples;
        f.haveInfo = true;
    }
}

void OnError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {
    // A damaged frame is skipped by libFLAC; playback goes on with the next one.
}

void CloseFile(OpenFile& f) {
    if (f.decoder) {
        FLAC__stream_decoder_finish(f.decoder);
        FLAC__stream_decoder_delete(f.decoder);
    }
    f = OpenFile{};
}

int32_t DurationMs(const OpenFile& f) {
    if (f.rate == 0) return 0;
    FLAC__uint64 ms = f.totalSamples * 1000 / f.rate;
    return static_cast<int32_t>(std::min<FLAC__uint64>(ms, 0x7FFFFFFF));
}

// Back to a usable decoder after a failed seek.
void Recover(FLAC__StreamDecoder* d) {
    if (FLAC__stream_decoder_get_state(d) == FLAC__STREAM_DECODER_SEEK_ERROR) FLAC__stream_decoder_flush(d);
}

// ---------------------------------------------------------------- the record

void Init(int32_t) {}
void Shutdown() {
    CloseFile(*g_open);
    CloseFile(*g_queued);
}
uint32_t GetCaps() { return VL_CAP_FILES | VL_CAP_SEEK | VL_CAP_TAGS; }

void GetName(wchar_t* out) {
    std::string version = FLAC__VERSION_STRING;
    std::wstring name = L"FLAC decoder (libFLAC " + std::wstring(version.begin(), version.end()) + L")";
    PutWide(out, 260, name);
}

void SetEqualizer(const VlEqualizerParams*) {}
void Configure(void*) {}
int32_t GetExtensionCount() { return 1; }

int32_t GetExtension(int32_t index, wchar_t* extension, wchar_t* description) {
    if (index != 0) return 0;
    if (extension) PutWide(extension, 32, L"flac");
    if (description) PutWide(description, 260, L"FLAC audio files");
    return 1;
}

int32_t IsOurFile(const wchar_t* path) { return LooksLikeFlac(PathToUtf8(path)) ? 1 : 0; }

// Opens path into f (closing what f held) and describes it.
bool OpenInto(OpenFile& f, const wchar_t* path, VlFileInfo* info) {
    CloseFile(f);
    const std::string file = PathToUtf8(path);
    if (!info || !LooksLikeFlac(file)) return false;
    f.decoder = FLAC__stream_decoder_new();
    if (!f.decoder) return false;
    if (FLAC__stream_decoder_init_file(f.decoder, file.c_str(), OnWrite, OnMetadata, OnError, &f) !=
        FLAC__STREAM_DECODER_INIT_STATUS_OK) {
        CloseFile(f);
        return false;
    }
    f.opening = true;
    bool ok = FLAC__stream_decoder_process_until_end_of_metadata(f.decoder);
    f.opening = false;
    if (!ok || !f.haveInfo || f.channels == 0 || f.rate == 0) {
        CloseFile(f);
        return false;
    }
    f.divider.Start(RateDivider::FactorFor(f.rate), f.channels, f.bits);
    info->channels = static_cast<int32_t>(f.channels);
    info->sampleRate = static_cast<int32_t>(f.rate / f.divider.Factor());
    info->bitsPerSample = 16;
    info->duration = DurationMs(f);
    FlacLayout layout;
    ReadLayout(file, layout);
    f.comments = std::move(layout.comments);
    // kbit/s = bits per millisecond, of the audio alone
    info->bitrate = info->duration > 0 ? static_cast<int32_t>(static_cast<double>(layout.audioBytes) * 8 / info->duration) : 0;
    return true;
}

int32_t Open(const wchar_t* path, VlFileInfo* info) { return OpenInto(*g_open, path, info) ? 1 : 0; }

int32_t Seek(int32_t ms) {
    OpenFile& f = *g_open;
    if (!f.decoder || ms < 0 || f.rate == 0) return -1;
    FLAC__uint64 target = static_cast<FLAC__uint64>(ms) * f.rate / 1000;
    if (f.totalSamples && target >= f.totalSamples) return -1;
    // libFLAC hands over the frame holding the target while seeking: drop what came before.
    f.pcm.clear();
    f.pcmPos = 0;
    f.divider.Reset();
    if (!FLAC__stream_decoder_seek_absolute(f.decoder, target)) {
        Recover(f.decoder);
        f.pcm.clear();
        f.pcmPos = 0;
        return -1;
    }
    return static_cast<int32_t>(target * 1000 / f.rate);
}

int32_t Start() {
    g_open->failed = false;
    return g_open->decoder ? 1 : 0;
}

int32_t Decode(VlWaveHeader* header) {
    OpenFile& f = *g_open;
    if (!f.decoder || !header || !header->lpData) return -1;
    const size_t frameBytes = static_cast<size_t>(f.channels) * 2;
    const size_t room = header->dwBufferLength - header->dwBufferLength % frameBytes;
    size_t written = 0;
    for (;;) {
        size_t have = f.pcm.size() - f.pcmPos;
        if (have > 0) {
            size_t n = std::min(have, room - written);
            std::memcpy(header->lpData + written, f.pcm.data() + f.pcmPos, n);
            f.pcmPos += n;
            written += n;
        }
        if (written == room) break;
        FLAC__StreamDecoderState state = FLAC__stream_decoder_get_state(f.decoder);
        if (state == FLAC__STREAM_DECODER_END_OF_STREAM) break;
        if (state >= FLAC__STREAM_DECODER_OGG_ERROR || !FLAC__stream_decoder_process_single(f.decoder)) {
            header->dwBytesRecorded = static_cast<uint32_t>(written);
            return -1;
        }
    }
    header->dwBytesRecorded = static_cast<uint32_t>(written);
    bool ended = f.pcmPos == f.pcm.size() &&
                 FLAC__stream_decoder_get_state(f.decoder) == FLAC__STREAM_DECODER_END_OF_STREAM;
    return ended ? 1 : 0;
}

void Rewind() {
    OpenFile& f = *g_open;
    if (!f.decoder) return;
    // As in Seek: the first frame comes while seeking and is kept.
    f.pcm.clear();
    f.pcmPos = 0;
    f.divider.Reset();
    if (!FLAC__stream_decoder_seek_absolute(f.decoder, 0)) {
        Recover(f.decoder);
        FLAC__stream_decoder_reset(f.decoder);  // rewinds the file itself
        f.pcm.clear();
        f.pcmPos = 0;
    }
}

void Close() { CloseFile(*g_open); }

int32_t GetTags(VlTagInfo* tags) {
    if (!g_open->decoder || !tags) return 0;
    CommentsToTags(g_open->comments, tags);
    return 1;
}

int32_t ReadFileTags(const wchar_t* path, VlTagInfo* tags) {
    FlacLayout layout;
    if (!tags || !ReadLayout(PathToUtf8(path), layout)) return 0;
    CommentsToTags(layout.comments, tags);
    return 1;
}

const VlDecoderRecord kRecord = {
    VL_PLUGIN_VERSION, VL_PLUGIN_KIND_DECODER, 0,
    Init, Shutdown, GetCaps, GetName, SetEqualizer, Configure, GetExtensionCount, GetExtension,
    IsOurFile, Open, Seek, Start, Decode, Rewind, Close, GetTags, ReadFileTags,
    NoOpenStream, NoDecodeStream, NoCloseStream,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const VlDecoderRecord* mapGetDecoder(void) { return &kRecord; }

// Gapless joins (versolune_plugin.h): the next file is opened beside the open one.
extern "C" __attribute__((visibility("default"))) int32_t mapQueueFile(const wchar_t* path, VlFileInfo* info) {
    return OpenInto(*g_queued, path, info) ? 1 : 0;
}

extern "C" __attribute__((visibility("default"))) void mapSwapFiles(void) { std::swap(g_open, g_queued); }

extern "C" __attribute__((visibility("default"))) void mapCloseQueued(void) { CloseFile(*g_queued); }

// Whole tag texts (versolune_plugin.h).
extern "C" __attribute__((visibility("default"))) int32_t mapReadTagTexts(const wchar_t* path, VlTagTextSink sink,
                                                                          void* context) {
    if (!sink) return 0;
    if (!path) {
        if (!g_open->decoder) return 0;
        GiveTexts(g_open->comments, sink, context);
        return 1;
    }
    FlacLayout layout;
    if (!ReadLayout(PathToUtf8(path), layout)) return 0;
    GiveTexts(layout.comments, sink, context);
    return 1;
}
