/*
 * Finds and loads a track's lyrics from several places: a sidecar .lrc file through LyricsModel,
 * lyrics embedded in the audio file's tags (read with TagLib), and an "Artist - Title.lrc" file in
 * a lyrics folder matched after ICU normalisation and case folding. ReadEmbedded reads the tags
 * once into an Embedded record. LoadLyricsFor first tries that record as timed lyrics and, if the
 * other sources fail, as plain text. The save-place setting decides whether the tags are tried
 * before the sidecar file. LyricsDownloadTargets and LyricsSaveTarget reuse the same naming and
 * lookup to choose where fetched lyrics go.
 */
#include "lyrics/lyrics_sources.h"

#include <taglib/fileref.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/synchronizedlyricsframe.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include "lyrics/lyrics_save_place.h"
#include "lyrics/synced_lyrics.h"
#include "engine/input/tags.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "settings/registry_keys.h"
#include "tag_limits.h"
#include "ui/playlist.h"
#include "ui/playlist_files.h"

namespace vl {

namespace {

// Embedded lyrics larger than this are not read (a hostile tag may claim anything).
constexpr size_t kMaxEmbeddedChars = kMaxLyricFileBytes;

// A name as the folder lookup compares it: NFC, then case-folded.
std::wstring FoldedName(const std::wstring& name) {
    // Each wchar_t is taken as one code point and re-encoded as UTF-16 for ICU: U+1F600 becomes
    // D83D DE00, and values above U+10FFFF become U+FFFD.
    std::u16string utf16;
    for (wchar_t c : name) {
        uint32_t u = static_cast<uint32_t>(c);
        if (u >= 0x10000 && u <= 0x10FFFF) {
            utf16 += static_cast<char16_t>(0xD800 + ((u - 0x10000) >> 10));
            utf16 += static_cast<char16_t>(0xDC00 + ((u - 0x10000) & 0x3FF));
        } else {
            utf16 += static_cast<char16_t>(u > 0xFFFF ? 0xFFFD : u);
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
    // Output buffers are three times the input plus 16 units, leaving room for the growth that
    // normalisation and case folding can cause.
    std::u16string normal(utf16.size() * 3 + 16, u'\0');
    int32_t n = U_SUCCESS(status) ? unorm2_normalize(nfc, reinterpret_cast<const UChar*>(utf16.data()),
                                                     static_cast<int32_t>(utf16.size()),
                                                     reinterpret_cast<UChar*>(&normal[0]),
                                                     static_cast<int32_t>(normal.size()), &status)
                                  : 0;
    // Any ICU failure, including a buffer that is too small, falls back to LowerPath of the raw
    // name.
    if (U_FAILURE(status)) return LowerPath(name);
    normal.resize(static_cast<size_t>(n));
    std::u16string folded(normal.size() * 3 + 16, u'\0');
    status = U_ZERO_ERROR;
    n = u_strFoldCase(reinterpret_cast<UChar*>(&folded[0]), static_cast<int32_t>(folded.size()),
                      reinterpret_cast<const UChar*>(normal.data()), static_cast<int32_t>(normal.size()),
                      U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status)) return LowerPath(name);
    folded.resize(static_cast<size_t>(n));
    std::wstring out;
    for (size_t i = 0; i < folded.size(); ++i) {
        uint32_t u = folded[i];
        // A high surrogate followed by another unit is joined back into one code point, which
        // undoes the split made above.
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < folded.size()) {
            u = 0x10000 + ((u - 0xD800) << 10) + (folded[++i] - 0xDC00u);
        }
        out += static_cast<wchar_t>(u);
    }
    return out;
}

// What a file carries: synchronized lyrics, and lyrics text with its kind.
struct Embedded {
    std::vector<TimedLine> synced;
    std::wstring text;
    LyricsSourceKind textKind = LyricsSourceKind::kNone;
};

double MsPerMpegFrame(const TagLib::MPEG::Properties* p) {
    if (!p || p->sampleRate() <= 0) return 0.0;
    // Samples per frame are 384 for layer I, 1152 for layer II or MPEG-1 layer III, and 576
    // otherwise. At 44100 Hz, 1152 samples last about 26.12 ms. The result is 0 when there are no
    // usable properties.
    int samples = p->layer() == 1 ? 384 : p->layer() == 2 || p->version() == TagLib::MPEG::Header::Version1 ? 1152 : 576;
    return samples * 1000.0 / p->sampleRate();
}

void ReadMpeg(TagLib::MPEG::File& file, Embedded& out) {
    if (!file.isValid() || !file.hasID3v2Tag()) return;
    TagLib::ID3v2::Tag* tag = file.ID3v2Tag();
    // Among the SYLT frames, the first one of content type lyrics is chosen; if there is none, the
    // first SYLT frame of any type is used.
    const TagLib::ID3v2::FrameList& sylt = tag->frameListMap()["SYLT"];
    TagLib::ID3v2::SynchronizedLyricsFrame* chosen = nullptr;
    for (TagLib::ID3v2::Frame* f : sylt) {
        auto* s = dynamic_cast<TagLib::ID3v2::SynchronizedLyricsFrame*>(f);
        if (!s) continue;
        if (!chosen) chosen = s;
        if (s->type() == TagLib::ID3v2::SynchronizedLyricsFrame::Lyrics) {
            chosen = s;
            break;
        }
    }
    if (chosen) {
        std::vector<SyncedText> entries;
        size_t chars = 0;
        for (const auto& e : chosen->synchedText()) {
            std::wstring text = e.text.toWString();
            // Characters are counted as entries are gathered. The entry that would pass
            // kMaxEmbeddedChars, and every entry after it, is dropped, while the earlier lines are
            // kept.
            chars += text.size();
            if (chars > kMaxEmbeddedChars) break;
            entries.push_back(SyncedText{e.time, std::move(text)});
        }
        // The frame's timestamp format and the frame length are both passed to ConvertSynced.
        out.synced = ConvertSynced(entries, chosen->timestampFormat(), MsPerMpegFrame(file.audioProperties()));
    }
    // Only the first USLT frame is taken; its size is checked later in ReadEmbedded.
    for (TagLib::ID3v2::Frame* f : tag->frameListMap()["USLT"]) {
        if (auto* u = dynamic_cast<TagLib::ID3v2::UnsynchronizedLyricsFrame*>(f)) {
            out.text = u->text().toWString();
            out.textKind = LyricsSourceKind::kUslt;
            break;
        }
    }
}

// The lyrics text of a tag's fields by their common names: Vorbis comments, MP4 "\xa9lyr", APE
// "Lyrics", ASF "WM/Lyrics", as TagLib names them.
void ReadLyricsField(const TagLib::PropertyMap& fields, Embedded& out) {
    // LYRICS takes precedence over UNSYNCEDLYRICS. Only the first value of the first non-empty
    // field is used, and it is marked kComment whatever the container is.
    for (const char* key : {"LYRICS", "UNSYNCEDLYRICS"}) {
        auto it = fields.find(key);
        if (it == fields.end() || it->second.isEmpty()) continue;
        out.text = it->second.front().toWString();
        out.textKind = LyricsSourceKind::kComment;
        return;
    }
}

std::wstring LyricsFolderOrDefault(const std::wstring& lyricsFolder) {
    return lyricsFolder.empty() ? DefaultLyricsFolder() : lyricsFolder;
}

Embedded ReadEmbedded(const std::wstring& musicPath) {
    PrepareTagLib();
    Embedded out;
    std::string path = NativePath(musicPath);
    // A file that the tag limits refuse is never opened and gives an empty record.
    if (!tag_limits::TagReadRefusal(path).empty()) return out;
    // TagLib tells the type by the name, and by the content where it does not know the name
    // (the player's "rmp", "mpa").
    TagLib::FileRef file(path.c_str(), true, TagLib::AudioProperties::Fast);
    if (file.isNull()) return out;
    // MPEG files are read from their ID3v2 frames; every other type is read through TagLib's
    // generic property map.
    if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(file.file())) ReadMpeg(*mpeg, out);
    else ReadLyricsField(file.file()->properties(), out);
    // Text that is too long is dropped entirely rather than cut.
    if (out.text.size() > kMaxEmbeddedChars) out.text.clear();
    return out;
}

}  // namespace

