// Ogg Vorbis files through the decoder: the content test, opening a file's decoder and reading
// the comments of its comment header.
#include "engine/input/ogg_file.h"

#include <cstdio>
#include <cstring>

#include "platform/text.h"

namespace vl {

namespace {

// Returns fread's count of whole items read, which the decoder reads as bytes because it asks for
// one-byte items; zero ends the data.
size_t ReadCallback(void* ptr, size_t size, size_t count, void* source) {
    return std::fread(ptr, size, count, static_cast<FILE*>(source));
}

// fseeko returns 0 on success and -1 on failure, as the decoder expects.
int SeekCallback(void* source, ogg_int64_t offset, int whence) {
    return fseeko(static_cast<FILE*>(source), static_cast<off_t>(offset), whence);
}

int CloseCallback(void* source) { return std::fclose(static_cast<FILE*>(source)); }

// Narrows the 64-bit position to long; ftello's -1 on failure passes through.
long TellCallback(void* source) { return static_cast<long>(ftello(static_cast<FILE*>(source))); }

const ov_callbacks kFileCallbacks = {ReadCallback, SeekCallback, CloseCallback, TellCallback};

// An empty path gives null without touching the filesystem.
FILE* OpenFile(const std::wstring& path) {
    if (path.empty()) return nullptr;
    return std::fopen(NativePath(path).c_str(), "rb");
}

}  // namespace

bool OpenVorbisFile(const std::wstring& path, OggVorbis_File& vf) {
    FILE* file = OpenFile(path);
    if (!file) return false;
    // A failed open leaves the file with the caller, so it is closed here.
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
    // The test reads only the headers; ov_clear then frees the decoder and closes the file through
    // CloseCallback.
    if (ov_test_callbacks(file, &vf, nullptr, 0, kFileCallbacks) != 0) {
        std::fclose(file);
        return false;
    }
    ov_clear(&vf);
    return true;
}

void ReadOggComments(const vorbis_comment* comments, OggComments& slots) {
    slots = OggComments{};
    if (!comments || !comments->user_comments) return;
    for (int i = 0; i < comments->comments; ++i) {
        const char* text = comments->user_comments[i];
        if (!text) continue;
        // Stored lengths let a comment hold zero bytes; without them, strlen stops at the first
        // zero.
        size_t length = comments->comment_lengths ? static_cast<size_t>(comments->comment_lengths[i])
                                                  : std::strlen(text);
        ReadOggComment(text, length, slots);
    }
}

}  // namespace vl
