/*
 * Finds a cover picture for a song, first among the pictures embedded in its tags and then among
 * image files in its folder. The embedded path opens the file with TagLib, picks the tag readers
 * that fit its format and feeds every picture to one Choice, which decides what ends in out. The
 * folder path tries fixed file names in a fixed order. Both accept bytes only when ImageExtension
 * recognises their format, and that format, not the file's name, sets out.extension.
 */
#include "engine/input/cover_art.h"

#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>

#include <cwctype>
#include <vector>

#include "engine/input/tags.h"
#include "platform/files.h"
#include "platform/text.h"
#include "tag_limits.h"

namespace vl {

namespace {

constexpr int kFrontCover = 3;  // the picture type of a front cover, in ID3v2 and FLAC alike

// Keeps the first picture, and replaces it once by the first front cover.
struct Choice {
    // out is written only when a picture is accepted, so when nothing is found the caller's value
    // stays as it was.
    CoverPicture& out;
    bool found = false, front = false;
    // Offers of a back cover A, a front cover B, then a front cover C keep A, then B, and ignore
    // C. A picture that is empty, too large or of an unknown format is never counted as found, so
    // a later one can still take its place.
    void Offer(const TagLib::ByteVector& data, bool isFront) {
        if (front || (found && !isFront) || data.size() == 0 || data.size() > kMaxCoverBytes) return;
        std::string bytes(data.data(), data.size());
        std::string extension = ImageExtension(bytes);
        if (extension.empty()) return;
        out.bytes = std::move(bytes);
        out.extension = std::move(extension);
        found = true;
        front = isFront;
    }
};

void FromId3v2(TagLib::ID3v2::Tag* tag, Choice& choice) {
    if (!tag) return;
    for (TagLib::ID3v2::Frame* frame : tag->frameList("APIC"))
        if (auto* picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame))
            choice.Offer(picture->picture(), picture->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover);
}

void FromFlacPictures(const TagLib::List<TagLib::FLAC::Picture*>& pictures, Choice& choice) {
    for (TagLib::FLAC::Picture* picture : pictures) choice.Offer(picture->data(), picture->type() == kFrontCover);
}

void FromApe(TagLib::APE::Tag* tag, Choice& choice) {
    if (!tag) return;
    const TagLib::APE::ItemListMap& items = tag->itemListMap();
    const auto item = items.find("COVER ART (FRONT)");
    if (item == items.end() || item->second.type() != TagLib::APE::Item::Binary) return;
    // The file's name, a zero byte, then the picture.
    const TagLib::ByteVector value = item->second.binaryData();
    // find gives -1 when the value holds no zero byte, and such an item offers nothing.
    const int zero = value.find('\0');
    if (zero >= 0) choice.Offer(value.mid(static_cast<unsigned>(zero) + 1), true);
}

void FromMp4(TagLib::MP4::Tag* tag, Choice& choice) {
    if (!tag || !tag->contains("covr")) return;
    // MP4 covers carry no picture type, so the first readable one is kept.
    for (const TagLib::MP4::CoverArt& art : tag->item("covr").toCoverArtList()) choice.Offer(art.data(), false);
}

// Folder entries are lowered before being compared with the lowercase names below, so the match
// ignores case.
std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return text;
}

}  // namespace

std::string ImageExtension(const std::string& bytes) {
    auto starts = [&bytes](const char* magic, size_t size, size_t at = 0) {
        return bytes.size() >= at + size && bytes.compare(at, size, magic, size) == 0;
    };
    if (starts("\xFF\xD8\xFF", 3)) return "jpg";
    if (starts("\x89PNG\r\n\x1A\n", 8)) return "png";
    // WebP is a RIFF container whose form type sits at byte 8.
    if (starts("RIFF", 4) && starts("WEBP", 4, 8)) return "webp";
    if (starts("GIF87a", 6) || starts("GIF89a", 6)) return "gif";
    if (starts("BM", 2) && bytes.size() > 54) return "bmp";
    return std::string();
}

