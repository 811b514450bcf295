#include "engine/input/replay_gain_tags.h"

#include <taglib/asffile.h>
#include <taglib/fileref.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/input/file_reader.h"
#include "engine/input/mpeg_frames.h"
#include "engine/input/tags.h"
#include "platform/text.h"
#include "tag_limits.h"

namespace vl {

namespace {

// Gains beyond this are damaged tags, not music.
constexpr double kMaxGainDb = 60.0;
// An encoder's raise beyond this is a misreading of near silence (LAME 3.96 wrote +51 dB).
constexpr double kMaxEncoderGainDb = 15.0;

// A decimal number at the start of text (a decimal comma taken as a point); rest: what follows.
bool ParseDecimal(const std::string& text, double& value, std::string& rest) {
    std::string t = text;
    for (char& c : t)
        if (c == ',') c = '.';
    char* end = nullptr;
    value = std::strtod(t.c_str(), &end);
    if (end == t.c_str() || !std::isfinite(value)) return false;
    rest = end;
    return true;
}

bool ParsePeak(const std::string& text, double& peak) {
    double v = 0;
    std::string rest;
    if (!ParseDecimal(text, v, rest) || v <= 0 || v > 100) return false;
    peak = v;
    return true;
}

// Q7.8 dB relative to -23 LUFS: the ReplayGain reference lies 5 dB higher.
bool ParseR128(const std::string& text, double& db) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || v < -32768 || v > 32767) return false;
    db = static_cast<double>(v) / 256.0 + 5.0;
    return true;
}

// Values by upper-case key, from whatever the tag kind calls them.
struct Found {
    std::string trackGain, trackPeak, albumGain, albumPeak, r128Track, r128Album;
    void Take(const std::string& upperKey, const std::string& value) {
        if (upperKey == "REPLAYGAIN_TRACK_GAIN") trackGain = value;
        else if (upperKey == "REPLAYGAIN_TRACK_PEAK") trackPeak = value;
        else if (upperKey == "REPLAYGAIN_ALBUM_GAIN") albumGain = value;
        else if (upperKey == "REPLAYGAIN_ALBUM_PEAK") albumPeak = value;
        else if (upperKey == "R128_TRACK_GAIN") r128Track = value;
        else if (upperKey == "R128_ALBUM_GAIN") r128Album = value;
    }
};

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

void FromProperties(const TagLib::PropertyMap& properties, Found& found) {
    for (const auto& entry : properties)
        if (!entry.second.isEmpty()) found.Take(Upper(entry.first.to8Bit(true)), entry.second.front().to8Bit(true));
}

// MP4 freeform atoms ("----:com.apple.iTunes:replaygain_track_gain") and ASF attributes are
// read by name: TagLib's common property names leave them out.
void FromMp4(TagLib::MP4::File& file, Found& found) {
    if (!file.tag()) return;
    for (const auto& item : file.tag()->itemMap()) {
        const std::string key = item.first.to8Bit(true);
        const size_t colon = key.find_last_of(':');
        if (key.rfind("----:", 0) != 0 || colon == std::string::npos) continue;
        const TagLib::StringList values = item.second.toStringList();
        if (!values.isEmpty()) found.Take(Upper(key.substr(colon + 1)), values.front().to8Bit(true));
    }
}

void FromAsf(TagLib::ASF::File& file, Found& found) {
    if (!file.tag()) return;
    for (const auto& entry : file.tag()->attributeListMap())
        if (!entry.second.isEmpty()) found.Take(Upper(entry.first.to8Bit(true)), entry.second.front().toString().to8Bit(true));
}

// The LAME tag sits in the first frame, wherever that is: after an ID3v2 tag of any size
// (cover pictures run to megabytes) and whatever junk precedes the first frame.
bool LameGainOfFile(const std::wstring& path, double& gain, double& peak) {
    FileReader reader;
    if (!reader.Open(path)) return false;
    FormatRecord format;
    uint32_t totalSamples = 0;
    AudioRange range;
    uint8_t first[256];
    uint32_t got = 0;
    const bool read = EstimateFile(reader, format, totalSamples, &range) &&
                      reader.Seek(range.firstFrame, FILE_BEGIN) == range.firstFrame &&
                      reader.Read(first, sizeof first, got);
    reader.Close();
    return read && ReadLameGain(first, got, gain, peak);
}

