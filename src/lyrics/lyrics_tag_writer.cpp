/*
 * Writes LRC text into a song's own tags without editing the song in place. After checks on the
 * path, permissions and format, the file is copied beside itself and TagLib writes the lyrics into
 * the copy. The copy is then read back and compared, given the original's owner, mode and times,
 * and renamed over the original. Any failure removes the copy, leaves the song as it was, and
 * reports a reason through the optional error string. PutLyrics chooses the tag and field by
 * TagLib's file class, TimedLines builds a synchronized ID3v2 frame from the text, and
 * CanWriteLyricsTags decides from the extension alone.
 */
#include "lyrics/lyrics_tag_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/synchronizedlyricsframe.h>
#include <taglib/tpropertymap.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/input/file_formats.h"
#include "engine/input/tags.h"
#include "lyrics/lyrics_model.h"
#include "platform/files.h"
#include "platform/text.h"
#include "tag_limits.h"

namespace vl {

namespace {

// Where the file's tags take lyrics, by its extension (the format table says).
LyricsTag LyricsTagOf(const std::wstring& path) {
    // The extension is the text after the last dot of the base name, so "a.b.mp3" gives "mp3" and
    // a dot in a folder name is ignored; a name with no dot gives kNone.
    const std::wstring name = BaseName(path);
    const size_t dot = name.find_last_of(L'.');
    return dot == std::wstring::npos ? LyricsTag::kNone : LyricsTagOfExtension(name.substr(dot + 1));
}

TagLib::String Text(const std::wstring& s) { return TagLib::String(s); }

// The file as TagLib's class for it (by the name, then by the content), or a null reference when
// none takes it as valid.
TagLib::FileRef Open(const std::string& path) {
    TagLib::FileRef ref(path.c_str(), true);
    // A file without audio properties is also refused, which lets ShapeOf read the properties
    // without a null check.
    if (ref.isNull() || !ref.file()->isValid() || !ref.audioProperties()) return TagLib::FileRef();
    return ref;
}

// Whether PutLyrics knows where this class of file keeps lyrics.
bool TakesLyrics(TagLib::File& file) {
    // A file whose extension is listed but which TagLib opens as some other class is refused by
    // this check.
    return dynamic_cast<TagLib::MPEG::File*>(&file) || dynamic_cast<TagLib::FLAC::File*>(&file) ||
           dynamic_cast<TagLib::Ogg::Vorbis::File*>(&file) || dynamic_cast<TagLib::Ogg::Opus::File*>(&file) ||
           dynamic_cast<TagLib::MP4::File*>(&file) || dynamic_cast<TagLib::APE::File*>(&file) ||
           dynamic_cast<TagLib::WavPack::File*>(&file);
}

std::string OnlyInto() {
    std::string names;
    const std::vector<std::string> all = LyricsTagFormatNames();
    // Joins the format names as "a, b and c": ", " before each middle name and " and " before the
    // last one.
    for (size_t i = 0; i < all.size(); ++i) names += (i == 0 ? "" : i + 1 == all.size() ? " and " : ", ") + all[i];
    return "lyrics are written only into " + names + " files";
}

// The timed lines of the lyrics for SYLT (none for lyrics without times).
TagLib::ID3v2::SynchronizedLyricsFrame::SynchedTextList TimedLines(const std::wstring& lrcText) {
    TagLib::ID3v2::SynchronizedLyricsFrame::SynchedTextList out;
    LyricsModel model;
    model.LoadText(lrcText);
    // Lyrics without times, or lyrics that fail to load, give an empty list, and then no SYLT
    // frame is written.
    if (!model.IsLoaded() || model.IsUnsynced()) return out;
    for (int i = 0; i < model.GetTagCount(); ++i) {
        const LyricTag& tag = model.GetTag(i);
        // Tags at kLyricEndTime or later are left out. Negative times become 0, and seconds become
        // rounded milliseconds (12.3456 s gives 12346), capped at UINT_MAX.
        if (tag.time >= kLyricEndTime) continue;
        const double ms = std::round(std::max(0.0, tag.time) * 1000.0);
        std::wstring text = model.GetLine(tag.lineIndex).text;
        // A line holding a single space is written as empty text.
        if (text == L" ") text.clear();
        out.append(TagLib::ID3v2::SynchronizedLyricsFrame::SynchedText(
            static_cast<unsigned int>(std::min(ms, static_cast<double>(UINT_MAX))), Text(text)));
    }
    return out;
}

// Puts the lyrics into the tags of the open file and saves it.
bool PutLyrics(TagLib::File& file, const std::wstring& lrcText) {
    const TagLib::String text = Text(lrcText);
    if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(&file)) {
        TagLib::ID3v2::Tag* tag = mpeg->ID3v2Tag(true);
        // All old lyrics frames are removed first, so the tag ends up with one USLT frame holding
        // the full text and at most one SYLT frame.
        tag->removeFrames("SYLT");
        tag->removeFrames("USLT");
        auto* uslt = new TagLib::ID3v2::UnsynchronizedLyricsFrame(TagLib::String::UTF16);
        uslt->setLanguage("XXX");
        uslt->setText(text);
        tag->addFrame(uslt);
        TagLib::ID3v2::SynchronizedLyricsFrame::SynchedTextList lines = TimedLines(lrcText);
        if (!lines.isEmpty()) {
            auto* sylt = new TagLib::ID3v2::SynchronizedLyricsFrame(TagLib::String::UTF16);
            sylt->setLanguage("XXX");
            sylt->setTimestampFormat(TagLib::ID3v2::SynchronizedLyricsFrame::AbsoluteMilliseconds);
            sylt->setType(TagLib::ID3v2::SynchronizedLyricsFrame::Lyrics);
            sylt->setSynchedText(lines);
            tag->addFrame(sylt);
        }
        // The tag keeps its version (a 2.3 tag is read by more players than 2.4); the other
        // tags of the file stay as they are.
        const auto version = tag->header()->majorVersion() == 3 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4;
        // Only the ID3v2 tag is saved; no other tags are stripped, and the tag is not copied into
        // other tag types.
        return mpeg->save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, version, TagLib::File::DoNotDuplicate);
    }
    TagLib::Ogg::XiphComment* comment = nullptr;
    if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(&file)) comment = flac->xiphComment(true);
    else if (auto* vorbis = dynamic_cast<TagLib::Ogg::Vorbis::File*>(&file)) comment = vorbis->tag();
    else if (auto* opus = dynamic_cast<TagLib::Ogg::Opus::File*>(&file)) comment = opus->tag();
    if (comment) {
        // The true argument replaces any existing LYRICS values instead of adding another one.
        comment->addField("LYRICS", text, true);
        return file.save();
    }
    if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(&file)) {
        if (!mp4->tag()) return false;
        // The item name is built from Latin-1 so that the 0xA9 byte stays a single character.
        mp4->tag()->setItem(TagLib::String("\xA9lyr", TagLib::String::Latin1), TagLib::MP4::Item(TagLib::StringList(text)));
        return file.save();
    }
    TagLib::APE::Tag* ape = nullptr;
    if (auto* a = dynamic_cast<TagLib::APE::File*>(&file)) ape = a->APETag(true);
    else if (auto* w = dynamic_cast<TagLib::WavPack::File*>(&file)) ape = w->APETag(true);
    if (!ape) return false;
    // APE and WavPack files both use the APE tag, which is created when missing; the new value
    // replaces any old Lyrics item.
    ape->addValue("Lyrics", text, true);
    return file.save();
}

