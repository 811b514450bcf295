#include "tag_limits.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "plugin_common.h"

namespace tag_limits {

namespace {

class Reader {
public:
    explicit Reader(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        struct stat st;
        size_ = fd_ >= 0 && fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : 0;
    }
    ~Reader() {
        if (fd_ >= 0) close(fd_);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    int64_t Size() const { return size_; }
    // At most n bytes at pos (fewer at the end of the file).
    std::vector<unsigned char> Read(int64_t pos, size_t n) const {
        std::vector<unsigned char> out;
        if (pos < 0 || pos >= size_) return out;
        out.resize(static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(n), size_ - pos)));
        size_t got = 0;
        while (got < out.size()) {
            const ssize_t r = pread(fd_, out.data() + got, out.size() - got, pos + static_cast<int64_t>(got));
            if (r <= 0) break;
            got += static_cast<size_t>(r);
        }
        out.resize(got);
        return out;
    }

private:
    int fd_;
    int64_t size_ = 0;
};

uint32_t Be32(const unsigned char* b) {
    return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
}
uint32_t Le32(const unsigned char* b) {
    return uint32_t{b[3]} << 24 | uint32_t{b[2]} << 16 | uint32_t{b[1]} << 8 | b[0];
}
uint32_t Syncsafe(const unsigned char* b) {
    return uint32_t{b[0] & 0x7Fu} << 21 | uint32_t{b[1] & 0x7Fu} << 14 | uint32_t{b[2] & 0x7Fu} << 7 | (b[3] & 0x7Fu);
}
// A 2.4 size as TagLib takes it: syncsafe, or plain when a byte has its high bit (some writers).
uint32_t Id3v24Size(const unsigned char* b) { return (b[0] | b[1] | b[2] | b[3]) & 0x80 ? Be32(b) : Syncsafe(b); }

std::string WithoutUnsynchronisation(const unsigned char* data, size_t size) {
    std::string out;
    out.reserve(size);
    for (size_t i = 0; i < size; ++i)
        if (!(i > 0 && data[i] == 0 && data[i - 1] == 0xFF)) out += static_cast<char>(data[i]);
    return out;
}

// The frames of one ID3v2 tag (2.3 or 2.4) as TagLib parses them: the compressed ones are
// inflated here first, within their declared size and what is left of the tag's bound, and
// chapter frames are followed into the frames they hold.
class FrameWalk {
public:
    explicit FrameWalk(int version) : version_(version) {}
    const std::string& Refusal() const { return refusal_; }

