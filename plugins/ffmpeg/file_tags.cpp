#include "file_tags.h"

#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/fileref.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/tfilestream.h>
#include <taglib/tag.h>
#include <taglib/tdebuglistener.h>
#include <taglib/tpropertymap.h>

#include <algorithm>
#include <cwchar>
#include <memory>
#include <mutex>

#include "plugin_common.h"
#include "tag_limits.h"

namespace {

class QuietListener : public TagLib::DebugListener {
public:
    void printMessage(const TagLib::String&) override {}
};

// Damaged tags are simply not read; TagLib's reports of them stay off stderr.
void SilenceTagLib() {
    static std::once_flag once;
    static QuietListener listener;
    std::call_once(once, [] { TagLib::setDebugListener(&listener); });
}

const char* const kKeys[5] = {"TITLE", "ARTIST", "ALBUM", "COMMENT", "GENRE"};

// Every value of each key; the tag's own reading where the property map has none under that name.
void TakeTag(const TagLib::Tag& tag, const TagLib::PropertyMap& properties, FileTags& tags) {
    const TagLib::String single[5] = {tag.title(), tag.artist(), tag.album(), tag.comment(), tag.genre()};
    for (int f = 0; f < 5; ++f) {
        const auto found = properties.find(kKeys[f]);
        if (found != properties.end() && !found->second.isEmpty()) {
            for (const TagLib::String& value : found->second)
                if (!value.isEmpty()) tags.texts[f].push_back(value.toWString());
        } else if (!single[f].isEmpty()) {
            tags.texts[f].push_back(single[f].toWString());
        }
    }
    tags.year = static_cast<int32_t>(std::min(tag.year(), 9999u));
    tags.track = static_cast<int32_t>(std::min(tag.track(), 9999u));
}

// An ASF file keeps one Author in its content description; taggers put the others among its
// attributes under the same name, which TagLib does not count as artists.
void TakeMoreAuthors(TagLib::File* file, FileTags& tags) {
    auto* asf = dynamic_cast<TagLib::ASF::File*>(file);
    if (!asf || !asf->tag()) return;
    const TagLib::ASF::AttributeListMap& attributes = asf->tag()->attributeListMap();
    const auto found = attributes.find("Author");
    if (found == attributes.end()) return;
    for (const TagLib::ASF::Attribute& author : found->second) {
        const TagLib::String text = author.toString();
        if (!text.isEmpty()) tags.texts[VL_TAG_ARTIST].push_back(text.toWString());
    }
}

uint64_t LittleEndian64(const TagLib::ByteVector& bytes, unsigned at) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
    return v;
}

// A DSF file (which TagLib does not read) keeps an ID3v2 tag where its header's metadata
// pointer says; read from a copy of the tag's bytes.
bool ReadDsfTag(const std::string& path, FileTags& tags) {
    TagLib::FileStream stream(path.c_str(), true);
    if (!stream.isOpen()) return false;
    const TagLib::ByteVector head = stream.readBlock(28);
    if (head.size() < 28 || !head.startsWith("DSD ")) return false;
    const uint64_t at = LittleEndian64(head, 20);
    const long length = stream.length();
    if (at < 28 || at + 10 > static_cast<uint64_t>(length)) return false;
    stream.seek(static_cast<long>(at));
    TagLib::ByteVector tag = stream.readBlock(10);
    if (!tag.startsWith("ID3")) return false;
    // The tag's own size (syncsafe, with a footer's ten bytes at most) bounds the copy.
    unsigned long size = 10;
    for (unsigned i = 6; i < 10; ++i) size = size << 7 | (static_cast<uint8_t>(tag[i]) & 0x7F);
    tag.append(stream.readBlock(std::min<unsigned long>(size, static_cast<unsigned long>(length) - at - 10)));
    TagLib::ByteVectorStream copy(tag);
    TagLib::MPEG::File tagged(&copy, TagLib::ID3v2::FrameFactory::instance(), false);
    TagLib::ID3v2::Tag* id3 = tagged.isValid() && tagged.hasID3v2Tag() ? tagged.ID3v2Tag() : nullptr;
    if (!id3 || id3->isEmpty()) return false;
    TakeTag(*id3, id3->properties(), tags);
    return true;
}

std::wstring Joined(const std::vector<std::wstring>& values) {
    std::wstring joined;
    for (const std::wstring& value : values) {
        if (!joined.empty()) joined += L"; ";
        joined += value;
    }
    return joined;
}

}  // namespace

bool ReadFileTagsInto(const std::string& path, FileTags& tags) {
    tags = FileTags{};
    SilenceTagLib();
    if (!tag_limits::TagReadRefusal(path).empty()) return false;
    TagLib::FileRef file(path.c_str(), false);
    if (!file.isNull()) {
        if (!file.tag() || file.tag()->isEmpty()) return false;
        TakeTag(*file.tag(), file.file()->properties(), tags);
        TakeMoreAuthors(file.file(), tags);
        return true;
    }
    if (ReadDsfTag(path, tags)) return true;
    // A format TagLib does not know may still end in an APEv2 tag (TAK files carry theirs so);
    // TagLib's APE reader finds it without reading the audio.
    TagLib::APE::File ape(path.c_str(), false);
    if (!ape.isValid() || !ape.APETag() || ape.APETag()->isEmpty()) return false;
    TakeTag(*ape.APETag(), ape.APETag()->properties(), tags);
    return true;
}

void FillTagRecord(const FileTags& tags, VlTagInfo* record) {
    wchar_t* fields[5] = {record->title, record->artist, record->album, record->comment, record->genre};
    const size_t sizes[5] = {std::size(record->title), std::size(record->artist), std::size(record->album),
                             std::size(record->comment), std::size(record->genre)};
    for (int f = 0; f < 5; ++f) PutWide(fields[f], sizes[f], Joined(tags.texts[f]));
    record->year = tags.year;
    record->track = tags.track;
}

void GiveTagTexts(const FileTags& tags, VlTagTextSink sink, void* context) {
    for (int f = 0; f < 5; ++f)
        for (const std::wstring& value : tags.texts[f]) sink(context, f, value.data(), static_cast<int32_t>(value.size()));
}