// The length, sample rate and channel count, compared before and after the write to check that the
// audio is unchanged.
struct AudioShape {
    int ms = 0, rate = 0, channels = 0;
    bool operator==(const AudioShape& o) const { return ms == o.ms && rate == o.rate && channels == o.channels; }
};

AudioShape ShapeOf(TagLib::File& file) {
    const TagLib::AudioProperties* p = file.audioProperties();
    return AudioShape{p->lengthInMilliseconds(), p->sampleRate(), p->channels()};
}

// Reads errno, so it must be called right after the failing call.
std::string Why(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Copies the open file in to a new file out (already created); false with why on a failed
// read or write (a full disk among them).
bool CopyBytes(int in, int out, std::string& why) {
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = read(in, buffer, sizeof(buffer));
        // An interrupted read or write is retried, and a short write loops until the whole chunk
        // has been written.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return why = Why("the file cannot be read"), false;
        if (n == 0) break;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) return why = Why("the copy cannot be written"), false;
            done += w;
        }
    }
    // The copied bytes are synced before the copy is opened for editing.
    if (fsync(out) != 0) return why = Why("the copy cannot be written"), false;
    return true;
}

}  // namespace

bool CanWriteLyricsTags(const std::wstring& musicPath) { return LyricsTagOf(musicPath) != LyricsTag::kNone; }