    void Frames(const unsigned char* data, size_t size, int depth) {
        size_t pos = 0;
        while (refusal_.empty() && pos < size && size - pos > 10) {
            const unsigned char* f = data + pos;
            if (f[0] == 0) return;  // padding
            if (++frames_ > kMaxFrames) {
                refusal_ = "too many ID3v2 frames";
                return;
            }
            uint32_t frameSize = version_ == 4 ? Id3v24Size(f + 4) : Be32(f + 4);
            // Some writers put 2.3 sizes in 2.4 tags: TagLib takes the plain size when only it
            // leads to a frame.
            if (version_ == 4 && frameSize > 127 && !FrameIdAt(data, size, pos + 10 + frameSize) &&
                FrameIdAt(data, size, pos + 10 + size_t{Be32(f + 4)}))
                frameSize = Be32(f + 4);
            if (frameSize == 0 || frameSize > size - pos) return;  // TagLib stops there too
            Frame(f, std::min<size_t>(frameSize, size - pos - 10), depth);
            pos += 10 + size_t{frameSize};
        }
    }

private:
    static bool FrameIdAt(const unsigned char* data, size_t size, size_t at) {
        if (at > size || size - at < 4) return false;
        return std::all_of(data + at, data + at + 4, [](unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
    }

    void Frame(const unsigned char* f, size_t size, int depth) {
        const unsigned char flags = f[9];
        const bool compressed = version_ == 4 ? flags & 0x08 : flags & 0x80;
        const bool encrypted = version_ == 4 ? flags & 0x04 : flags & 0x40;
        const bool lengthGiven = compressed || (version_ == 4 && (flags & 0x01));
        const bool nests = std::memcmp(f, "CHAP", 4) == 0 || std::memcmp(f, "CTOC", 4) == 0;
        if (!nests && !(compressed && !encrypted)) return;
        std::string body = version_ == 4 && (flags & 0x02) ? WithoutUnsynchronisation(f + 10, size)
                                                            : std::string(reinterpret_cast<const char*>(f + 10), size);
        if (lengthGiven) {
            if (body.size() < 4) return;
            const auto* declared = reinterpret_cast<const unsigned char*>(body.data());
            const size_t room = kMaxInflatedTagBytes - inflated_;
            const size_t limit = std::min<size_t>(version_ == 4 ? Syncsafe(declared) : Be32(declared), room);
            if (compressed && !encrypted) {
                std::string out;
                if (!Inflate(declared + 4, body.size() - 4, limit, nests ? &out : nullptr)) {
                    refusal_ = "a compressed ID3v2 frame inflates beyond its declared size or the tag's bound";
                    return;
                }
                body = std::move(out);
            } else {
                body.erase(0, 4);
            }
        }
        if (!nests) return;
        if (depth >= kMaxFrameDepth) {
            refusal_ = "ID3v2 chapter frames nested too deep";
            return;
        }
        // The element id, then the times (chapter) or the flags and the child ids (contents).
        size_t p = body.find('\0');
        p = p == std::string::npos ? body.size() : p + 1;
        if (f[1] == 'H') {
            p += 16;
        } else if (p + 2 <= body.size()) {
            const int children = static_cast<unsigned char>(body[p + 1]);
            p += 2;
            for (int i = 0; i < children && p < body.size(); ++i) {
                const size_t end = body.find('\0', p);
                p = end == std::string::npos ? body.size() : end + 1;
            }
        }
        if (p < body.size())
            Frames(reinterpret_cast<const unsigned char*>(body.data()) + p, body.size() - p, depth + 1);
    }

    // Inflates one zlib stream as TagLib does (until it ends or the input does), keeping what
    // comes out when out is given. False when more than limit bytes come out.
    bool Inflate(const unsigned char* data, size_t size, size_t limit, std::string* out) {
        z_stream z{};
        if (inflateInit(&z) != Z_OK) return true;
        z.next_in = const_cast<unsigned char*>(data);
        z.avail_in = static_cast<uInt>(std::min<size_t>(size, UINT32_MAX));
        unsigned char buffer[16384];
        size_t total = 0;
        bool within = true;
        for (;;) {
            z.next_out = buffer;
            z.avail_out = sizeof buffer;
            const int result = inflate(&z, Z_NO_FLUSH);
            const size_t got = sizeof buffer - z.avail_out;
            total += got;
            if (total > limit) {
                within = false;
                break;
            }
            if (out) out->append(reinterpret_cast<const char*>(buffer), got);
            if (result != Z_OK || z.avail_out != 0) break;
        }
        inflateEnd(&z);
        if (within) inflated_ += total;
        return within;
    }

    int version_;
    long frames_ = 0;
    size_t inflated_ = 0;
    std::string refusal_;
};

// The ID3v2 tag at pos, if one starts there: its refusal; end is set past it.
std::string Id3v2At(const Reader& reader, int64_t pos, int64_t* end = nullptr) {
    const std::vector<unsigned char> head = reader.Read(pos, 10);
    if (head.size() < 10 || std::memcmp(head.data(), "ID3", 3) != 0 || head[3] == 0xFF || head[4] == 0xFF ||
        ((head[6] | head[7] | head[8] | head[9]) & 0x80))
        return std::string();
    const int64_t length = 10 + int64_t{Syncsafe(head.data() + 6)};
    if (end) *end = pos + length + (head[3] == 4 && (head[5] & 0x10) ? 10 : 0);
    if (head[3] < 3 || head[3] > 4) return std::string();
    const std::vector<unsigned char> tag = reader.Read(pos, static_cast<size_t>(length));
    return Id3v2Refusal(tag.data(), tag.size());
}

// MPEG audio frame header at h: its length in bytes, 0 when it is none.
int MpegFrameLength(const unsigned char* h) {
    static const int kKbps[2][3][15] = {
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    static const int kRates[3] = {44100, 48000, 32000};
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return 0;
    const int version = (h[1] >> 3) & 3, layer = 4 - ((h[1] >> 1) & 3);
    const int bitrate = h[2] >> 4, rate = (h[2] >> 2) & 3, padding = (h[2] >> 1) & 1;
    if (version == 1 || layer == 4 || bitrate == 0 || bitrate == 15 || rate == 3) return 0;
    const int sampleRate = kRates[rate] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    const int kbps = kKbps[version == 3 ? 0 : 1][layer - 1][bitrate];
    if (layer == 1) return (12000 * kbps / sampleRate + padding) * 4;
    return (layer == 3 && version != 3 ? 72000 : 144000) * kbps / sampleRate + padding;
}

// Three frames in a row at pos, alike in version, layer and rate: the audio of an MPEG file.
bool MpegFramesAt(const Reader& reader, int64_t pos) {
    uint32_t first = 0;
    for (int i = 0; i < 3; ++i) {
        const std::vector<unsigned char> h = reader.Read(pos, 4);
        const int length = h.size() == 4 ? MpegFrameLength(h.data()) : 0;
        if (length == 0 || (i > 0 && (Be32(h.data()) & 0xFFFE0C00u) != first)) return false;
        first = Be32(h.data()) & 0xFFFE0C00u;
        pos += length;
    }
    return true;
}

// TagLib's MPEG reader takes an ID3v2 tag anywhere before the first frames: every tag between
// start and the audio (or limit) is checked.
std::string Id3v2BeforeAudio(const Reader& reader, int64_t start, int64_t limit) {
    constexpr size_t kBlock = 65536;
    for (int64_t block = start; block < limit; block += kBlock) {
        const std::vector<unsigned char> bytes = reader.Read(block, kBlock + 3);
        for (size_t i = 0; i + 3 < bytes.size() && i < kBlock; ++i) {
            if (bytes[i] == 'I' && bytes[i + 1] == 'D' && bytes[i + 2] == '3') {
                std::string refusal = Id3v2At(reader, block + static_cast<int64_t>(i));
                if (!refusal.empty()) return refusal;
            } else if (bytes[i] == 0xFF && (bytes[i + 1] & 0xE0) == 0xE0 &&
                       MpegFramesAt(reader, block + static_cast<int64_t>(i))) {
                return std::string();
            }
        }
    }
    return std::string();
}

// The MP4 atom tree as TagLib walks it: into the containers, by recursion.
class AtomWalk {
public:
    explicit AtomWalk(const Reader& reader) : reader_(reader) {}
    const std::string& Refusal() const { return refusal_; }

    void Walk() {
        bool stop = false;
        for (int64_t pos = 0; pos < reader_.Size() && !stop && refusal_.empty();) pos = Atom(pos, 0, stop);
    }

private:
    // The position after the atom at pos; stop when TagLib would give up reading there.
    int64_t Atom(int64_t pos, int depth, bool& stop) {
        const std::vector<unsigned char> h = reader_.Read(pos, 16);
        if (h.size() < 8) return stop = true, reader_.Size();
        uint64_t length = Be32(h.data());
        int64_t header = 8;
        if (length == 0) {
            length = static_cast<uint64_t>(reader_.Size() - pos);
        } else if (length == 1) {
            if (h.size() < 16) return stop = true, reader_.Size();
            length = uint64_t{Be32(h.data() + 8)} << 32 | Be32(h.data() + 12);
            header = 16;
        }
        if (length < 8 || length > static_cast<uint64_t>(INT64_MAX - pos)) return stop = true, reader_.Size();
        if (++atoms_ > kMaxAtoms) {
            refusal_ = "too many MP4 atoms";
            return reader_.Size();
        }
        const int64_t end = pos + static_cast<int64_t>(length);
        static const char* const kContainers[] = {"moov", "udta", "mdia", "meta", "ilst", "stbl",
                                                  "minf", "moof", "traf", "trak", "stsd"};
        const unsigned char* name = h.data() + 4;
        const auto isName = [name](const char* n) { return std::memcmp(name, n, 4) == 0; };
        if (std::none_of(std::begin(kContainers), std::end(kContainers), isName)) return end;
        if (depth + 1 >= kMaxAtomDepth) {
            refusal_ = "MP4 atoms nested too deep";
            return reader_.Size();
        }
        int64_t child = pos + header;
        if (isName("stsd")) {
            child += 8;
        } else if (isName("meta")) {
            // A full atom (version and flags first) unless a known child follows at once.
            const std::vector<unsigned char> next = reader_.Read(child, 8);
            const bool bare = next.size() == 8 && std::any_of(std::begin(kBareMetaChildren), std::end(kBareMetaChildren),
                                                              [&next](const char* n) { return std::memcmp(next.data() + 4, n, 4) == 0; });
            if (!bare) child += 4;
        }
        while (child < end && refusal_.empty()) {
            bool childStop = false;
            child = Atom(child, depth + 1, childStop);
            if (childStop) break;
        }
        return child;
    }

    static constexpr const char* kBareMetaChildren[] = {"hdlr", "ilst", "mhdr", "ctry", "lang"};
    const Reader& reader_;
    long atoms_ = 0;
    std::string refusal_;
};

// The chunks of a RIFF (WAV) or AIFF file: their number, and the ID3v2 tag one may hold.
std::string Chunks(const Reader& reader, bool bigEndian) {
    long count = 0;
    for (int64_t pos = 12; pos + 8 <= reader.Size();) {
        const std::vector<unsigned char> h = reader.Read(pos, 8);
        const int64_t size = bigEndian ? Be32(h.data() + 4) : Le32(h.data() + 4);
        if (++count > kMaxChunks) return "too many RIFF chunks";
        if (std::memcmp(h.data(), "ID3 ", 4) == 0 || std::memcmp(h.data(), "id3 ", 4) == 0) {
            std::string refusal = Id3v2At(reader, pos + 8);
            if (!refusal.empty()) return refusal;
        }
        pos += 8 + size + (size & 1);
    }
    return std::string();
}

}  // namespace

std::string Id3v2Refusal(const unsigned char* tag, size_t size) {
    if (size < 10 || std::memcmp(tag, "ID3", 3) != 0 || tag[3] < 3 || tag[3] > 4) return std::string();
    const int version = tag[3];
    const unsigned char flags = tag[5];
    std::string plain;
    const unsigned char* body = tag + 10;
    size_t bodySize = std::min<size_t>(size - 10, Syncsafe(tag + 6));
    if (version == 3 && (flags & 0x80)) {
        plain = WithoutUnsynchronisation(body, bodySize);
        body = reinterpret_cast<const unsigned char*>(plain.data());
        bodySize = plain.size();
    }
    // With an extended header the frames start after it: where TagLib puts that (it reads the
    // size as 2.4 has it) and where 2.3 does.
    std::vector<size_t> starts = {0};
    if ((flags & 0x40) && bodySize >= 4) starts = {Syncsafe(body), version == 3 ? 4 + size_t{Be32(body)} : 0};
    for (size_t start : starts) {
        if (start >= bodySize) continue;
        FrameWalk walk(version);
        walk.Frames(body + start, bodySize - start, 0);
        if (!walk.Refusal().empty()) return walk.Refusal();
    }
    return std::string();
}

std::string TagReadRefusal(const std::string& path) {
    const Reader reader(path);
    const std::vector<unsigned char> head = reader.Read(0, 12);
    if (head.size() < 12) return std::string();
    int64_t audio = 0;
    std::string refusal = Id3v2At(reader, 0, &audio);
    if (!refusal.empty()) return refusal;
    // TagLib takes files of these names as MPEG whatever they hold; others only when frames
    // follow at once.
    const std::string ext = LowerExtension(path);
    const bool mpegName = OneOf(ext, {"mp3", "mp2", "mpa", "rmp", "aac"});
    refusal = Id3v2BeforeAudio(reader, std::max<int64_t>(audio, 0), mpegName ? reader.Size() : audio + 4096);
    if (!refusal.empty()) return refusal;
    if (std::memcmp(head.data() + 4, "ftyp", 4) == 0 || OneOf(ext, {"m4a", "m4b", "m4p", "m4r", "m4v", "mp4", "3g2", "aac"})) {
        AtomWalk walk(reader);
        walk.Walk();
        if (!walk.Refusal().empty()) return walk.Refusal();
    }
    if (std::memcmp(head.data(), "RIFF", 4) == 0) return Chunks(reader, false);
    if (std::memcmp(head.data(), "FORM", 4) == 0) return Chunks(reader, true);
    return std::string();
}

}  // namespace tag_limits
