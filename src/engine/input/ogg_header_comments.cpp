#include "engine/input/ogg_header_comments.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/text.h"

namespace vl {

const char kVorbisMagic[] = "\x01vorbis";
const char kTheoraMagic[] = "\x80theora";

namespace {

// Pages read at most, and the largest header packet taken (a comment header may hold pictures).
constexpr size_t kReadBound = 16u << 20;

uint32_t Little32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// The header packets of one stream as its pages bring them; `whole` counts the finished ones.
struct HeaderPackets {
    uint32_t serial = 0;
    std::string packet[3];
    int whole = 0;
    bool wanted = true;  // cleared when the first packet names another codec
};

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

// The comment packet of the first stream that begins with magic. Every stream of a file begins
// on the first pages, before any page of data; pages are not checked against their CRC.
bool FindCommentPacket(FILE* f, const std::string& magic, std::string& comments) {
    std::vector<HeaderPackets> streams;
    size_t read = 0;
    unsigned char head[27 + 255];
    std::string body;
    while (read < kReadBound) {
        if (std::fread(head, 1, 27, f) != 27 || std::memcmp(head, "OggS", 4) != 0 || head[4] != 0) return false;
        const size_t segments = head[26];
        if (std::fread(head + 27, 1, segments, f) != segments) return false;
        size_t length = 0;
        for (size_t i = 0; i < segments; ++i) length += head[27 + i];
        body.resize(length);
        if (length && std::fread(body.data(), 1, length, f) != length) return false;
        read += 27 + segments + length;
        const uint32_t serial = Little32(head + 14);
        const bool begins = head[5] & 0x02;
        HeaderPackets* stream = nullptr;
        for (HeaderPackets& s : streams)
            if (s.serial == serial) stream = &s;
        if (!stream && begins) {
            stream = &streams.emplace_back();
            stream->serial = serial;
        }
        if (!begins) {  // every stream has begun: is one of them the one asked for?
            bool any = false;
            for (const HeaderPackets& s : streams) any |= s.wanted;
            if (!any) return false;
        }
        if (!stream || !stream->wanted || stream->whole == 3) continue;
        size_t at = 0;
        for (size_t i = 0; i < segments && stream->whole < 3; ++i) {
            const size_t lace = head[27 + i];
            std::string& packet = stream->packet[stream->whole];
            packet.append(body, at, lace);
            at += lace;
            if (packet.size() > kReadBound) return false;
            if (lace == 255) continue;
            if (++stream->whole == 1 && stream->packet[0].compare(0, magic.size(), magic) != 0) {
                stream->wanted = false;
                break;
            }
        }
        if (stream->wanted && stream->whole == 3) {
            comments = std::move(stream->packet[1]);
            // The comment header names the codec as the identification header does.
            return comments.compare(1, magic.size() - 1, magic, 1) == 0;
        }
    }
    return false;
}

// A comment packet: its type byte and codec name (7 bytes), the vendor, then the comments.
bool ParseComments(const std::string& packet, OggComments& slots) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(packet.data());
    size_t at = 7;
    if (packet.size() < at + 4) return false;
    const size_t vendor = Little32(bytes + at);
    if (vendor > packet.size() - at - 4 || packet.size() - at - 4 - vendor < 4) return false;
    at += 4 + vendor;
    const uint32_t count = Little32(bytes + at);
    at += 4;
    slots = OggComments{};
    for (uint32_t i = 0; i < count && packet.size() - at >= 4; ++i) {
        const size_t length = Little32(bytes + at);
        at += 4;
        if (length > packet.size() - at) break;
        ReadOggComment(packet.data() + at, length, slots);
        at += length;
    }
    return true;
}

}  // namespace

bool ReadOggHeaderComments(const std::wstring& path, const char* magic, OggComments& slots) {
    if (path.empty()) return false;
    std::unique_ptr<FILE, FileCloser> file(std::fopen(NativePath(path).c_str(), "rb"));
    std::string packet;
    return file && FindCommentPacket(file.get(), magic, packet) && ParseComments(packet, slots);
}

bool LacksName(const OggComments& slots) {
    return slots.slot[kOggTitle].empty() || slots.slot[kOggArtist].empty() || slots.slot[kOggAlbum].empty();
}

void FillEmptySlots(OggComments& slots, const OggComments& from) {
    if (!LacksName(slots)) return;
    for (int i = 0; i < kOggSlotCount; ++i)
        if (slots.slot[i].empty()) slots.slot[i] = from.slot[i];
}

}  // namespace vl