// The tags TagLib reads, through its class for the file (by the name, then by the content);
// true when that class is MPEG audio, whose first frame may hold the encoder's gain.
bool FromTagLib(const std::string& native, Found& found) {
    TagLib::FileRef ref(native.c_str(), false);
    if (ref.isNull() || !ref.file()) return false;
    if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(ref.file())) FromMp4(*mp4, found);
    else if (auto* asf = dynamic_cast<TagLib::ASF::File*>(ref.file())) FromAsf(*asf, found);
    FromProperties(ref.file()->properties(), found);
    return dynamic_cast<TagLib::MPEG::File*>(ref.file()) != nullptr;
}

}  // namespace

bool ParseGainText(const std::string& text, double& db) {
    double v = 0;
    std::string rest;
    if (!ParseDecimal(text, v, rest) || std::fabs(v) > kMaxGainDb) return false;
    rest.erase(0, rest.find_first_not_of(' '));
    if (!rest.empty() && Upper(rest) != "DB") return false;
    db = v;
    return true;
}

bool ReadLameGain(const unsigned char* data, size_t size, double& gainDb, double& peak) {
    if (size < 4 || data[0] != 0xFF || (data[1] & 0xE0) != 0xE0) return false;
    const int version = (data[1] >> 3) & 3;  // 3: MPEG-1
    const bool mono = ((data[3] >> 6) & 3) == 3;
    const size_t sideInfo = version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    size_t at = 4 + sideInfo;
    if (size < at + 8 || (std::memcmp(data + at, "Xing", 4) != 0 && std::memcmp(data + at, "Info", 4) != 0)) return false;
    const uint32_t flags = (static_cast<uint32_t>(data[at + 4]) << 24) | (data[at + 5] << 16) | (data[at + 6] << 8) | data[at + 7];
    at += 8;
    if (flags & 1) at += 4;    // frames
    if (flags & 2) at += 4;    // bytes
    if (flags & 4) at += 100;  // seek table
    if (flags & 8) at += 4;    // quality
    // Encoder (9), revision and method (1), lowpass (1), peak (4), radio gain (2).
    if (size < at + 17) return false;
    const unsigned char* lame = data + at;
    const uint32_t rawPeak = (static_cast<uint32_t>(lame[11]) << 24) | (lame[12] << 16) | (lame[13] << 8) | lame[14];
    const unsigned radio = (static_cast<unsigned>(lame[15]) << 8) | lame[16];
    // Name code 1 (radio) and a non-zero value; 9.23 fixed-point peak.
    if ((radio >> 13) != 1 || (radio & 0x1FF) == 0) return false;
    gainDb = ((radio & 0x200) ? -1.0 : 1.0) * static_cast<double>(radio & 0x1FF) / 10.0;
    peak = static_cast<double>(rawPeak) / static_cast<double>(1 << 23);
    if (!(peak > 0 && peak < 100)) peak = 0;
    return true;
}

ReplayGainTags ReadReplayGainTags(const std::wstring& path) {
    PrepareTagLib();
    ReplayGainTags out;
    Found found;
    const std::string native = NativePath(path);
    const bool mpeg = tag_limits::TagReadRefusal(native).empty() && FromTagLib(native, found);

    double v = 0;
    if (ParseGainText(found.trackGain, v) || ParseR128(found.r128Track, v)) {
        out.hasTrack = true;
        out.trackGain = v;
    }
    if (ParseGainText(found.albumGain, v) || ParseR128(found.r128Album, v)) {
        out.hasAlbum = true;
        out.albumGain = v;
    }
    if (out.hasTrack) ParsePeak(found.trackPeak, out.trackPeak);
    if (out.hasAlbum) ParsePeak(found.albumPeak, out.albumPeak);
    if (mpeg) {
        double gain = 0, peak = 0;
        if (LameGainOfFile(path, gain, peak) && gain <= kMaxEncoderGainDb) {
            out.hasEncoder = true;
            out.encoderGain = gain;
            out.encoderPeak = peak;
        }
    }
    return out;
}

}  // namespace vl