const char* LyricsSourceName(LyricsSourceKind kind) {
    switch (kind) {
        case LyricsSourceKind::kFile: return "file";
        case LyricsSourceKind::kSylt: return "sylt";
        case LyricsSourceKind::kUslt: return "uslt";
        case LyricsSourceKind::kComment: return "comment";
        case LyricsSourceKind::kFolder: return "folder";
        default: return "none";
    }
}

std::wstring DefaultLyricsFolder() { return JoinPath(GetDataDir(), L"lyrics"); }

std::wstring LyricsFolderSetting() {
    RegKey key;
    std::wstring folder;
    // A missing key or value gives an empty string, which callers replace with
    // DefaultLyricsFolder.
    if (!key.Open(HKEY_CURRENT_USER, kSettingsKey) || !key.QueryString(L"LyricsFolder", folder, 8192)) folder.clear();
    return folder;
}

std::wstring LyricsFolderFileName(const std::wstring& artists, const std::wstring& title) {
    if (artists.empty() && title.empty()) return std::wstring();
    // Only the first artist is used. A '/' is replaced so that it cannot act as a folder
    // separator: a title "Either/Or" ends the name with "Either_Or.lrc".
    std::wstring name = FirstTagValue(artists) + L" - " + title + L".lrc";
    for (auto& c : name)
        if (c == L'/') c = L'_';
    return name;
}