bool WriteLyricsIntoTags(const std::wstring& musicPath, const std::wstring& lrcText, std::string* error) {
    std::string why;
    auto fail = [&error](const std::string& reason) {
        if (error) *error = reason;
        return false;
    };
    if (!CanWriteLyricsTags(musicPath)) return fail(OnlyInto());
    // The resolved path is used so that, when the song is reached through a symbolic link, the
    // file it points to is replaced and the link stays.
    char* resolved = realpath(NativePath(musicPath).c_str(), nullptr);
    if (!resolved) return fail(Why("the file cannot be found"));
    const std::string path = resolved;
    std::free(resolved);
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return fail("the song is not a regular file");
    // A file without write permission is read-only to us even where the system would let us.
    if ((st.st_mode & 0222) == 0) return fail("the file is read-only");
    if (access(path.c_str(), W_OK) != 0) return fail(Why("the file cannot be written"));
    const std::string dir = NativePath(DirName(WidePath(path)));
    if (access(dir.c_str(), W_OK) != 0) return fail(Why("its folder cannot be written (the file is replaced by a new copy)"));
    const std::string refusal = tag_limits::TagReadRefusal(path);
    if (!refusal.empty()) return fail("its tags cannot be read safely: " + refusal);

    PrepareTagLib();
    AudioShape shape;
    {
        TagLib::FileRef original = Open(path);
        if (original.isNull()) return fail("TagLib does not take it as a valid file of its kind");
        if (!TakesLyrics(*original.file())) return fail(OnlyInto());
        if (original.file()->readOnly()) return fail("the file cannot be written");
        shape = ShapeOf(*original.file());
    }

    const int in = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return fail(Why("the file cannot be read"));
    // The copy ends in the song's own name, so that TagLib takes it for the same kind.
    const std::string name = NativePath(BaseName(WidePath(path)));
    // mkstemps fills in the six X's and keeps a suffix of name.size()+1 characters, a '-' plus the
    // name. For "a.mp3" the copy looks like "dir/.a.mp3.lyrics-Q3x9Zk-a.mp3", hidden by its
    // leading dot and in the same folder, so rename can replace the song.
    std::string temp = dir + "/." + name + ".lyrics-XXXXXX-" + name;
    const int out = mkstemps(temp.data(), static_cast<int>(name.size() + 1));
    if (out < 0) {
        close(in);
        return fail(Why("no copy can be made beside it"));
    }
    bool ok = CopyBytes(in, out, why);
    close(in);
    if (ok) {
        TagLib::FileRef copy = Open(temp);
        if (copy.isNull() || !PutLyrics(*copy.file(), lrcText)) {
            ok = false;
            why = "TagLib could not write its tags (is the disk full?)";
        }
    }
    if (ok) {
        // What was written must read back: the same audio, the lyrics as given.
        TagLib::FileRef check = Open(temp);
        if (check.isNull() || !(ShapeOf(*check.file()) == shape) ||
            check.file()->properties()["LYRICS"].toString() != Text(lrcText)) {
            ok = false;
            why = "the written file did not read back as it should; the song is left as it was";
        }
    }
    if (ok) {
        // The times are set last, after the final sync, so that no later write to the copy changes
        // them.
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        // The owner and group are copied, with a second attempt when the song belongs to the
        // effective user. The mode keeps the setuid, setgid and sticky bits (07777).
        if ((fchown(out, st.st_uid, st.st_gid) != 0 && (st.st_uid != geteuid() || fchown(out, geteuid(), st.st_gid) != 0)) ||
            fchmod(out, st.st_mode & 07777) != 0) {
            ok = false;
            why = Why("its owner and permissions could not be kept");
        } else if (fsync(out) != 0 || futimens(out, times) != 0) {
            ok = false;
            why = Why("the copy cannot be written");
        }
    }
    // A failing close can report a delayed write error, so it also stops the replacement.
    if (close(out) != 0 && ok) {
        ok = false;
        why = Why("the copy cannot be written");
    }
    // rename swaps the copy in as one step, so readers see either the old file or the new one.
    if (ok && rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        why = Why("the copy cannot replace the file");
    }
    if (!ok) {
        // On any failure only the copy is removed; the song itself has not been touched.
        unlink(temp.c_str());
        return fail(why);
    }
    // The folder is synced so that the rename reaches the disk; a failure here is ignored because
    // the song has already been replaced.
    const int folder = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return true;
}

}  // namespace vl
