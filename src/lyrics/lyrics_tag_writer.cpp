#include "lyrics/lyrics_tag_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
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
#include <memory>

#include "engine/input/tags.h"
#include "lyrics/lyrics_model.h"
#include "platform/files.h"
#include "platform/text.h"
#include "tag_limits.h"
#include "ui/playlist_files.h"

namespace vl {

namespace {

enum class Kind { kNone, kMpeg, kFlac, kOgg, kOpus, kMp4, kApe, kWavPack };

Kind KindOf(const std::wstring& path) {
    const std::wstring name = LowerPath(BaseName(path));
    const size_t dot = name.find_last_of(L'.');
    if (dot == std::wstring::npos) return Kind::kNone;
    const std::wstring ext = name.substr(dot + 1);
    if (ext == L"mp3" || ext == L"mp2") return Kind::kMpeg;
    if (ext == L"flac") return Kind::kFlac;
    if (ext == L"ogg" || ext == L"oga") return Kind::kOgg;
    if (ext == L"opus") return Kind::kOpus;
    if (ext == L"m4a" || ext == L"mp4" || ext == L"m4b") return Kind::kMp4;
    if (ext == L"ape") return Kind::kApe;
    if (ext == L"wv") return Kind::kWavPack;
    return Kind::kNone;
}

TagLib::String Text(const std::wstring& s) { return TagLib::String(s); }

// The file as TagLib's class for its kind, or null when that class does not take it as valid.
// An Ogg file is Vorbis or Opus.
std::unique_ptr<TagLib::File> Open(Kind kind, const std::string& path) {
    std::unique_ptr<TagLib::File> file;
    switch (kind) {
        case Kind::kMpeg: file = std::make_unique<TagLib::MPEG::File>(path.c_str(), true); break;
        case Kind::kFlac: file = std::make_unique<TagLib::FLAC::File>(path.c_str(), true); break;
        case Kind::kOgg:
            file = std::make_unique<TagLib::Ogg::Vorbis::File>(path.c_str(), true);
            if (!file->isValid()) file = std::make_unique<TagLib::Ogg::Opus::File>(path.c_str(), true);
            break;
        case Kind::kOpus: file = std::make_unique<TagLib::Ogg::Opus::File>(path.c_str(), true); break;
        case Kind::kMp4: file = std::make_unique<TagLib::MP4::File>(path.c_str(), true); break;
        case Kind::kApe: file = std::make_unique<TagLib::APE::File>(path.c_str(), true); break;
        case Kind::kWavPack: file = std::make_unique<TagLib::WavPack::File>(path.c_str(), true); break;
        case Kind::kNone: break;
    }
    if (!file || !file->isValid() || !file->audioProperties()) return nullptr;
    return file;
}

// The timed lines of the lyrics for SYLT (none for lyrics without times).
TagLib::ID3v2::SynchronizedLyricsFrame::SynchedTextList TimedLines(const std::wstring& lrcText) {
    TagLib::ID3v2::SynchronizedLyricsFrame::SynchedTextList out;
    LyricsModel model;
    model.LoadText(lrcText);
    if (!model.IsLoaded() || model.IsUnsynced()) return out;
    for (int i = 0; i < model.GetTagCount(); ++i) {
        const LyricTag& tag = model.GetTag(i);
        if (tag.time >= kLyricEndTime) continue;
        const double ms = std::round(std::max(0.0, tag.time) * 1000.0);
        std::wstring text = model.GetLine(tag.lineIndex).text;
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
        return mpeg->save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, version, TagLib::File::DoNotDuplicate);
    }
    TagLib::Ogg::XiphComment* comment = nullptr;
    if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(&file)) comment = flac->xiphComment(true);
    else if (auto* vorbis = dynamic_cast<TagLib::Ogg::Vorbis::File*>(&file)) comment = vorbis->tag();
    else if (auto* opus = dynamic_cast<TagLib::Ogg::Opus::File*>(&file)) comment = opus->tag();
    if (comment) {
        comment->addField("LYRICS", text, true);
        return file.save();
    }
    if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(&file)) {
        if (!mp4->tag()) return false;
        mp4->tag()->setItem(TagLib::String("\xA9lyr", TagLib::String::Latin1), TagLib::MP4::Item(TagLib::StringList(text)));
        return file.save();
    }
    TagLib::APE::Tag* ape = nullptr;
    if (auto* a = dynamic_cast<TagLib::APE::File*>(&file)) ape = a->APETag(true);
    else if (auto* w = dynamic_cast<TagLib::WavPack::File*>(&file)) ape = w->APETag(true);
    if (!ape) return false;
    ape->addValue("Lyrics", text, true);
    return file.save();
}

