// Tags of MPEG files as files carry them today: an ID3v2 (2.2 to 2.4) or APE tag through
// TagLib, in the tag's own text encoding; ID3v1 by its own reader, alone or filling the fields
// the richer tag leaves empty.
#include <taglib/apetag.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mpegfile.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/tdebuglistener.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tpropertymap.h>

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/input/ape_legacy_texts.h"
#include "engine/input/file_reader.h"
#include "engine/input/mpeg_frames.h"
#include "engine/input/tags.h"
#include "platform/legacy_text.h"
#include "platform/text.h"
#include "tag_limits.h"

namespace vl {

namespace {

class QuietListener : public TagLib::DebugListener {
public:
    void printMessage(const TagLib::String&) override {}
};

TagLib::String TagLibText(const std::wstring& text) { return TagLib::String(WideToUtf8(text), TagLib::String::UTF8); }

// The texts of one tag read together (OneLegacyCharset): what they hold, and, on the second
// reading, the encoding they hold it in.
struct LegacySession {
    std::string sample;
    std::string charset;
};
thread_local LegacySession* t_session = nullptr;

// Texts that name no encoding, as their bytes say.
TagLib::String ParseLegacy(const TagLib::ByteVector& data) {
    std::string bytes(data.data(), data.size());
    while (!bytes.empty() && bytes.back() == 0) bytes.pop_back();
    if (t_session && !t_session->charset.empty() && !IsValidUtf8(bytes))
        return TagLibText(CharsetToWide(t_session->charset, bytes));
    if (t_session) t_session->sample += bytes + " ";
    return TagLibText(TagTextToWide(bytes));
}

class Latin1Frames : public TagLib::ID3v2::Latin1StringHandler {
public:
    TagLib::String parse(const TagLib::ByteVector& data) const override { return ParseLegacy(data); }
};

class InfoTexts : public TagLib::RIFF::Info::StringHandler {
public:
    TagLib::String parse(const TagLib::ByteVector& data) const override { return ParseLegacy(data); }
};

// "17", "(17)" and "(17)Rock" name genre 17 of the table; any other text is the genre itself.
std::wstring GenreText(const std::wstring& raw) {
    size_t start = !raw.empty() && raw[0] == L'(' ? 1 : 0;
    size_t end = start;
    while (end < raw.size() && end - start < 4 && std::iswdigit(raw[end])) ++end;
    bool closed = start == 0 ? end == raw.size() : end < raw.size() && raw[end] == L')';
    if (end > start && closed) {
        if (const wchar_t* name = GenreName(std::stoi(raw.substr(start, end - start)))) return name;
        if (start == 0 || end + 1 == raw.size()) return std::wstring();
        return raw.substr(end + 1);
    }
    return raw;
}

std::wstring Id3v2Genre(TagLib::ID3v2::Tag& tag) {
    const TagLib::ID3v2::FrameList& frames = tag.frameListMap()["TCON"];
    if (frames.isEmpty()) return std::wstring();
    auto* text = dynamic_cast<TagLib::ID3v2::TextIdentificationFrame*>(frames.front());
    if (!text) return std::wstring();
    for (const TagLib::String& field : text->fieldList()) {
        std::wstring genre = GenreText(field.toWString());
        if (!genre.empty()) return genre;
    }
    return std::wstring();
}

void FillGaps(TagInfo& tags, const TagInfo& from) {
    auto fill = [](std::wstring& dest, const std::wstring& src) {
        if (dest.empty()) dest = src;
    };
    fill(tags.title, from.title);
    fill(tags.artist, from.artist);
    fill(tags.album, from.album);
    fill(tags.comment, from.comment);
    fill(tags.genre, from.genre);
    if (tags.year == 0) tags.year = from.year;
    if (tags.track == 0) tags.track = from.track;
}

uint32_t BigEndian(const TagLib::ByteVector& b, unsigned at, bool syncsafe) {
    uint32_t v = 0;
    for (unsigned i = 0; i < 4; ++i) v = syncsafe ? v << 7 | (b[at + i] & 0x7F) : v << 8 | static_cast<uint8_t>(b[at + i]);
    return v;
}

// A frame that holds nothing, or less than the data length its 2.4 flags announce (four bytes):
// TagLib stops reading the tag at the first such frame, and writers leave them (an encoder
// field with no text) first.
bool HollowFrame(const TagLib::ByteVector& header, int version, uint32_t size) {
    return size == 0 || (version == 4 && (header[9] & 0x01) && size < 4);
}

// Whether the tag at the file's start has a hollow frame. The walk reads only the frame
// headers; a 2.3 tag under unsynchronisation is not walked.
bool HasHollowFrame(TagLib::File& file, int version, uint8_t flags, uint32_t body) {
    if (version == 3 && (flags & 0x80)) return false;
    uint32_t pos = 10;
    if (flags & 0x40) {  // the frames follow the extended header
        file.seek(10);
        const TagLib::ByteVector size = file.readBlock(4);
        if (size.size() < 4) return false;
        pos += version == 4 ? BigEndian(size, 0, true) : 4 + BigEndian(size, 0, false);
    }
    while (pos + 10 <= 10 + body) {
        file.seek(pos);
        const TagLib::ByteVector header = file.readBlock(10);
        if (header.size() < 10 || header[0] == 0) return false;  // the padding
        const uint32_t size = BigEndian(header, 4, version == 4);
        if (HollowFrame(header, version, size)) return true;
        if (size > body - pos) return false;
        pos += 10 + size;
    }
    return false;
}

// A tag (its header and frames, no extended header) with the hollow frames left out; the rest,
// from the padding or a frame whose size runs past the tag, as it stands.
TagLib::ByteVector WithoutHollowFrames(const TagLib::ByteVector& tag, int version) {
    TagLib::ByteVector out = tag.mid(0, 10);
    uint32_t pos = 10;
    while (pos + 10 <= tag.size() && tag[pos] != 0) {
        const uint32_t size = BigEndian(tag, pos + 4, version == 4);
        if (size > tag.size() - pos - 10) break;
        if (!HollowFrame(tag.mid(pos, 10), version, size)) out.append(tag.mid(pos, 10 + size));
        pos += 10 + size;
    }
    out.append(tag.mid(pos));
    return out;
}

// The file's leading ID3v2 tag, made plain for TagLib, which misreads some of what the
// versions allow: the extended header (2.3 counts its size without itself, 2.4 with) is taken
// out, a 2.4 footer left off and hollow frames dropped. Empty when the file has no tag TagLib
// would misread.
TagLib::ByteVector PlainId3v2(TagLib::File& file) {
    file.seek(0);
    TagLib::ByteVector tag = file.readBlock(10);
    if (tag.size() < 10 || !tag.startsWith("ID3") || tag[3] < 3 || tag[3] > 4) return {};
    for (unsigned i = 6; i < 10; ++i)
        if (tag[i] & 0x80) return {};
    const int version = tag[3];
    uint8_t flags = static_cast<uint8_t>(tag[5]);
    const uint32_t body = BigEndian(tag, 6, true);
    const bool hollow = HasHollowFrame(file, version, flags, body);
    if (!hollow && !(flags & 0x40) && !(version == 4 && (flags & 0x10))) return {};
    file.seek(10);
    tag.append(file.readBlock(body));
    if (version == 4) flags &= ~0x10;
    // A 2.3 extended header under unsynchronisation is left to TagLib.
    if ((flags & 0x40) && version >= 3 && !(version == 3 && (flags & 0x80)) && tag.size() >= 14) {
        const uint32_t extended = version == 4 ? BigEndian(tag, 10, true) : 4 + BigEndian(tag, 10, false);
        if (extended >= 6 && extended <= tag.size() - 10) {
            tag = tag.mid(0, 10) + tag.mid(10 + extended);
            flags &= ~0x40;
        }
    }
    if (hollow && !(flags & 0x40)) tag = WithoutHollowFrames(tag, version);
    tag[5] = static_cast<char>(flags);
    const uint32_t size = tag.size() - 10;
    for (int i = 0; i < 4; ++i) tag[9 - i] = static_cast<char>((size >> (7 * i)) & 0x7F);
    return tag;
}

// A year frame of version 2.3 in a 2.4 tag (TagLib reads only TDRC there).
unsigned Id3v2Year(TagLib::ID3v2::Tag& tag) {
    if (tag.year() != 0) return tag.year();
    const TagLib::ID3v2::FrameList& frames = tag.frameListMap()["TYER"];
    if (frames.isEmpty()) return 0;
    const TagLib::String text = frames.front()->toString();
    return text.size() >= 4 ? static_cast<unsigned>(std::max(0, text.substr(0, 4).toInt())) : 0;
}

bool ReadMpegTagsOnce(const std::wstring& path, TagInfo& tags);

}  // namespace

void PrepareTagLib() {
    static std::once_flag once;
    static QuietListener listener;
    static Latin1Frames latin1;
    static InfoTexts info;
    std::call_once(once, [] {
        TagLib::setDebugListener(&listener);
        TagLib::ID3v2::Tag::setLatin1StringHandler(&latin1);
        TagLib::RIFF::Info::Tag::setStringHandler(&info);
    });
}

std::wstring JoinedProperty(const TagLib::PropertyMap& properties, const char* key, const TagLib::String& fallback) {
    const auto found = properties.find(key);
    if (found == properties.end() || found->second.isEmpty()) return fallback.toWString();
    std::vector<std::wstring> values;
    for (const TagLib::String& value : found->second) values.push_back(value.toWString());
    return JoinTagValues(values);
}

bool OneLegacyCharset(const std::function<bool()>& read) {
    LegacySession session;
    LegacySession* outer = t_session;
    t_session = &session;
    bool ok = read();
    const std::string charset = session.sample.empty() ? std::string() : TagTextCharset(session.sample);
    if (!charset.empty() && charset != "UTF-8" && charset != "WINDOWS-1252") {
        session.charset = charset;
        ok = read();
    }
    t_session = outer;
    return ok;
}

bool ReadMpegTags(const std::wstring& path, TagInfo& tags) {
    return OneLegacyCharset([&] { return ReadMpegTagsOnce(path, tags); });
}

namespace {

bool ReadMpegTagsOnce(const std::wstring& path, TagInfo& tags) {
    PrepareTagLib();
    // A file TagLib cannot read within bounds keeps only its ID3v1 tag.
    if (!tag_limits::TagReadRefusal(NativePath(path)).empty()) return ReadId3v1(path, tags);
    TagLib::MPEG::File file(NativePath(path).c_str(), false);
    TagLib::Tag* rich = nullptr;
    TagLib::ID3v2::Tag* id3v2 = nullptr;
    // The ID3v2 tag is read from a plain copy of its bytes; an APE tag wherever it stands among
    // the tags at the end (TagLib looks for it only right before ID3v1).
    TagLib::ByteVectorStream plainTag{TagLib::ByteVector()};
    std::unique_ptr<TagLib::MPEG::File> plain;
    std::unique_ptr<TagLib::APE::Tag> ape;
    if (file.isValid()) {
        const TagLib::ByteVector bytes = PlainId3v2(file);
        TagLib::MPEG::File* holder = &file;
        if (!bytes.isEmpty()) {
            plainTag.writeBlock(bytes);
            plain = std::make_unique<TagLib::MPEG::File>(&plainTag, TagLib::ID3v2::FrameFactory::instance(), false);
            holder = plain.get();
        }
        if (holder->isValid() && holder->hasID3v2Tag() && !holder->ID3v2Tag()->isEmpty())
            rich = id3v2 = holder->ID3v2Tag();
        FileReader reader;
        const int64_t footer = rich || !reader.Open(path) ? -1 : FindApeFooter(reader);
        if (footer >= 0) ape = std::make_unique<TagLib::APE::Tag>(&file, static_cast<long>(footer));
        if (ape && !ape->isEmpty()) rich = ape.get();
    }
    if (!rich) return ReadId3v1(path, tags);

    tags = TagInfo{};
    // Tag::properties() is not virtual: asked of the tag's own kind, it gives every value.
    const TagLib::PropertyMap properties = id3v2 ? id3v2->properties() : ape->properties();
    tags.title = JoinedProperty(properties, "TITLE", rich->title());
    tags.artist = JoinedProperty(properties, "ARTIST", rich->artist());
    tags.album = JoinedProperty(properties, "ALBUM", rich->album());
    tags.comment = rich->comment().toWString();
    tags.genre = id3v2 ? Id3v2Genre(*id3v2) : rich->genre().toWString();
    const unsigned year = id3v2 ? Id3v2Year(*id3v2) : rich->year();
    tags.year = static_cast<int32_t>(year > 9999 ? 0 : year);
    tags.track = static_cast<int32_t>(rich->track() > 0xFFFF ? 0 : rich->track());
    if (!id3v2) MendLegacyApeTexts(path, tags);
    TagInfo v1;
    if (ReadId3v1(path, v1)) FillGaps(tags, v1);
    return true;
}

}  // namespace

}  // namespace vl
