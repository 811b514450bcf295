/*
 * Reads a file's length in seconds from TagLib's audio properties. It returns -1 when the tag
 * limits refuse the file, TagLib cannot read it, or it reports no length.
 */
#include "lyrics/track_seconds.h"

#include <taglib/audioproperties.h>
#include <taglib/fileref.h>

#include "engine/input/tags.h"
#include "platform/text.h"
#include "tag_limits.h"

namespace vl {

double ReadTrackSeconds(const std::wstring& path) {
    const std::string native = NativePath(path);
    if (!tag_limits::TagReadRefusal(native).empty()) return -1;
    PrepareTagLib();
    TagLib::FileRef file(native.c_str(), true, TagLib::AudioProperties::Average);
    if (file.isNull() || !file.audioProperties()) return -1;
    const int ms = file.audioProperties()->lengthInMilliseconds();
    // Milliseconds become seconds, so 245600 reads as 245.6; zero or less gives -1.
    return ms > 0 ? ms / 1000.0 : -1;
}

}  // namespace vl