struct AudioShape {
    int ms = 0, rate = 0, channels = 0;
    bool operator==(const AudioShape& o) const { return ms == o.ms && rate == o.rate && channels == o.channels; }
};

AudioShape ShapeOf(TagLib::File& file) {
    const TagLib::AudioProperties* p = file.audioProperties();
    return AudioShape{p->lengthInMilliseconds(), p->sampleRate(), p->channels()};
}

std::string Why(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Copies the open file in to a new file out (already created); false with why on a failed
// read or write (a full disk among them).
bool CopyBytes(int in, int out, std::string& why) {
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = read(in, buffer, sizeof(buffer));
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
    if (fsync(out) != 0) return why = Why("the copy cannot be written"), false;
    return true;
}

}  // namespace

bool CanWriteLyricsTags(const std::wstring& musicPath) { return KindOf(musicPath) != Kind::kNone; }

bool WriteLyricsIntoTags(const std::wstring& musicPath, const std::wstring& lrcText, std::string* error) {
    std::string why;
    auto fail = [&error](const std::string& reason) {
        if (error) *error = reason;
        return false;
    };
    const Kind kind = KindOf(musicPath);
    if (kind == Kind::kNone) return fail("lyrics are written only into MP3, FLAC, Ogg, Opus, MP4, APE and WavPack files");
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
        std::unique_ptr<TagLib::File> original = Open(kind, path);
        if (!original) return fail("TagLib does not take it as a valid file of its kind");
        if (original->readOnly()) return fail("the file cannot be written");
        shape = ShapeOf(*original);
    }

    const int in = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return fail(Why("the file cannot be read"));
    std::string temp = dir + "/." + NativePath(BaseName(WidePath(path))) + ".lyrics-XXXXXX";
    const int out = mkstemp(temp.data());
    if (out < 0) {
        close(in);
        return fail(Why("no copy can be made beside it"));
    }
    bool ok = CopyBytes(in, out, why);
    close(in);
    if (ok) {
        std::unique_ptr<TagLib::File> copy = Open(kind, temp);
        if (!copy || !PutLyrics(*copy, lrcText)) {
            ok = false;
            why = "TagLib could not write its tags (is the disk full?)";
        }
    }
    if (ok) {
        // What was written must read back: the same audio, the lyrics as given.
        std::unique_ptr<TagLib::File> check = Open(kind, temp);
        if (!check || !(ShapeOf(*check) == shape) || check->properties()["LYRICS"].toString() != Text(lrcText)) {
            ok = false;
            why = "the written file did not read back as it should; the song is left as it was";
        }
    }
    if (ok) {
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        if ((fchown(out, st.st_uid, st.st_gid) != 0 && (st.st_uid != geteuid() || fchown(out, geteuid(), st.st_gid) != 0)) ||
            fchmod(out, st.st_mode & 07777) != 0) {
            ok = false;
            why = Why("its owner and permissions could not be kept");
        } else if (fsync(out) != 0 || futimens(out, times) != 0) {
            ok = false;
            why = Why("the copy cannot be written");
        }
    }
    if (close(out) != 0 && ok) {
        ok = false;
        why = Why("the copy cannot be written");
    }
    if (ok && rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        why = Why("the copy cannot replace the file");
    }
    if (!ok) {
        unlink(temp.c_str());
        return fail(why);
    }
    const int folder = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return true;
}

}  // namespace vl