std::wstring FindInLyricsFolder(const std::wstring& folder, const std::wstring& name) {
    if (name.empty()) return std::wstring();
    std::wstring direct = JoinPath(folder, name);
    // The exact name is tried first, so the directory is scanned only when that fails.
    if (FileExists(direct)) return direct;
    const std::wstring wanted = FoldedName(name);
    // The first entry in listing order whose folded name matches is returned, after FileExists
    // checks it again.
    for (const DirEntry& entry : ListDirectory(folder)) {
        if (entry.isDirectory || FoldedName(entry.name) != wanted) continue;
        std::wstring path = JoinPath(folder, entry.name);
        if (FileExists(path)) return path;
    }
    return std::wstring();
}

std::vector<std::wstring> LyricsDownloadTargets(const std::wstring& musicPath, const TagInfo& tags,
                                                const std::wstring& lyricsFolder) {
    // The sidecar file always comes first; the folder target is added only when the tags give a
    // name.
    std::vector<std::wstring> targets{LyricsModel::LyricFileName(musicPath)};
    std::wstring name = LyricsFolderFileName(tags.artist, tags.title);
    if (name.empty()) return targets;
    std::wstring folder = LyricsFolderOrDefault(lyricsFolder);
    std::wstring found = FindInLyricsFolder(folder, name);
    // An existing file whose name differs only in case or normalisation is reused, so a download
    // overwrites it rather than adding a near-duplicate.
    targets.push_back(found.empty() ? JoinPath(folder, name) : found);
    return targets;
}

namespace {

// The song's own lyrics with times (SYLT, else LRC text in the tags) into model.
bool LoadTimedEmbedded(LyricsModel& model, const Embedded& embedded, const std::wstring& musicPath,
                       LyricsSource& source) {
    // A source counts only when the model then holds more than one tag. Otherwise the next source
    // is tried, and the model still holds this attempt, which the caller either clears or
    // overwrites.
    if (!embedded.synced.empty()) {
        model.LoadTimedLines(embedded.synced);
        if (model.GetTagCount() > 1) {
            source = LyricsSource{LyricsSourceKind::kSylt, musicPath};
            return true;
        }
    }
    if (!embedded.text.empty()) {
        model.LoadText(embedded.text);
        if (model.GetTagCount() > 1) {
            source = LyricsSource{embedded.textKind, musicPath};
            return true;
        }
    }
    return false;
}

}  // namespace

