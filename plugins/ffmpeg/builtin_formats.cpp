#include "builtin_formats.h"

#include <cctype>

#include "ffmpeg_file.h"

namespace {

std::string LowerExtension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

bool OneOf(const std::string& value, std::initializer_list<const char*> list) {
    for (const char* item : list)
        if (value == item) return true;
    return false;
}

}  // namespace

bool HasBuiltInExtension(const std::string& path) {
    return OneOf(LowerExtension(path), {"mp3", "mp2", "mpa", "rmp", "flac"});
}

bool HoldsBuiltInFormat(const FfmpegFile& file) {
    const std::string& format = file.FormatName();
    const std::string& codec = file.CodecName();
    if (OneOf(format, {"mp3", "flac"})) return true;
    if (format == "ogg") return codec == "vorbis";
    if (format == "wav")
        return OneOf(codec, {"pcm_u8", "pcm_s16le", "pcm_s24le", "pcm_s32le", "pcm_f32le", "adpcm_ima_wav",
                             "adpcm_ms", "pcm_alaw", "pcm_mulaw", "mp3", "mp2"});
    return false;
}
