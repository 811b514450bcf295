// Ogg Vorbis files by path: the content test, opening a file's decoder and reading its
// comments, without the engine (the lyrics service reads tags with these too).
#include "engine/input/ogg_file.h"

#include <cstdio>

#include "platform/text.h"

namespace vl {

namespace {

size_t ReadCallback(void* ptr, size_t size, size_t count, void* source) {
    return std::fread(ptr, size, count, static_cast<FILE*>(source));
}

int SeekCallback(void* source, ogg_int64_t offset, int whence) {
    return fseeko(static_cast<FILE*>(source), static_cast<off_t>(offset), whence);
}

int CloseCallback(void* source) { return std::fclose(static_cast<FILE*>(source)); }

long TellCallback(void* source) { return static_cast<long>(ftello(static_cast<FILE*>(source))); }

const ov_callbacks kFileCallbacks = {ReadCallback, SeekCallback, CloseCallback, TellCallback};

FILE* OpenFile(const std::wstring& path) {
    if (path.empty()) return nullptr;
    return std::fopen(NativePath(path).c_str(), "rb");
}

}  // namespace

bool OpenVorbisFile(const std::wstring& path, OggVorbis_File& vf) {
    FILE* file = OpenFile(path);
    if (!file) return false;
    if (ov_open_callbacks(file, &vf, nullptr, 0, kFileCallbacks) < 0) {
        std::fclose(file);
        return false;
    }
    return true;
}

bool IsOggFile(const std::wstring& path) {
    FILE* file = OpenFile(path);
    if (!file) return false;
    OggVorbis_File vf{};
    if (ov_test_callbacks(file, &vf, nullptr, 0, kFileCallbacks) != 0) {
        std::fclose(file);
        return false;
    }
    ov_clear(&vf);
    return true;
}

bool ReadOggFileTags(const std::wstring& path, TagInfo& tags) {
    OggVorbis_File vf{};
    if (!OpenVorbisFile(path, vf)) return false;
    OggComments slots;
    ReadOggComments(ov_comment(&vf, -1), slots);
    ov_clear(&vf);
    CommentsToTags(slots, tags);
    return true;
}

}  // namespace vl