LyricsSource LoadLyricsFor(LyricsModel& model, const std::wstring& musicPath, const TagInfo* tags,
                           const std::wstring& lyricsFolder) {
    LyricsSource source;
    // Lyrics saved into the songs' tags only: the tags are what is kept up to date, and an
    // older lyric file beside the song does not hide them.
    const bool tagsFirst = LoadLyricsSavePlace() == LyricsSavePlace::kTags;
    Embedded embedded;
    if (tagsFirst) {
        embedded = ReadEmbedded(musicPath);
        if (LoadTimedEmbedded(model, embedded, musicPath, source)) return source;
        // The failed embedded attempt is cleared so that it does not remain if the sidecar load
        // finds nothing.
        model.Clear();
    }
    if (model.Load(musicPath)) {
        source.kind = LyricsSourceKind::kFile;
        source.path = LyricsModel::LyricFileName(musicPath);
        // A file of plain lines (lyrics a provider had without times) shows them untimed.
        std::string bytes;
        // A sidecar file with at most one tag is reloaded as plain lines. A leading FF FE marks
        // UTF-16LE, and the body after it is cut to an even length (7 bytes give a 4-byte body);
        // any other file is read as ANSI. If that gives no lines, the raw bytes are loaded again
        // through LoadBytes.
        if (model.GetTagCount() <= 1 && ReadFileBytes(source.path, bytes, kMaxLyricFileBytes)) {
            bool utf16 = bytes.size() >= 2 && bytes.compare(0, 2, "\xFF\xFE") == 0;
            model.LoadUnsynced(utf16 ? Utf16LeToWide(bytes.substr(2, (bytes.size() - 2) & ~size_t{1})) : AnsiToWide(bytes));
            if (model.GetLineCount() == 0) model.LoadBytes(bytes);
        }
        return source;
    }
    // In the default order, the tags are read only after no sidecar file has loaded.
    if (!tagsFirst) {
        embedded = ReadEmbedded(musicPath);
        if (LoadTimedEmbedded(model, embedded, musicPath, source)) return source;
    }
    // The folder is searched only when tags are given; a null tags pointer goes straight to the
    // untimed fallback.
    if (tags) {
        std::wstring found = FindInLyricsFolder(LyricsFolderOrDefault(lyricsFolder),
                                                LyricsFolderFileName(tags->artist, tags->title));
        std::string bytes;
        if (!found.empty() && ReadFileBytes(found, bytes, kMaxLyricFileBytes)) {
            model.LoadBytes(bytes);
            return LyricsSource{LyricsSourceKind::kFolder, found};
        }
    }
    // Last resort: embedded text without times, from whichever read happened above, shown as plain
    // lines.
    if (!embedded.text.empty()) {
        model.LoadUnsynced(embedded.text);
        if (model.GetLineCount() > 0) return LyricsSource{embedded.textKind, musicPath};
    }
    // When nothing is found, the model is emptied and the kNone source is returned.
    model.Clear();
    return source;
}

}  // namespace vl

namespace vl {

LyricsSource LoadLyricsFor(LyricsModel& model, const PlaylistEntry& entry, const std::wstring& lyricsFolder) {
    // The tags are copied to a local so that the overload taking a pointer can be called.
    const TagInfo tags = entry.tags;
    return LoadLyricsFor(model, entry.path, &tags, lyricsFolder);
}

std::wstring LyricsSaveTarget(const std::wstring& musicPath, const TagInfo& tags, const std::wstring& lyricsFolder) {
    for (const std::wstring& target : LyricsDownloadTargets(musicPath, tags, lyricsFolder)) {
        const std::wstring dir = DirName(target);
        // An existing writable folder is accepted, and a missing folder is created. An existing
        // folder that cannot be written moves on to the next target, and if no target works the
        // result is empty.
        if (IsWritableDirectory(dir) || (!FileExists(dir) && MakeDirectory(dir))) return target;
    }
    return std::wstring();
}

}  // namespace vl