bool ReadEmbeddedCover(const std::wstring& songPath, CoverPicture& out) {
    if (songPath.empty()) return false;
    const std::string native = NativePath(songPath);
    if (!tag_limits::TagReadRefusal(native).empty()) return false;
    PrepareTagLib();
    // false skips reading audio properties, since only tags are needed.
    TagLib::FileRef ref(native.c_str(), false);
    TagLib::File* file = ref.file();
    if (!file || !file->isValid()) return false;
    Choice choice{out};
    // The order of calls sets priority: for MPEG an APE front cover replaces a non-front ID3v2
    // picture, and for FLAC its picture blocks are offered before the Xiph and ID3v2 ones.
    if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(file)) {
        FromId3v2(mpeg->ID3v2Tag(), choice);
        FromApe(mpeg->APETag(), choice);
    } else if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(file)) {
        FromFlacPictures(flac->pictureList(), choice);
        if (flac->hasXiphComment()) FromFlacPictures(flac->xiphComment()->pictureList(), choice);
        FromId3v2(flac->ID3v2Tag(), choice);
    } else if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(file)) {
        FromMp4(mp4->tag(), choice);
    } else if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(file)) {
        FromId3v2(wav->ID3v2Tag(), choice);
    } else if (auto* aiff = dynamic_cast<TagLib::RIFF::AIFF::File*>(file)) {
        FromId3v2(aiff->tag(), choice);
    } else if (auto* ape = dynamic_cast<TagLib::APE::File*>(file)) {
        FromApe(ape->APETag(), choice);
    } else if (auto* wavpack = dynamic_cast<TagLib::WavPack::File*>(file)) {
        FromApe(wavpack->APETag(), choice);
    } else if (auto* xiph = dynamic_cast<TagLib::Ogg::XiphComment*>(file->tag())) {
        // Ogg Vorbis, Opus, Speex and FLAC: METADATA_BLOCK_PICTURE comments.
        FromFlacPictures(xiph->pictureList(), choice);
    }
    return choice.found;
}

bool ReadCoverBeside(const std::wstring& songPath, CoverPicture& out) {
    static const wchar_t* const kNames[] = {L"cover", L"folder", L"front", L"albumart", L"album art", L"album_art",
                                            L"albumartsmall"};
    static const wchar_t* const kExtensions[] = {L".jpg", L".jpeg", L".png", L".webp"};
    const std::wstring folder = DirName(songPath);
    // A path with no folder part gives an empty folder and no search.
    if (songPath.empty() || folder.empty()) return false;
    // By name first (cover before folder ...), then the extensions in their order.
    std::vector<std::wstring> files;
    for (const DirEntry& entry : ListDirectory(folder))
        if (!entry.isDirectory) files.push_back(entry.name);
    // Names outrank extensions: cover.png wins over folder.jpg, and cover.jpg over cover.png.
    for (const wchar_t* name : kNames) {
        for (const wchar_t* extension : kExtensions) {
            const std::wstring wanted = std::wstring(name) + extension;
            for (const std::wstring& file : files) {
                if (Lower(file) != wanted) continue;
                const std::wstring path = JoinPath(folder, file);
                const int64_t size = GetFileSize(path);
                std::string bytes;
                if (size <= 0 || size > static_cast<int64_t>(kMaxCoverBytes) || !ReadFileBytes(path, bytes, kMaxCoverBytes))
                    continue;
                // An entry that fails to read or is not a known image is skipped, and the search
                // goes on with the next candidate.
                std::string kind = ImageExtension(bytes);
                if (kind.empty()) continue;
                out.bytes = std::move(bytes);
                out.extension = std::move(kind);
                return true;
            }
        }
    }
    return false;
}

bool ReadCover(const std::wstring& songPath, CoverPicture& out) {
    // The folder is searched only when no embedded picture was found.
    return ReadEmbeddedCover(songPath, out) || ReadCoverBeside(songPath, out);
}

}  // namespace vl
